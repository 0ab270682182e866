#include "contracts/json/Redaction.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "contracts/json/KeptMembers.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Base64.h"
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

bool IsSeparator(char c) {
    return c == '-' || c == '_' || c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names that are secrets by themselves though no record declares a secret by them; with the secrets
// the contracts declare (but the generic words), they count as a name's ending too.
constexpr std::string_view kSecretWords[] = {"apiKey", "secretKey", "passphrase"};

bool IsGeneric(std::string_view secret) {
    const auto words = GenericSecretWords();
    return std::find(words.begin(), words.end(), secret) != words.end();
}

// The secrets' names split once by how they match.
struct SecretNameRule {
    std::vector<std::string_view> whole;
    std::vector<std::string_view> endings;
};

const SecretNameRule& Rule() {
    static const SecretNameRule rule = [] {
        SecretNameRule made;
        for (std::string_view secret : SecretMemberNames()) {
            (IsGeneric(secret) ? made.whole : made.endings).push_back(secret);
        }
        made.endings.insert(made.endings.end(), std::begin(kSecretWords), std::end(kSecretWords));
        return made;
    }();
    return rule;
}

// The name read from its end, passing over separators, down to where the (ASCII) secret's name
// begins in it, in any case; none when it does not end with it. Nothing is copied: this runs on every
// member name of what is scrubbed.
std::optional<std::size_t> EndingFrom(std::string_view name, std::string_view secret) {
    std::size_t at = name.size();
    for (std::size_t left = secret.size(); left > 0; --left) {
        while (at > 0 && IsSeparator(name[at - 1])) --at;
        if (at == 0 || LowerAscii(name[at - 1]) != LowerAscii(secret[left - 1])) return std::nullopt;
        --at;
    }
    return at;
}

bool OnlySeparators(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsSeparator);
}

// A member name that is a secret's, or that holds a private key itself.
bool Unprintable(bool names, std::string_view name) {
    return HoldsPrivateKey(name) || (names && SecretName(name));
}

// Removes every member under one of the names and every text that holds a private key, at any
// depth; false when the value itself is such a text.
bool Scrub(bool names, json::Value& value) {
    if (value.IsString()) return !HoldsPrivateKey(value.AsString());
    if (value.IsArray()) {
        auto& array = value.AsArray();
        KeptMembers kept(array.size());
        std::size_t at = 0;
        for (json::Value& element : array) {
            if (!Scrub(names, element)) kept.Drop(at);
            ++at;
        }
        kept.Apply(array);
        return true;
    }
    if (!value.IsObject()) return true;
    auto& object = value.AsObject();
    KeptMembers kept(object.size());
    std::size_t at = 0;
    for (auto& [name, member] : object) {
        if (Unprintable(names, name) || !Scrub(names, member)) kept.Drop(at);
        ++at;
    }
    kept.Apply(object);
    return true;
}

// JSON that is not what the plan declares can't be told apart by position: where a secret was
// declared the whole of it goes, elsewhere the secrets are found by their names alone, wherever
// they stand in it. Either way it fails closed and never prints one.
bool Drifted(const Plan& plan, json::Value& value, const Walk& walk) {
    if (plan.holdsSecret || walk.strict) return false;
    return Scrub(walk.names, value);
}

// A byte string holds a private key where the bytes it stands for do: its base64 text hides it from
// every search of texts. Bytes that are JSON are searched as their texts read, escapes read and a key
// spread over several of them joined, as the table shows them; other bytes as one text.
bool BytesHoldKey(const json::Value& value) {
    if (!value.IsString()) return false;
    const auto bytes = text::Base64Decode(value.AsString());
    if (!bytes || !JsonMayHoldKey(*bytes)) return false;
    json::Value read;
    try {
        read = json::Parse(*bytes);
    } catch (const json::JsonError&) {
        return HoldsPrivateKey(*bytes);
    }
    return WithholdKeys(read, KeyWithholding::Remove) != Withheld::Nothing;
}

bool ApplyRecord(const Plan& plan, json::Value& value, const Walk& walk) {
    auto& object = value.AsObject();
    KeptMembers kept(object.size());
    std::size_t at = 0;
    for (auto& [name, member] : object) {
        bool keep = true;
        if (const PlanMember* declared = Find(plan, name)) {
            // A secret printed once, on purpose, is printed as the text it is, a private key too.
            keep = (declared->revealed && (member.IsString() || member.IsNull())) ||
                   Apply(declared->plan(), member, walk);
        } else if (walk.strict || plan.holdsSecret || Unprintable(walk.names, name)) {
            // Inside a record that holds a secret, what it does not declare can't be told from one.
            keep = false;
        } else {
            keep = Scrub(walk.names, member);
        }
        if (!keep) kept.Drop(at);
        ++at;
    }
    kept.Apply(object);
    return true;
}

template <class Elements>
void ApplyElements(const Plan& element, Elements& elements, const Walk& walk) {
    KeptMembers kept(elements.size());
    std::size_t at = 0;
    for (auto& each : elements) {
        json::Value* held;
        bool keyed = true;
        if constexpr (std::is_same_v<Elements, json::Value::Array>) {
            held = &each;
        } else {
            held = &each.second;
            // A map's keys are the hub's data, printed as they are but for a private key.
            keyed = !HoldsPrivateKey(each.first);
        }
        if (!keyed || !Apply(element, *held, walk)) kept.Drop(at);
        ++at;
    }
    kept.Apply(elements);
}

// Whether the member, which goes by the plan's member `declared`, is a text handed out on purpose.
bool HandsOut(const PlanMember* declared, const json::Value& member) {
    return declared != nullptr && declared->revealed && member.IsString() && !member.AsString().empty();
}

}  // namespace

const Plan& SecretPlan() {
    static const Plan plan{Plan::Shape::Secret, true, {}, nullptr};
    return plan;
}

const Plan& BytesPlan() {
    static const Plan plan{Plan::Shape::Bytes, false, {}, nullptr};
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
            return Scrub(walk.names, value);
        case Plan::Shape::AsSent:
            // As the hub sent it, but that a private key is a secret wherever it stands.
            return Scrub(false, value);
        case Plan::Shape::Bytes:
            if (BytesHoldKey(value)) return false;
            return value.IsArray() || value.IsObject() ? Drifted(plan, value, walk) : true;
        case Plan::Shape::Scalar:
            if (value.IsString()) return !HoldsPrivateKey(value.AsString());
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

bool KeepRevealed(const Plan& plan, json::Value& raw) {
    if (plan.shape != Plan::Shape::Record || !raw.IsObject()) return false;
    json::Value::Object revealed;
    for (auto& [name, member] : raw.AsObject()) {
        if (HandsOut(Find(plan, name), member)) revealed.Append(std::move(name), std::move(member));
    }
    if (revealed.size() == 0) return false;
    raw = json::Value(std::move(revealed));
    return true;
}

void RequireRevealed(const Plan& plan, const json::Value& raw) {
    if (plan.shape != Plan::Shape::Record || !raw.IsObject()) return;
    for (const PlanMember& member : plan.members) {
        if (!member.revealed) continue;
        bool held = false;
        for (const auto& [name, value] : raw.AsObject()) {
            const PlanMember* declared = Find(plan, name);
            if (declared == &member && HandsOut(declared, value)) {
                held = true;
                break;
            }
        }
        if (!held) {
            throw json::JsonError(
                "The reply holds no '" + std::string(member.name) + "', which it hands out.",
                json::JsonError::PathInMessage::Omitted);
        }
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

bool SecretName(std::string_view name) {
    if (name.empty()) return false;
    std::string folded;
    // Non-ASCII names are upper-cased first, as a lenient read compares them, so a letter that
    // upper-cases to an ASCII one counts as that letter.
    if (!IsAscii(name)) {
        folded = text::ToUpperInvariant(name);
        name = folded;
    }
    const SecretNameRule& rule = Rule();
    for (std::string_view secret : rule.endings) {
        if (EndingFrom(name, secret)) return true;
    }
    for (std::string_view secret : rule.whole) {
        if (const auto from = EndingFrom(name, secret); from && OnlySeparators(name.substr(0, *from))) return true;
    }
    return false;
}

void RequireTop(const Plan& plan, const json::Value& value) {
    const bool object = plan.shape == Plan::Shape::Record || plan.shape == Plan::Shape::Map;
    if ((object && !value.IsObject()) || (plan.shape == Plan::Shape::List && !value.IsArray()))
        throw json::JsonError("The reply is not shaped as the record it holds.");
}

void Redact(const Plan& plan, json::Value& raw, const Walk& walk) {
    // A key spread over a list's texts goes from its first text to its last; the texts that hold a
    // key themselves go in the plan's walk, but for what the record reveals.
    WithholdKeyRuns(raw, KeyWithholding::Remove);
    if (!Apply(plan, raw, walk)) {
        throw json::JsonError(walk.strict ? "The reply is not shaped as the record it shows."
                                          : "The reply is not shaped as the record it holds, which holds a secret.");
    }
}

}  // namespace duvran::contracts::redaction_detail

namespace duvran::contracts {

void AsStored(json::Value& raw) {
    if (WithholdKeys(raw, KeyWithholding::Remove) == Withheld::Whole) {
        throw json::JsonError("The reply is nothing but a private key.", json::JsonError::PathInMessage::Omitted);
    }
}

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

std::span<const std::string_view> GenericSecretWords() {
    static constexpr std::string_view kWords[] = {"value", "key", "code", "url", "files", "hash"};
    return kWords;
}

}  // namespace duvran::contracts
