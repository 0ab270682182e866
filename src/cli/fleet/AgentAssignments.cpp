/*
 * Answers questions about an agent's document without asking the hub. An agent counts as bound by
 * its project uids, yet is matched and shown by its project names, so MayRun and Projects both
 * test the uids first through BoundToProjects. Written and Split work in opposite directions:
 * Written folds environments and gateways into one list of pairs, and Split parts such a list
 * again.
 */
#include "cli/fleet/AgentAssignments.h"

#include <algorithm>
#include <unordered_set>

#include "cli/resolution/DeletedRecords.h"
#include "contracts/grammars/Wording.h"
#include "contracts/json/DuvranJson.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// A missing spec, a missing uid list and an empty one all mean not bound.
bool BoundToProjects(const contracts::Document<contracts::AgentSpec>& document) {
    return document.spec && document.spec->projectUids && !document.spec->projectUids->empty();
}

// Adds the value unless the list holds it already; the set keeps long lists linear.
void AddOnce(std::vector<std::string>& values, std::unordered_set<std::string_view>& seen,
             const std::string& value) {
    if (seen.insert(value).second) values.push_back(value);
}

}  // namespace

std::optional<contracts::AgentPresenceStatus> AgentAssignments::Presence(
    const contracts::Document<contracts::AgentSpec>& document) {
    if (!document.status || !document.status->IsObject()) return std::nullopt;
    // PassOverDeleted edits the object it is given, so it gets a copy and the caller's document
    // stays as it was.
    json::Value status = *document.status;
    contracts::binding_detail::PassOverDeleted(status.AsObject());
    return contracts::DuvranJson::Read<contracts::AgentPresenceStatus>(std::move(status),
                                                                       contracts::DuvranJson::Lenient);
}

std::vector<contracts::Capability> AgentAssignments::Written(const contracts::AgentSpec& spec) {
    std::vector<contracts::Capability> written;
    auto add = [&](std::string_view identifier, const std::vector<std::string>& values) {
        for (const std::string& value : values) {
            contracts::Capability capability;
            capability.identifier = std::string(identifier);
            capability.value = value;
            written.push_back(std::move(capability));
        }
    };
    add("environment", contracts::TextsOf(spec.environments));
    add("gateway", contracts::TextsOf(spec.gateways));
    for (const contracts::Capability& capability : contracts::Present(spec.capabilities))
        written.push_back(capability);
    return written;
}

AgentAssignments::SplitPairs AgentAssignments::Split(std::span<const contracts::Capability> capabilities) {
    SplitPairs split;
    // Views into the given pairs, which outlive the split.
    std::unordered_set<std::string_view> environments;
    std::unordered_set<std::string_view> gateways;
    // A pair without a value counts as an empty one. It is static so that the views kept in the
    // sets stay valid after the loop turn ends. The pairs environment=a, gateway, environment=a
    // give Environments {a} and Gateways {""}.
    static const std::string kNoValue;
    for (const contracts::Capability& pair : capabilities) {
        const std::string& value = pair.value ? *pair.value : kNoValue;
        if (pair.identifier == "environment") {
            AddOnce(split.Environments, environments, value);
        } else if (pair.identifier == "gateway") {
            AddOnce(split.Gateways, gateways, value);
        } else {
            split.Others.push_back(pair);
        }
    }
    return split;
}

bool AgentAssignments::MayRun(const contracts::Document<contracts::AgentSpec>& document,
                              std::string_view project) {
    if (!BoundToProjects(document)) return true;
    // A bound agent whose names are absent may run nothing, even though its uids are set.
    const auto& projects = document.spec->projects;
    return projects && std::find(projects->begin(), projects->end(), project) != projects->end();
}

std::string AgentAssignments::Projects(const contracts::Document<contracts::AgentSpec>& document) {
    if (!BoundToProjects(document)) return "any";
    std::string text;
    // A flag rather than a test for empty text, so an empty first name still gets its separator.
    bool any = false;
    auto add = [&text, &any](std::string_view entry) {
        if (any) text += ", ";
        any = true;
        text += entry;
    };
    for (const std::string& name : contracts::TextsOf(document.spec->projects)) add(name);
    const json::Value deleted = DeletedRecords::Of(document.status, "project");
    for (const json::Value& uid : deleted.AsArray())
        add(contracts::DeletedBindings::Text("project", uid.AsString()));
    return any ? text : "none";
}

}  // namespace duvran::cli
