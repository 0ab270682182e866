// How the deployments placed on an agent compare with what it reports running: the reply of an
// agent's diff route, one row per deployment in the hub's order. None keeps members it does not know.
#pragma once

#include "contracts/api/RuntimeState.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/specs/DesiredState.h"

namespace duvran::contracts {

struct AgentDiffRow {
    std::optional<std::string> deploymentUid;
    // Absent when the deployment has no record any more.
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> integrationUid;
    std::optional<std::string> environmentUid;
    // A word of the hub's; exactly "in-sync" when both sides agree.
    std::optional<std::string> outcome;
    std::optional<std::string> desiredVersion;
    DesiredState desiredState = DesiredState::unknown;
    std::optional<std::string> actualVersion;
    RuntimeState actualState = RuntimeState::unknown;
    std::optional<std::string> detail;

    friend bool operator==(const AgentDiffRow&, const AgentDiffRow&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentDiffRow, (),
                      (deploymentUid, environment, project, name, integrationUid, environmentUid, outcome,
                       desiredVersion, desiredState, actualVersion, actualState, detail))
DUVRAN_JSON_BOUND_ONCE(AgentDiffRow)

struct AgentDiff {
    // Absent and empty stay apart; either way there is nothing to list.
    std::optional<std::vector<std::optional<AgentDiffRow>>> rows;

    friend bool operator==(const AgentDiff&, const AgentDiff&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentDiff, (), (rows))
DUVRAN_JSON_BOUND_ONCE(AgentDiff)

}  // namespace duvran::contracts
