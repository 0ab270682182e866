#include "contracts/json/Redaction.h"

#include <algorithm>

#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts::redaction_detail {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The names a record declares, and the secrets' names, are ASCII: an ASCII name of another length is
// none of them, which spares the full comparison (names match as a lenient read matches them).
template <class Names, class NameOf>
auto FindName(const Names& names, std::string_view name, NameOf nameOf) -> decltype(&*names.begin()) {
    const bool ascii = IsAscii(name);
    for (const auto& each : names) {
        const std::string_view candidate = nameOf(each);
        if (ascii && candidate.size() != name.size()) continue;
        if (text::EqualsIgnoreCase(candidate, name)) return &each;
    }
    return nullptr;
}

const PlanMember* Find(const Plan& plan, std::string_view name) {
    return FindName(plan.members, name, [](const PlanMember& member) { return member.name; });
}

bool Named(std::span<const std::string_view> names, std::string_view name) {
    return FindName(names, name, [](std::string_view secret) { return secret; }) != nullptr;
}

// Rebuilt rather than erased in place, so that removing several members stays linear.
void KeepOnly(json::Value::Object& object, const std::vector<bool>& kept) {
    json::Value::Object rebuilt;
    rebuilt.Reserve(object.size());
    std::size_t at = 0;
    for (auto& [name, member] : object) {
        if (kept[at++]) rebuilt.Append(std::move(name), std::move(member));
    }
    object = std::move(rebuilt);
}

void KeepOnly(json::Value::Array& array, const std::vector<bool>& kept) {
    std::size_t at = 0;
    std::erase_if(array, [&](const json::Value&) { return !kept[at++]; });
}

// Which of a container's members or elements stay: nothing is held until the first one goes.
class Kept {
  public:
    explicit Kept(std::size_t count) : count_(count) {}
    void Drop(std::size_t at) {
        if (kept_.empty()) kept_.assign(count_, true);
        kept_[at] = false;
    }
    bool Drops() const { return !kept_.empty(); }
    const std::vector<bool>& Flags() const { return kept_; }

  private:
    std::size_t count_;
    std::vector<bool> kept_;
};

// Removes every member under one of the names, at any depth.
void Scrub(std::span<const std::string_view> names, json::Value& value) {
    if (names.empty()) return;
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) Scrub(names, element);
        return;
    }
    if (!value.IsObject()) return;
    auto& object = value.AsObject();
    Kept kept(object.size());
    std::size_t at = 0;
    for (auto& [name, member] : object) {
        if (Named(names, name)) {
            kept.Drop(at);
        } else {
            Scrub(names, member);
        }
        ++at;
    }
    if (kept.Drops()) KeepOnly(object, kept.Flags());
}

// JSON that is not what the plan declares can't be told apart by position: where a secret was
// declared the whole of it goes, elsewhere the secrets are found by their names alone, wherever
// they stand in it. Either way it fails closed and never prints one.
bool Drifted(const Plan& plan, json::Value& value, const Walk& walk) {
    if (plan.holdsSecret || walk.strict) return false;
    Scrub(walk.names, value);
    return true;
}

bool ApplyRecord(const Plan& plan, json::Value& value, const Walk& walk) {
    auto& object = value.AsObject();
    Kept kept(object.size());
    std::size_t at = 0;
    for (auto& [name, member] : object) {
        bool keep = true;
        if (const PlanMember* declared = Find(plan, name)) {
            keep = Apply(declared->plan(), member, walk);
        } else if (walk.strict || plan.holdsSecret || Named(walk.names, name)) {
            // Inside a record that holds a secret, what it does not declare can't be told from one.
            keep = false;
        } else {
            Scrub(walk.names, member);
        }
        if (!keep) kept.Drop(at);
        ++at;
    }
    if (kept.Drops()) KeepOnly(object, kept.Flags());
    return true;
}

template <class Elements>
void ApplyElements(const Plan& element, Elements& elements, const Walk& walk) {
    Kept kept(elements.size());
    std::size_t at = 0;
    for (auto& each : elements) {
        json::Value* held;
        if constexpr (std::is_same_v<Elements, json::Value::Array>) {
            held = &each;
        } else {
            held = &each.second;
        }
        if (!Apply(element, *held, walk)) kept.Drop(at);
        ++at;
    }
    if (kept.Drops()) KeepOnly(elements, kept.Flags());
}

}  // namespace

const Plan& SecretPlan() {
    static const Plan plan{Plan::Shape::Secret, true, {}, nullptr};
    return plan;
}

const Plan& RawPlan() {
    static const Plan plan{Plan::Shape::Raw, false, {}, nullptr};
    return plan;
}

const Plan& AsSentPlan() {
    static const Plan plan{Plan::Shape::AsSent, false, {}, nullptr};
    return plan;
}

const Plan& ScalarPlan() {
    static const Plan plan{Plan::Shape::Scalar, false, {}, nullptr};
    return plan;
}

bool Apply(const Plan& plan, json::Value& value, const Walk& walk) {
    switch (plan.shape) {
        case Plan::Shape::Secret:
            return false;
        case Plan::Shape::Raw:
            Scrub(walk.names, value);
            return true;
        case Plan::Shape::AsSent:
            return true;
        case Plan::Shape::Scalar:
            return value.IsArray() || value.IsObject() ? Drifted(plan, value, walk) : true;
        case Plan::Shape::Record:
        case Plan::Shape::List:
        case Plan::Shape::Map:
            break;
    }
    // Null and nothing hold no secret.
    if (value.IsNull() || value.IsUndefined()) return true;
    switch (plan.shape) {
        case Plan::Shape::Record:
            return value.IsObject() ? ApplyRecord(plan, value, walk) : Drifted(plan, value, walk);
        case Plan::Shape::List:
            if (!value.IsArray()) return Drifted(plan, value, walk);
            ApplyElements(plan.element(), value.AsArray(), walk);
            return true;
        default:
            if (!value.IsObject()) return Drifted(plan, value, walk);
            ApplyElements(plan.element(), value.AsObject(), walk);
            return true;
    }
}

std::vector<std::string_view> SecretNames(const Plan& top, bool revealed) {
    std::vector<std::string_view> names;
    std::vector<const Plan*> seen;
    const auto visit = [&](const auto& self, const Plan& plan) -> void {
        if (std::find(seen.begin(), seen.end(), &plan) != seen.end()) return;
        seen.push_back(&plan);
        if (plan.element != nullptr) self(self, plan.element());
        for (const PlanMember& member : plan.members) {
            const Plan& inner = member.plan();
            const bool secret = &inner == &SecretPlan() || (revealed && member.revealed);
            if (!secret) {
                self(self, inner);
            } else if (!Named(names, member.name)) {
                names.push_back(member.name);
            }
        }
    };
    visit(visit, top);
    return names;
}

void FailShape(bool strict) {
    throw json::JsonError(strict ? "The reply is not shaped as the record it shows."
                                 : "The reply is not shaped as the record it holds, which holds a secret.");
}

}  // namespace duvran::contracts::redaction_detail

namespace duvran::contracts {

std::span<const std::string_view> SecretMemberNames() {
    // Every bound record's secrets are among these (the contract's tests hold each record to it).
    static constexpr std::string_view kNames[] = {
        "apiKeyHash",
        "basicHash",
        "queryParameterHash",
        "value",
        "privateKey",
        "key",
        "redeemSecret",
        "code",
        "secret",
        "credential",
        "passwordHash",
        "totp",
        "copyToken",
        "password",
        "totpUri",
        "recoveryCodes",
        "files",
        "ingestTokenHash",
        "previousIngestTokenHash",
        "earlierIngestTokenHashes",
        "hash",
        "newPassword",
        "token",
        "currentPassword",
        "url",
        "creds",
        "ingestToken",
    };
    return kNames;
}

}  // namespace duvran::contracts
