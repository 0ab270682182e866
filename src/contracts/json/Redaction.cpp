#include "contracts/json/Redaction.h"

#include <algorithm>
#include <span>

#include "platform/text/Utf8.h"

namespace duvran::contracts::redaction_detail {

namespace {

const PlanMember* Find(const Plan& plan, std::string_view name) {
    for (const PlanMember& member : plan.members) {
        if (text::EqualsIgnoreCase(member.name, name)) return &member;
    }
    return nullptr;
}

bool IsSecret(const Plan& plan, std::string_view name) {
    const PlanMember* member = Find(plan, name);
    return member != nullptr && member->inner == nullptr;
}

// Rebuilt rather than erased in place, so that removing several members stays linear.
template <class Removed>
void Remove(json::Value::Object& object, Removed removed) {
    json::Value::Object kept;
    kept.Reserve(object.size());
    for (auto& [name, member] : object) {
        if (!removed(name)) kept.Append(std::move(name), std::move(member));
    }
    object = std::move(kept);
}

// The names of every secret member at or below the plan, each once.
void SecretNames(const Plan& plan, std::vector<const Plan*>& seen, std::vector<std::string_view>& names) {
    if (std::find(seen.begin(), seen.end(), &plan) != seen.end()) return;
    seen.push_back(&plan);
    if (plan.element != nullptr) SecretNames(plan.element(), seen, names);
    for (const PlanMember& member : plan.members) {
        if (member.inner != nullptr) {
            SecretNames(member.inner(), seen, names);
        } else if (std::none_of(names.begin(), names.end(),
                                [&](std::string_view name) { return text::EqualsIgnoreCase(name, member.name); })) {
            names.push_back(member.name);
        }
    }
}

bool Named(std::span<const std::string_view> names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view secret) { return text::EqualsIgnoreCase(secret, name); });
}

// Removes every member under one of the names, at any depth.
void Scrub(std::span<const std::string_view> names, json::Value& value) {
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) Scrub(names, element);
        return;
    }
    if (!value.IsObject()) return;
    auto& object = value.AsObject();
    bool removes = false;
    for (auto& [name, member] : object) {
        if (Named(names, name)) {
            removes = true;
        } else {
            Scrub(names, member);
        }
    }
    if (removes) Remove(object, [&](std::string_view name) { return Named(names, name); });
}

// JSON that is not shaped as the plan says can't be told apart by position, so the secrets are
// found by their names alone, wherever they stand in it: fails closed, never prints one.
void ScrubByName(const Plan& plan, json::Value& value) {
    std::vector<const Plan*> seen;
    std::vector<std::string_view> names;
    SecretNames(plan, seen, names);
    Scrub(names, value);
}

}  // namespace

void Apply(const Plan& plan, json::Value& value) {
    switch (plan.shape) {
        case Plan::Shape::List:
            if (!value.IsArray()) return ScrubByName(plan, value);
            for (json::Value& element : value.AsArray()) Apply(plan.element(), element);
            return;
        case Plan::Shape::Map:
            if (!value.IsObject()) return ScrubByName(plan, value);
            for (auto& [key, element] : value.AsObject()) Apply(plan.element(), element);
            return;
        case Plan::Shape::Record:
            break;
    }
    if (!value.IsObject()) return ScrubByName(plan, value);
    auto& object = value.AsObject();
    bool removes = false;
    for (auto& [name, member] : object) {
        const PlanMember* found = Find(plan, name);
        if (found == nullptr) continue;
        if (found->inner == nullptr) {
            removes = true;
        } else {
            Apply(found->inner(), member);
        }
    }
    if (removes) Remove(object, [&](std::string_view name) { return IsSecret(plan, name); });
}

}  // namespace duvran::contracts::redaction_detail
