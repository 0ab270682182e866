// What an agent last reported: its build, the runtime of every deployment it runs with its state,
// stop deadline and leadership, its cache, the memory of its processes and its site's telemetry
// buffer. The reply of an agent's status route and the last report its record keeps. Replies only.
#pragma once

#include "contracts/api/Leadership.h"
#include "contracts/api/RuntimeState.h"
#include "contracts/api/SiteTelemetry.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// Where a runtime's stop deadline comes from.
enum class StopDeadlineSource : std::int32_t {
    camelDefaults = 0,
    integration = 1,
    environment = 2,
    // The installation's launch defaults.
    installation = 3,
    // A setting of the agent's own environment.
    agentEnvironment = 4,
};
BOOST_DESCRIBE_ENUM(StopDeadlineSource, camelDefaults, integration, environment, installation,
                    agentEnvironment)

// One deployment as the agent runs it.
struct RuntimeStatus {
    // Must appear; JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    std::optional<std::string> environment;
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> integrationUid;
    std::optional<std::string> environmentUid;
    RuntimeState state = RuntimeState::unknown;
    std::optional<std::string> version;
    std::optional<std::string> camelVersion;
    std::optional<std::int32_t> pid;
    std::int32_t restarts = 0;
    std::optional<std::int32_t> lastExitCode;
    DateTimeOffset since;
    std::optional<std::string> detail;
    // The time the runtime is given to stop.
    std::optional<Ticks> stopDeadline;
    std::optional<StopDeadlineSource> stopDeadlineSource;
    // Of a copy of a deployment that runs one copy at a time.
    std::optional<Leadership> leadership;
    ExtensionData extra;

    friend bool operator==(const RuntimeStatus&, const RuntimeStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeStatus, (),
                      (deploymentUid, environment, project, name, integrationUid, environmentUid, state,
                       version, camelVersion, pid, restarts, lastExitCode, since, detail, stopDeadline,
                       stopDeadlineSource, leadership, extra))
DUVRAN_JSON_BOUND_ONCE(RuntimeStatus)

template <>
struct JsonMarkings<RuntimeStatus> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

// The memory of one deployment's process.
struct RuntimeMemory {
    // Must appear; JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    std::optional<std::int64_t> rssBytes;
    std::optional<std::int64_t> heapUsedBytes;
    std::optional<std::int64_t> heapMaxBytes;
    ExtensionData extra;

    friend bool operator==(const RuntimeMemory&, const RuntimeMemory&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeMemory, (), (deploymentUid, rssBytes, heapUsedBytes, heapMaxBytes, extra))
DUVRAN_JSON_BOUND_ONCE(RuntimeMemory)

template <>
struct JsonMarkings<RuntimeMemory> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

struct AgentStatus {
    std::optional<std::string> buildVersion;
    // Absent means no runtime.
    std::optional<std::vector<std::optional<RuntimeStatus>>> runtimes;
    std::int64_t cacheBytes = 0;
    // When the agent made the report: its "last sync".
    DateTimeOffset at;
    std::optional<std::vector<std::optional<RuntimeMemory>>> memory;
    std::optional<DateTimeOffset> buildTime;
    std::optional<SiteTelemetry> siteTelemetry;
    ExtensionData extra;

    friend bool operator==(const AgentStatus&, const AgentStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentStatus, (),
                      (buildVersion, runtimes, cacheBytes, at, memory, buildTime, siteTelemetry, extra))
DUVRAN_JSON_BOUND_ONCE(AgentStatus)

}  // namespace duvran::contracts
