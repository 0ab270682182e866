// The status report an agent sends with every sync: its build, its cache and, per deployment, the
// runtime's state, restarts, stop deadline and leadership; the memory of the deployments' processes
// and the site's telemetry buffer, which presence values and gateway instances report too. Twins
// of the transfer types' records of the same names, separate types.
#pragma once

#include "contracts/api/AgentStatus.h"
#include "contracts/api/RuntimeState.h"
#include "contracts/wire/Leadership.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct RuntimeStatus {
    // Must appear (the uid of the deployment's runtime spec); a JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    RuntimeState state = RuntimeState::unknown;
    std::optional<std::string> version;
    std::optional<std::string> camelVersion;
    std::optional<std::int32_t> pid;
    std::int32_t restarts = 0;
    std::optional<std::int32_t> lastExitCode;
    DateTimeOffset since;
    std::optional<std::string> detail;
    // How long the process is given to stop.
    std::optional<Ticks> stopDeadline;
    std::optional<StopDeadlineSource> stopDeadlineSource;
    std::optional<Leadership> leadership;

    friend bool operator==(const RuntimeStatus&, const RuntimeStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeStatus, (),
                      (deploymentUid, state, version, camelVersion, pid, restarts, lastExitCode, since,
                       detail, stopDeadline, stopDeadlineSource, leadership))
DUVRAN_JSON_BOUND_ONCE(RuntimeStatus)

// The memory of one deployment's process.
struct RuntimeMemory {
    // Must appear; a JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    std::optional<std::int64_t> rssBytes;
    std::optional<std::int64_t> heapUsedBytes;
    std::optional<std::int64_t> heapMaxBytes;

    friend bool operator==(const RuntimeMemory&, const RuntimeMemory&) = default;
};
BOOST_DESCRIBE_STRUCT(RuntimeMemory, (), (deploymentUid, rssBytes, heapUsedBytes, heapMaxBytes))
DUVRAN_JSON_BOUND_ONCE(RuntimeMemory)

struct SiteTelemetrySignal {
    std::optional<std::string> signal;
    std::int64_t waitingBytes = 0;
    // The buffer's capacity for this signal.
    std::int64_t capacityBytes = 0;
    std::optional<DateTimeOffset> waitingSince;
    // Records the buffer did not take, and records that were refused.
    std::int64_t notTakenRecords = 0;
    std::int64_t refusedRecords = 0;

    friend bool operator==(const SiteTelemetrySignal&, const SiteTelemetrySignal&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteTelemetrySignal, (),
                      (signal, waitingBytes, capacityBytes, waitingSince, notTakenRecords, refusedRecords))
DUVRAN_JSON_BOUND_ONCE(SiteTelemetrySignal)

// The one form in which agents and gateway instances report their telemetry buffer.
struct SiteTelemetry {
    std::int64_t maxBytes = 0;
    ListOf<SiteTelemetrySignal> signals;
    // Set, with the reason, while the buffer is not running.
    std::optional<std::string> notRunning;

    friend bool operator==(const SiteTelemetry&, const SiteTelemetry&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteTelemetry, (), (maxBytes, signals, notRunning))
DUVRAN_JSON_BOUND_ONCE(SiteTelemetry)

struct AgentStatus {
    std::optional<std::string> buildVersion;
    ListOf<RuntimeStatus> runtimes;
    std::int64_t cacheBytes = 0;
    // When the agent made the report.
    DateTimeOffset at;
    // One entry per process.
    ListOf<RuntimeMemory> memory;
    std::optional<DateTimeOffset> buildTime;
    std::optional<SiteTelemetry> siteTelemetry;

    friend bool operator==(const AgentStatus&, const AgentStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(AgentStatus, (),
                      (buildVersion, runtimes, cacheBytes, at, memory, buildTime, siteTelemetry))
DUVRAN_JSON_BOUND_ONCE(AgentStatus)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::RuntimeStatus> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

template <>
struct JsonMarkings<wire::RuntimeMemory> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

}  // namespace duvran::contracts
