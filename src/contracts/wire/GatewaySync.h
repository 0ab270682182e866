// The sync a gateway instance repeats with the hub, the status it reports with it, and the presence
// value that holds its last status. The hub answers with the current route-table revision of each
// of the instance's gateways; the instance fetches a table it lacks apart (GatewayRouteTable.h).
// The status records are twins of the transfer types' records of the same names, separate types.
#pragma once

#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct ApimInstanceEntrance {
    std::optional<std::string> name;
    // ADDRESS:PORT, such as 0.0.0.0:8443.
    std::optional<std::string> address;
    bool callerAddressKnown = false;

    friend bool operator==(const ApimInstanceEntrance&, const ApimInstanceEntrance&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceEntrance, (), (name, address, callerAddressKnown))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceEntrance)

// The route table an instance serves for one gateway. Unlike GatewayRevision, the name comes
// before the uid, and the JSON keeps that order.
struct ApimInstanceTable {
    std::optional<std::string> gateway;
    // Must appear; a JSON null reads as absent.
    std::optional<std::string> gatewayUid;
    std::int64_t revision = 0;
    // Why the instance refused the table; absent when it took it.
    std::optional<std::string> refused;

    friend bool operator==(const ApimInstanceTable&, const ApimInstanceTable&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceTable, (), (gateway, gatewayUid, revision, refused))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceTable)

struct ApimInstanceCertificate {
    std::optional<std::string> hostname;
    std::optional<std::string> fingerprint;
    std::optional<DateTimeOffset> notAfter;
    std::optional<DateTimeOffset> renewFrom;

    friend bool operator==(const ApimInstanceCertificate&, const ApimInstanceCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceCertificate, (), (hostname, fingerprint, notAfter, renewFrom))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceCertificate)

struct ApimInstanceStatus {
    std::optional<std::string> buildVersion;
    ListOf<ApimInstanceEntrance> entrances;
    // One per gateway, with the revision served or the refusal.
    ListOf<ApimInstanceTable> tables;
    // One per hostname.
    ListOf<ApimInstanceCertificate> certificates;
    std::optional<std::string> lastError;
    std::optional<DateTimeOffset> lastErrorAt;
    // True while the instance counts its shared limits without the hub's shared counts.
    bool limitsCountedAlone = false;
    std::int64_t requestsWithoutCaller = 0;
    std::optional<DateTimeOffset> buildTime;
    // Only an instance on a site has a telemetry buffer.
    std::optional<SiteTelemetry> siteTelemetry;

    friend bool operator==(const ApimInstanceStatus&, const ApimInstanceStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceStatus, (),
                      (buildVersion, entrances, tables, certificates, lastError, lastErrorAt,
                       limitsCountedAlone, requestsWithoutCaller, buildTime, siteTelemetry))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceStatus)

// From an instance to the hub.
struct GatewaySyncRequest {
    std::optional<ApimInstanceStatus> status;

    friend bool operator==(const GatewaySyncRequest&, const GatewaySyncRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewaySyncRequest, (), (status))
DUVRAN_JSON_BOUND_ONCE(GatewaySyncRequest)

// The current revision of one gateway's route table, of the same sequence as the table's own
// revision and the one an instance reports in its status.
struct GatewayRevision {
    std::optional<std::string> gatewayUid;
    std::optional<std::string> gateway;
    std::int64_t revision = 0;

    friend bool operator==(const GatewayRevision&, const GatewayRevision&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayRevision, (), (gatewayUid, gateway, revision))
DUVRAN_JSON_BOUND_ONCE(GatewayRevision)

// The hub's answer to a sync request. The telemetry destination and the hub's authority are the
// settings an agent receives in its configuration.
struct GatewaySyncReply {
    bool unchanged = false;
    ListOf<GatewayRevision> gateways;
    std::optional<std::string> otlpEndpoint;
    TextList otlpSignals;
    std::optional<std::string> hubAuthority;

    friend bool operator==(const GatewaySyncReply&, const GatewaySyncReply&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewaySyncReply, (), (unchanged, gateways, otlpEndpoint, otlpSignals, hubAuthority))
DUVRAN_JSON_BOUND_ONCE(GatewaySyncReply)

// One instance's presence: a value on its own, which no other message carries.
struct ApimInstancePresence {
    // The name of the agent that runs the instance, where an agent record gives one.
    std::optional<std::string> name;
    // Absent for an instance in the hub.
    std::optional<std::string> agentId;
    // A node's name, as in the agents' presence values.
    std::optional<std::string> node;
    // When the value was written.
    DateTimeOffset at;
    std::optional<ApimInstanceStatus> status;

    friend bool operator==(const ApimInstancePresence&, const ApimInstancePresence&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstancePresence, (), (name, agentId, node, at, status))
DUVRAN_JSON_BOUND_ONCE(ApimInstancePresence)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::ApimInstanceTable> {
    static constexpr std::string_view mustAppear[] = {"gatewayUid"};
};

}  // namespace duvran::contracts
