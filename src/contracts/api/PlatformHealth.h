// The hub's report on the platform's own parts (its backend nodes, stores, API-gateway instances and
// agents), with the storage figures, the gateways' traffic and the platform's problems. Only ever
// read; no record keeps members it does not know, and a null element of a list of records is kept
// as the hub sent it. What the reply leaves out stays absent here, so a reader checks before use.
#pragma once

#include "contracts/api/PlatformStorage.h"
#include "contracts/api/Problem.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PlatformMemory {
    std::int64_t usedBytes = 0;
    std::optional<std::int64_t> totalBytes;

    friend bool operator==(const PlatformMemory&, const PlatformMemory&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformMemory, (), (usedBytes, totalBytes))
DUVRAN_JSON_BOUND_ONCE(PlatformMemory)

struct PlatformDisk {
    std::optional<std::int64_t> usedBytes;
    // The disk cap the part may use.
    std::optional<std::int64_t> limitBytes;
    std::optional<std::int64_t> freeBytes;
    std::optional<std::int64_t> totalBytes;

    friend bool operator==(const PlatformDisk&, const PlatformDisk&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformDisk, (), (usedBytes, limitBytes, freeBytes, totalBytes))
DUVRAN_JSON_BOUND_ONCE(PlatformDisk)

// An agent's link to a hub server.
struct PlatformLink {
    std::optional<std::string> name;
    std::optional<std::string> agentId;
    // Text here, unlike a part's server number.
    std::optional<std::string> server;
    std::optional<double> roundTripMs;

    friend bool operator==(const PlatformLink&, const PlatformLink&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformLink, (), (name, agentId, server, roundTripMs))
DUVRAN_JSON_BOUND_ONCE(PlatformLink)

struct PlatformPart {
    // The kind word, ":" and the part's own id for backend, apim and agent parts ("agent:" and the
    // agent's id, "apim:" and the instance).
    std::optional<std::string> id;
    // "backend", "apim", "agent", "message-storage", "message-server", "metric-store",
    // "trace-store", "log-store" or a word readers show as it stands.
    std::optional<std::string> kind;
    std::optional<std::string> name;
    // The hub server a backend node runs on.
    std::optional<std::int32_t> server;
    // "online", "offline", "to-watch" or another word shown as sent.
    std::optional<std::string> state;
    std::optional<std::string> severity;
    std::optional<std::string> version;
    std::optional<DateTimeOffset> buildTime;
    std::optional<DateTimeOffset> started;
    // Percent.
    std::optional<double> cpu;
    std::optional<PlatformMemory> memory;
    std::optional<PlatformDisk> disk;
    std::optional<DateTimeOffset> lastSeen;
    // Shown for parts that are not online.
    std::optional<std::string> sentence;
    std::optional<std::string> cpuNote;
    std::optional<std::vector<std::optional<PlatformLink>>> links;
    // True: the part's presence could not be read, so its state is not to be trusted. Absent is
    // not false.
    std::optional<bool> presenceUnread;
    // The same for the API-gateway instances' presence.
    std::optional<bool> apimPresenceUnread;

    friend bool operator==(const PlatformPart&, const PlatformPart&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformPart, (),
                      (id, kind, name, server, state, severity, version, buildTime, started, cpu, memory,
                       disk, lastSeen, sentence, cpuNote, links, presenceUnread, apimPresenceUnread))
DUVRAN_JSON_BOUND_ONCE(PlatformPart)

struct PlatformSummary {
    // The report in one sentence.
    std::optional<std::string> sentence;
    std::optional<std::string> state;
    // The part the summary is about.
    std::optional<std::string> partId;

    friend bool operator==(const PlatformSummary&, const PlatformSummary&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSummary, (), (sentence, state, partId))
DUVRAN_JSON_BOUND_ONCE(PlatformSummary)

// One environment's route table on one API-gateway instance. The instance is up to date when it
// serves at least the stored revision.
struct PlatformRouteTable {
    std::optional<std::string> environment;
    std::int64_t stored = 0;
    // Absent when the instance has not reported it.
    std::optional<std::int64_t> served;
    DateTimeOffset storedSince;

    friend bool operator==(const PlatformRouteTable&, const PlatformRouteTable&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformRouteTable, (), (environment, stored, served, storedSince))
DUVRAN_JSON_BOUND_ONCE(PlatformRouteTable)

struct PlatformGateway {
    // Its part's id is "apim:" followed by it.
    std::optional<std::string> instance;
    std::optional<double> requestsPerSecond;
    // Requests that matched no route.
    std::optional<double> unmatchedPerMinute;
    std::optional<std::vector<std::optional<PlatformRouteTable>>> routeTables;

    friend bool operator==(const PlatformGateway&, const PlatformGateway&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformGateway, (), (instance, requestsPerSecond, unmatchedPerMinute, routeTables))
DUVRAN_JSON_BOUND_ONCE(PlatformGateway)

// The reply of the platform's health route.
struct PlatformHealth {
    DateTimeOffset checkedAt;
    std::optional<std::vector<std::optional<PlatformPart>>> parts;
    std::optional<PlatformSummary> summary;
    std::optional<PlatformMessageStorage> messageStorage;
    // The log, metric and trace stores.
    std::optional<std::vector<std::optional<PlatformStore>>> stores;
    std::optional<std::vector<std::optional<PlatformGateway>>> gateways;
    std::optional<PlatformReceived> received;
    // Lines printed after the parts.
    std::optional<std::vector<std::optional<std::string>>> notes;
    // Empty: the platform has no problems.
    std::optional<std::vector<std::optional<Problem>>> problems;

    friend bool operator==(const PlatformHealth&, const PlatformHealth&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformHealth, (),
                      (checkedAt, parts, summary, messageStorage, stores, gateways, received, notes,
                       problems))
DUVRAN_JSON_BOUND_ONCE(PlatformHealth)

}  // namespace duvran::contracts
