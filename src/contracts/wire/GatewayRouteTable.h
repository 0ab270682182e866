// The whole configuration one gateway serves, as its instances fetch it by the gateway's uid: the
// route table at one revision. Its revision is the one the sync reply announces and an instance
// reports back in its status. Only the chains and keys of the served certificates are fetched
// apart (ServedCertificate).
#pragma once

#include "contracts/api/Gateways.h"
#include "contracts/records/RateLimit.h"
#include "contracts/wire/GatewayCertificates.h"
#include "contracts/wire/GatewayRouteApis.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From an instance to the hub.
struct GatewayTableGetRequest {
    std::optional<std::string> gatewayUid;

    friend bool operator==(const GatewayTableGetRequest&, const GatewayTableGetRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayTableGetRequest, (), (gatewayUid))
DUVRAN_JSON_BOUND_ONCE(GatewayTableGetRequest)

// A hub gateway admitted to relay the calls of one API version into this site gateway.
struct RelayAdmission {
    std::optional<std::string> senderUid;
    std::optional<std::string> sender;
    std::optional<std::string> projectUid;
    std::optional<std::string> apiUid;
    // The name of the API version.
    std::optional<std::string> version;

    friend bool operator==(const RelayAdmission&, const RelayAdmission&) = default;
};
BOOST_DESCRIBE_STRUCT(RelayAdmission, (), (senderUid, sender, projectUid, apiUid, version))
DUVRAN_JSON_BOUND_ONCE(RelayAdmission)

// The hub's answer to a GatewayTableGetRequest. The gateway-level members carry the settings of the
// gateway's spec of the same names.
struct RouteTable {
    std::int64_t revision = 0;
    DateTimeOffset generatedAt;
    std::optional<std::string> environment;
    TextList hostnames;
    // A JSON Web Key Set as JSON text.
    std::optional<std::string> jwks;
    ListOf<ApiEntry> apis;
    ListOf<SubscriptionEntry> subscriptions;
    TextList entrances;
    std::optional<std::string> gateway;
    // "hub", or "site" for the site agents with the capability gateway=NAME.
    std::optional<std::string> servedBy;
    TextList requires_;
    // "internet", or address ranges.
    TextList networks;
    std::optional<GatewayClientCertificate> clientCertificate;
    // Counted by each instance on its own.
    std::optional<RateLimit> callerLimit;
    // Counted across all instances through the shared counts.
    std::optional<RateLimit> subscriptionLimit;
    // Absent: the APIs may call anywhere.
    std::optional<GatewayUpstreams> upstreams;
    // Size text such as 10MB; absent: the platform's limit.
    std::optional<std::string> maxRequestSize;
    ListOf<HostnameCertificate> certificates;
    std::optional<std::string> platformAuthority;
    ListOf<RelayAdmission> relayAdmissions;
    // Must appear, as must environmentUid; a JSON null reads as absent.
    std::optional<std::string> gatewayUid;
    std::optional<std::string> environmentUid;

    friend bool operator==(const RouteTable&, const RouteTable&) = default;
};
BOOST_DESCRIBE_STRUCT(RouteTable, (),
                      (revision, generatedAt, environment, hostnames, jwks, apis, subscriptions, entrances,
                       gateway, servedBy, requires_, networks, clientCertificate, callerLimit,
                       subscriptionLimit, upstreams, maxRequestSize, certificates, platformAuthority,
                       relayAdmissions, gatewayUid, environmentUid))
DUVRAN_JSON_BOUND_ONCE(RouteTable)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::RouteTable> {
    static constexpr std::string_view mustAppear[] = {"gatewayUid", "environmentUid"};
};

}  // namespace duvran::contracts
