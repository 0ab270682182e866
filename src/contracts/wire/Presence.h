// Values that name their subject and the moment they describe, and answer nothing: the presence of
// an agent (the agent-level members of its status report, a node, and counts of its deployments
// that run and that failed), the presence of a hub node with the fault of its front door while
// there is one, and the entry of a withdrawn key.
#pragma once

#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct PresenceValue {
    // Must appear; a JSON null reads as absent.
    std::optional<std::string> agentId;
    std::optional<std::string> buildVersion;
    // The name of a hub node.
    std::optional<std::string> node;
    // When the value was written.
    DateTimeOffset at;
    std::int32_t running = 0;
    std::int32_t failed = 0;
    // One entry per deployment process.
    ListOf<RuntimeMemory> memory;
    std::optional<DateTimeOffset> buildTime;
    std::optional<SiteTelemetry> siteTelemetry;

    friend bool operator==(const PresenceValue&, const PresenceValue&) = default;
};
BOOST_DESCRIBE_STRUCT(PresenceValue, (),
                      (agentId, buildVersion, node, at, running, failed, memory, buildTime, siteTelemetry))
DUVRAN_JSON_BOUND_ONCE(PresenceValue)

// What a node's front door has a fault with, and since when.
struct FrontDoorFault {
    // Text here, unlike the node's server number.
    std::optional<std::string> server;
    std::optional<std::string> part;
    DateTimeOffset since;

    friend bool operator==(const FrontDoorFault&, const FrontDoorFault&) = default;
};
BOOST_DESCRIBE_STRUCT(FrontDoorFault, (), (server, part, since))
DUVRAN_JSON_BOUND_ONCE(FrontDoorFault)

// A backend node on a numbered hub server.
struct NodePresence {
    std::optional<std::string> node;
    std::optional<std::string> version;
    std::optional<DateTimeOffset> buildTime;
    std::int32_t server = 0;
    // Absent while the front door has no fault.
    std::optional<FrontDoorFault> frontDoor;
    std::optional<std::int64_t> diskFreeBytes;
    std::optional<std::int64_t> diskTotalBytes;
    std::optional<std::int32_t> maxBuilds;

    friend bool operator==(const NodePresence&, const NodePresence&) = default;
};
BOOST_DESCRIBE_STRUCT(NodePresence, (),
                      (node, version, buildTime, server, frontDoor, diskFreeBytes, diskTotalBytes, maxBuilds))
DUVRAN_JSON_BOUND_ONCE(NodePresence)

// A withdrawn key, which is shut out from then on.
struct WithdrawalEntry {
    // Both must appear; a null key reads as absent.
    std::optional<std::string> key;
    // When the withdrawal took effect, as a number, not an instant.
    std::int64_t at = 0;
    std::optional<std::string> agent;
    std::optional<std::string> reason;
    std::optional<std::string> by;

    friend bool operator==(const WithdrawalEntry&, const WithdrawalEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(WithdrawalEntry, (), (key, at, agent, reason, by))
DUVRAN_JSON_BOUND_ONCE(WithdrawalEntry)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::PresenceValue> {
    static constexpr std::string_view mustAppear[] = {"agentId"};
};

template <>
struct JsonMarkings<wire::WithdrawalEntry> {
    static constexpr std::string_view mustAppear[] = {"key", "at"};
};

}  // namespace duvran::contracts
