// The small rules about an agent document that the agent commands and the deployment refusals
// share: its capabilities as one list (environments and gateways written as capabilities) and
// whether it may run a project.
#pragma once

#include <string_view>
#include <vector>

#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"
#include "contracts/records/Capability.h"

namespace duvran::cli {

struct AgentAssignments {
    // "environment" pairs for its environments, "gateway" pairs for its gateways, then its other
    // capabilities, each in stored order.
    static std::vector<contracts::Capability> Written(const contracts::AgentSpec& spec);
    // True when the agent is bound to no project; else only when its project names hold this one
    // exactly.
    static bool MayRun(const contracts::Document<contracts::AgentSpec>& document, std::string_view project);
};

}  // namespace duvran::cli
