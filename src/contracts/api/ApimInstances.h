// The platform's own API-gateway processes ("APIM instances", of the hub and of the sites that serve
// gateways): the hub's report on one instance with the status the instance last sent, and the
// entrances on which the hub's instances listen, as the installation settings hold them.
#pragma once

#include "contracts/api/SiteTelemetry.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// An entrance of the hub's instances; gateways name it in their `entrances`. The hub's public
// entrance is not one of these.
struct ApimEntrance {
    std::optional<std::string> name;
    // Each a host and a port joined by a colon.
    std::optional<std::vector<std::optional<std::string>>> addresses;
    // Whether an instance sees the caller's own address on this entrance.
    bool callerAddressKnown = false;
    ExtensionData extra;

    friend bool operator==(const ApimEntrance&, const ApimEntrance&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimEntrance, (), (name, addresses, callerAddressKnown, extra))
DUVRAN_JSON_BOUND_ONCE(ApimEntrance)

struct ApimInstanceEntrance {
    std::optional<std::string> name;
    // Host and port.
    std::optional<std::string> address;
    bool callerAddressKnown = false;

    friend bool operator==(const ApimInstanceEntrance&, const ApimInstanceEntrance&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceEntrance, (), (name, address, callerAddressKnown))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceEntrance)

// The revision of one gateway's route table that an instance serves.
struct ApimInstanceTable {
    std::optional<std::string> gateway;
    std::optional<std::string> gatewayUid;
    std::int64_t revision = 0;
    // Why the instance refused the table; none when it took it.
    std::optional<std::string> refused;

    friend bool operator==(const ApimInstanceTable&, const ApimInstanceTable&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceTable, (), (gateway, gatewayUid, revision, refused))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceTable)

// A table without its gateway's uid makes the whole report unreadable; JSON null is accepted.
template <>
struct JsonMarkings<ApimInstanceTable> {
    static constexpr std::string_view mustAppear[] = {"gatewayUid"};
};

struct ApimInstanceCertificate {
    std::optional<std::string> hostname;
    // In the producer's own format; shown as received.
    std::optional<std::string> fingerprint;
    std::optional<DateTimeOffset> notAfter;
    std::optional<DateTimeOffset> renewFrom;

    friend bool operator==(const ApimInstanceCertificate&, const ApimInstanceCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceCertificate, (), (hostname, fingerprint, notAfter, renewFrom))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceCertificate)

// Where an instance lags: an old route table, or, when `hostname` is set, an old certificate of it.
struct ApimInstanceBehind {
    std::optional<std::string> gateway;
    // The revision the instance serves, and the gateway's current one.
    std::int64_t revision = 0;
    std::int64_t current = 0;
    std::optional<std::string> hostname;

    friend bool operator==(const ApimInstanceBehind&, const ApimInstanceBehind&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceBehind, (), (gateway, revision, current, hostname))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceBehind)

struct ApimInstanceStatus {
    std::optional<std::string> buildVersion;
    std::optional<std::vector<std::optional<ApimInstanceEntrance>>> entrances;
    // One per gateway.
    std::optional<std::vector<std::optional<ApimInstanceTable>>> tables;
    // One per hostname.
    std::optional<std::vector<std::optional<ApimInstanceCertificate>>> certificates;
    std::optional<std::string> lastError;
    std::optional<DateTimeOffset> lastErrorAt;
    // True while the instance counts subscription limits alone instead of with the other instances.
    bool limitsCountedAlone = false;
    std::int64_t requestsWithoutCaller = 0;
    std::optional<DateTimeOffset> buildTime;
    // Only an instance on a site has one.
    std::optional<SiteTelemetry> siteTelemetry;

    friend bool operator==(const ApimInstanceStatus&, const ApimInstanceStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceStatus, (),
                      (buildVersion, entrances, tables, certificates, lastError, lastErrorAt,
                       limitsCountedAlone, requestsWithoutCaller, buildTime, siteTelemetry))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceStatus)

struct ApimInstanceReport {
    // For an instance on a site, its agent's name; none when that agent has no record any more.
    std::optional<std::string> name;
    // None for an instance of the hub.
    std::optional<std::string> agentId;
    std::optional<std::string> node;
    // When the instance last reported its status.
    DateTimeOffset at;
    bool online = false;
    // Empty when the instance is up to date.
    std::optional<std::vector<std::optional<ApimInstanceBehind>>> behind;
    std::optional<ApimInstanceStatus> status;

    friend bool operator==(const ApimInstanceReport&, const ApimInstanceReport&) = default;
};
BOOST_DESCRIBE_STRUCT(ApimInstanceReport, (), (name, agentId, node, at, online, behind, status))
DUVRAN_JSON_BOUND_ONCE(ApimInstanceReport)

}  // namespace duvran::contracts
