#include "contracts/json/Redaction.h"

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

}  // namespace

void Apply(const Plan& plan, json::Value& value) {
    switch (plan.shape) {
        case Plan::Shape::List:
            if (!value.IsArray()) return;
            for (json::Value& element : value.AsArray()) Apply(plan.element(), element);
            return;
        case Plan::Shape::Map:
            if (!value.IsObject()) return;
            for (auto& [key, element] : value.AsObject()) Apply(plan.element(), element);
            return;
        case Plan::Shape::Record:
            break;
    }
    if (!value.IsObject()) return;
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
    if (!removes) return;
    // Rebuilt rather than erased in place, so that removing several members stays linear.
    json::Value::Object kept;
    kept.Reserve(object.size());
    for (auto& [name, member] : object) {
        if (!IsSecret(plan, name)) kept.Append(std::move(name), std::move(member));
    }
    object = std::move(kept);
}

}  // namespace duvran::contracts::redaction_detail
