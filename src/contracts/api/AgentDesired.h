// What the hub wants an agent to run: the agent's desired set of runtimes, and for each deployment
// placed on it the requirements the agent's capabilities met. The reply of an agent's desired
// route. None keeps members it does not know.
#pragma once

#include "contracts/api/RuntimeSpec.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Capability.h"

namespace duvran::contracts {

struct Desired {
    // The hub's revision of this set; carried, not interpreted.
    std::int64_t revision = 0;
    // One per deployment placed on the agent.
    std::optional<std::vector<std::optional<RuntimeSpec>>> runtimes;
    std::optional<std::string> storeGeneration;

    friend bool operator==(const Desired&, const Desired&) = default;
};
BOOST_DESCRIBE_STRUCT(Desired, (), (revision, runtimes, storeGeneration))
DUVRAN_JSON_BOUND_ONCE(Desired)

// Why one deployment is placed on the agent.
struct DesiredRuntimeDetail {
    // Joins the detail to the runtime spec of the same uid.
    std::optional<std::string> deploymentUid;
    std::optional<std::vector<std::optional<Capability>>> matchedRequirements;

    friend bool operator==(const DesiredRuntimeDetail&, const DesiredRuntimeDetail&) = default;
};
BOOST_DESCRIBE_STRUCT(DesiredRuntimeDetail, (), (deploymentUid, matchedRequirements))
DUVRAN_JSON_BOUND_ONCE(DesiredRuntimeDetail)

struct AgentDesiredView {
    std::optional<Desired> desired;
    std::optional<std::vector<std::optional<DesiredRuntimeDetail>>> runtimes;

    friend bool operator==(const AgentDesiredView&, const AgentDesiredView&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentDesiredView, (), (desired, runtimes))
DUVRAN_JSON_BOUND_ONCE(AgentDesiredView)

}  // namespace duvran::contracts
