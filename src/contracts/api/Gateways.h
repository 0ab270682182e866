// A gateway: the stored spec with the uids the hub fills in, its status, the parts the spec is built
// from, one row of the comparison of two gateways, and the body of a gateway write. The gateway
// commands build the write body member by member under these names, from the stored spec, so
// members this client does not know go back unchanged.
#pragma once

#include "contracts/api/CertificateList.h"
#include "contracts/api/CertificateSettings.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/RateLimit.h"
#include "contracts/specs/DeletedRecordsStatus.h"

namespace duvran::contracts {

struct GatewayClientCertificate {
    // "none", "optional" or "required".
    std::optional<std::string> mode;
    std::optional<std::vector<std::optional<ClientCertificateAuthority>>> authorities;
    ExtensionData extra;

    friend bool operator==(const GatewayClientCertificate&, const GatewayClientCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayClientCertificate, (), (mode, authorities, extra))
DUVRAN_JSON_BOUND_ONCE(GatewayClientCertificate)

// The address ranges the gateway's APIs may call.
struct GatewayUpstreams {
    std::optional<std::vector<std::optional<std::string>>> networks;
    ExtensionData extra;

    friend bool operator==(const GatewayUpstreams&, const GatewayUpstreams&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayUpstreams, (), (networks, extra))
DUVRAN_JSON_BOUND_ONCE(GatewayUpstreams)

struct GatewaySpec {
    std::optional<std::string> displayName;
    std::optional<std::string> environment;
    std::optional<std::vector<std::optional<std::string>>> hostnames;
    // "hub" or "site"; none means the hub.
    std::optional<std::string> servedBy;
    // Used by the deployments and subscriptions of its projects that name no gateway.
    bool default_ = false;
    // None or empty: any project.
    std::optional<std::vector<std::optional<std::string>>> projects;
    // "public", an entrance of the hub's API-gateway instances, or one of the serving agents'.
    std::optional<std::vector<std::optional<std::string>>> entrances;
    // "internet", or address ranges.
    std::optional<std::vector<std::optional<std::string>>> networks;
    // None demands no client certificate.
    std::optional<GatewayClientCertificate> clientCertificate;
    // Counted by each API-gateway instance on its own.
    std::optional<RateLimit> callerLimit;
    // For subscriptions without a limit of their own; counted across all instances.
    std::optional<RateLimit> subscriptionLimit;
    // None: anywhere.
    std::optional<GatewayUpstreams> upstreams;
    // Size text such as "10MB"; none: the platform's limit.
    std::optional<std::string> maxRequestSize;
    // For a site gateway: the hub gateways of its environment that may relay calls into it.
    std::optional<std::vector<std::optional<std::string>>> relayFrom;
    // "automatic" (also when none), "public", "platform", "uploaded" or an authority's name.
    std::optional<std::string> certificateSource;
    std::optional<std::vector<std::optional<UploadedCertificate>>> serverCertificates;
    std::optional<std::string> environmentUid;
    std::optional<std::vector<std::optional<std::string>>> projectUids;
    std::optional<std::vector<std::optional<std::string>>> relayFromUids;
    ExtensionData extra;

    friend bool operator==(const GatewaySpec&, const GatewaySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewaySpec, (),
                      (displayName, environment, hostnames, servedBy, default_, projects, entrances, networks,
                       clientCertificate, callerLimit, subscriptionLimit, upstreams, maxRequestSize,
                       relayFrom, certificateSource, serverCertificates, environmentUid, projectUids,
                       relayFromUids, extra))
DUVRAN_JSON_BOUND_ONCE(GatewaySpec)

// The hub's words are carried as they came.
struct GatewayStatus {
    std::optional<std::string> reach;
    std::optional<std::vector<std::optional<std::string>>> warnings;
    std::optional<std::vector<std::optional<HostnameCertificateState>>> certificates;
    std::optional<std::vector<std::optional<std::string>>> apis;
    std::optional<std::vector<std::optional<std::string>>> subscriptions;
    // The records the spec still names that were deleted, by kind word.
    std::optional<IdsByKind> deleted;

    friend bool operator==(const GatewayStatus&, const GatewayStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayStatus, (), (reach, warnings, certificates, apis, subscriptions, deleted))
DUVRAN_JSON_BOUND_ONCE(GatewayStatus)

// One member whose rules differ between two gateways, each side as the hub shows it; a side is none
// where that gateway has no value.
struct GatewayDifference {
    std::optional<std::string> field;
    std::optional<std::string> left;
    std::optional<std::string> right;

    friend bool operator==(const GatewayDifference&, const GatewayDifference&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayDifference, (), (field, left, right))
DUVRAN_JSON_BOUND_ONCE(GatewayDifference)

// The members a writer may set: the spec's without the hub's uids. A server certificate sent without
// its key keeps the stored key of the certificate of the same name and chain.
struct GatewayWrite {
    std::optional<std::string> displayName;
    std::optional<std::string> environment;
    std::optional<std::vector<std::optional<std::string>>> hostnames;
    std::optional<std::string> servedBy;
    bool default_ = false;
    std::optional<std::vector<std::optional<std::string>>> projects;
    std::optional<std::vector<std::optional<std::string>>> entrances;
    std::optional<std::vector<std::optional<std::string>>> networks;
    std::optional<GatewayClientCertificate> clientCertificate;
    std::optional<RateLimit> callerLimit;
    std::optional<RateLimit> subscriptionLimit;
    std::optional<GatewayUpstreams> upstreams;
    std::optional<std::string> maxRequestSize;
    std::optional<std::vector<std::optional<std::string>>> relayFrom;
    std::optional<std::string> certificateSource;
    std::optional<std::vector<std::optional<UploadedCertificate>>> serverCertificates;

    friend bool operator==(const GatewayWrite&, const GatewayWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayWrite, (),
                      (displayName, environment, hostnames, servedBy, default_, projects, entrances, networks,
                       clientCertificate, callerLimit, subscriptionLimit, upstreams, maxRequestSize,
                       relayFrom, certificateSource, serverCertificates))
DUVRAN_JSON_BOUND_ONCE(GatewayWrite)

}  // namespace duvran::contracts
