// The hub's fleet row of one deployment: the deployment, what it is to run, its health and leader,
// and what each agent that runs or is to run a copy of it last reported. A page of rows is the reply
// of the deployments route. Members they do not know are dropped.
#pragma once

#include "contracts/api/Document.h"
#include "contracts/api/Leadership.h"
#include "contracts/api/RuntimeState.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/specs/DeploymentSpec.h"

namespace duvran::contracts {

// One copy of a deployment on one agent.
struct FleetRuntime {
    // The agent's id, which a row's leader and leader changes name.
    std::optional<std::string> agentId;
    std::optional<std::string> agentName;
    bool online = false;
    RuntimeState state = RuntimeState::unknown;
    std::optional<std::string> version;
    std::int32_t restarts = 0;
    std::optional<std::int32_t> pid;
    std::optional<std::int32_t> lastExitCode;
    DateTimeOffset since;
    // When the agent reported this.
    std::optional<DateTimeOffset> statusAt;
    std::optional<std::string> detail;
    // The copy's leadership role in words; absent means no leadership in force on it.
    std::optional<std::string> role;
    std::optional<DateTimeOffset> roleSince;
    std::optional<std::vector<std::optional<LeadershipLock>>> locks;
    // Routes the copy holds back while it stands by, and routes that run on it whatever its role.
    std::optional<std::vector<std::optional<std::string>>> held;
    std::optional<std::vector<std::optional<std::string>>> running;
    std::optional<std::int64_t> memoryRssBytes;
    std::optional<std::int64_t> heapUsedBytes;
    std::optional<std::int64_t> heapMaxBytes;

    friend bool operator==(const FleetRuntime&, const FleetRuntime&) = default;
};
BOOST_DESCRIBE_STRUCT(FleetRuntime, (),
                      (agentId, agentName, online, state, version, restarts, pid, lastExitCode, since,
                       statusAt, detail, role, roleSince, locks, held, running, memoryRssBytes, heapUsedBytes,
                       heapMaxBytes))
DUVRAN_JSON_BOUND_ONCE(FleetRuntime)

struct FleetDeployment {
    // Its uid pairs the row with the deployment's own document.
    std::optional<Document<DeploymentSpec>> deployment;
    std::optional<std::string> environment;
    std::optional<std::string> project;
    // The integration's name.
    std::optional<std::string> name;
    // The integration's kind word.
    std::optional<std::string> type;
    std::optional<std::string> integrationUid;
    std::optional<std::string> environmentUid;
    // The version to run, "latest" resolved.
    std::optional<std::string> desiredVersion;
    // One per agent that runs or is to run a copy; absent reads as no copies.
    std::optional<std::vector<std::optional<FleetRuntime>>> actual;
    // A health word of the hub's ("running", "no-leader", ...), printed unchanged.
    std::optional<std::string> health;
    // The agent id of the copy that leads the singleton lock.
    std::optional<std::string> leader;
    std::optional<DateTimeOffset> leaderSince;
    std::optional<std::vector<std::optional<LeaderChange>>> leaderChanges;
    // True when the hub could not read the agents' presence, so the copies' states are unknown.
    std::optional<bool> presenceUnread;

    friend bool operator==(const FleetDeployment&, const FleetDeployment&) = default;
};
BOOST_DESCRIBE_STRUCT(FleetDeployment, (),
                      (deployment, environment, project, name, type, integrationUid, environmentUid,
                       desiredVersion, actual, health, leader, leaderSince, leaderChanges, presenceUnread))
DUVRAN_JSON_BOUND_ONCE(FleetDeployment)

}  // namespace duvran::contracts
