/*
 * Reads an agent's spec in two ways: as one flat list of capabilities, and as the answer to
 * whether a project may use the agent.
 */
#include "cli/commands/AgentAssignments.h"

#include <algorithm>

namespace duvran::cli {

// An environment "prod" becomes a capability with identifier "environment" and value "prod".
// Environments come first, then gateways, then the spec's own capabilities; duplicates stay.
std::vector<contracts::Capability> AgentAssignments::Written(const contracts::AgentSpec& spec) {
    std::vector<contracts::Capability> written;
    auto add = [&](std::string_view identifier, const std::optional<std::vector<std::string>>& values) {
        if (!values) return;
        for (const std::string& value : *values) {
            contracts::Capability capability;
            capability.identifier = std::string(identifier);
            capability.value = value;
            written.push_back(std::move(capability));
        }
    };
    add("environment", spec.environments);
    add("gateway", spec.gateways);
    if (spec.capabilities)
        written.insert(written.end(), spec.capabilities->begin(), spec.capabilities->end());
    return written;
}

bool AgentAssignments::MayRun(const contracts::Document<contracts::AgentSpec>& document,
                              std::string_view project) {
    if (!document.spec) return true;
    const contracts::AgentSpec& spec = *document.spec;
    // No project uids means no restriction. Otherwise the project must equal an entry of projects
    // exactly, and an absent list refuses it.
    if (!spec.projectUids || spec.projectUids->empty()) return true;
    return spec.projects &&
           std::find(spec.projects->begin(), spec.projects->end(), project) != spec.projects->end();
}

}  // namespace duvran::cli
