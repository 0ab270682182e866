// The erasing of a deleted project's log lines, metrics and traces: the purge as the purge route
// reports it to clients, and the hub's own stored record of a purge (kind "telemetry-purge"), which
// this program binds but never reads. A null element of a store list is kept as the hub sent it.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// Running and waiting purges are still under way; finished and refused ones are over.
enum class TelemetryPurgeState : std::int32_t {
    running = 0,
    // Held up for now: the detail says why and the commands what may help.
    waiting = 1,
    finished = 2,
    refused = 3,
};
BOOST_DESCRIBE_ENUM(TelemetryPurgeState, running, waiting, finished, refused)

enum class TelemetryPurgeStoreState : std::int32_t {
    pending = 0,
    erasing = 1,
    erased = 2,
};
BOOST_DESCRIBE_ENUM(TelemetryPurgeStoreState, pending, erasing, erased)

enum class TelemetryPurgeFaultKind : std::int32_t {
    unreachable = 0,
    erasesOff = 1,
    refused = 2,
    unreadable = 3,
};
BOOST_DESCRIBE_ENUM(TelemetryPurgeFaultKind, unreachable, erasesOff, refused, unreadable)

// The counts a finished purge erased. A null count: the installation has no such store.
struct ProjectTelemetryPurged {
    std::optional<std::string> project;
    std::optional<std::int64_t> logLines;
    std::optional<std::int64_t> metrics;
    std::optional<std::int64_t> traces;

    friend bool operator==(const ProjectTelemetryPurged&, const ProjectTelemetryPurged&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectTelemetryPurged, (), (project, logLines, metrics, traces))
DUVRAN_JSON_BOUND_ONCE(ProjectTelemetryPurged)

struct ProjectTelemetryPurgeStore {
    // "logs", "metrics" or the trace store's name; matched to the purge's `store` exactly.
    std::optional<std::string> store;
    TelemetryPurgeStoreState state = TelemetryPurgeStoreState::pending;
    // Absent when the hub does not say.
    std::optional<std::int64_t> rows;

    friend bool operator==(const ProjectTelemetryPurgeStore&, const ProjectTelemetryPurgeStore&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectTelemetryPurgeStore, (), (store, state, rows))
DUVRAN_JSON_BOUND_ONCE(ProjectTelemetryPurgeStore)

struct ProjectTelemetryPurge {
    std::optional<std::string> project;
    TelemetryPurgeState state = TelemetryPurgeState::running;
    DateTimeOffset startedAt;
    std::optional<DateTimeOffset> finishedAt;
    // The store being erased now.
    std::optional<std::string> store;
    std::optional<std::vector<std::optional<ProjectTelemetryPurgeStore>>> stores;
    // Why the purge waits or was refused, and the command lines that may help.
    std::optional<std::string> detail;
    std::optional<std::vector<std::optional<std::string>>> commands;
    std::optional<ProjectTelemetryPurged> erased;

    friend bool operator==(const ProjectTelemetryPurge&, const ProjectTelemetryPurge&) = default;
};
BOOST_DESCRIBE_STRUCT(ProjectTelemetryPurge, (),
                      (project, state, startedAt, finishedAt, store, stores, detail, commands, erased))
DUVRAN_JSON_BOUND_ONCE(ProjectTelemetryPurge)

// The rows and task names inside are the hub's own; they are only carried.
struct TelemetryPurgeStore {
    std::optional<std::string> name;
    TelemetryPurgeStoreState state = TelemetryPurgeStoreState::pending;
    std::optional<json::OrderedMap<std::int64_t>> rows;
    std::optional<json::OrderedMap<std::optional<std::string>>> taskIds;
    ExtensionData extra;

    friend bool operator==(const TelemetryPurgeStore&, const TelemetryPurgeStore&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryPurgeStore, (), (name, state, rows, taskIds, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryPurgeStore)

struct TelemetryPurgeFault {
    std::optional<std::string> store;
    TelemetryPurgeFaultKind kind = TelemetryPurgeFaultKind::unreachable;
    DateTimeOffset at;
    std::optional<std::string> words;
    ExtensionData extra;

    friend bool operator==(const TelemetryPurgeFault&, const TelemetryPurgeFault&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryPurgeFault, (), (store, kind, at, words, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryPurgeFault)

struct TelemetryPurgeErased {
    std::optional<std::string> project;
    std::optional<std::int64_t> logLines;
    std::optional<std::int64_t> metrics;
    std::optional<std::int64_t> traces;
    ExtensionData extra;

    friend bool operator==(const TelemetryPurgeErased&, const TelemetryPurgeErased&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryPurgeErased, (), (project, logLines, metrics, traces, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryPurgeErased)

struct TelemetryPurgeSpec {
    std::optional<std::string> project;
    DateTimeOffset startedAt;
    // The node that runs the purge and the owner of the run, as the hub names them.
    std::optional<std::string> node;
    TelemetryPurgeState state = TelemetryPurgeState::running;
    std::optional<std::vector<std::optional<TelemetryPurgeStore>>> stores;
    std::optional<TelemetryPurgeFault> fault;
    std::optional<DateTimeOffset> finishedAt;
    std::optional<TelemetryPurgeErased> erased;
    std::optional<std::string> owner;
    ExtensionData extra;

    friend bool operator==(const TelemetryPurgeSpec&, const TelemetryPurgeSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryPurgeSpec, (),
                      (project, startedAt, node, state, stores, fault, finishedAt, erased, owner, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryPurgeSpec)

}  // namespace duvran::contracts
