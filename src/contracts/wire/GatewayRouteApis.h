// What a gateway's route table lists: the APIs it serves with their versions as this gateway serves
// them, and the subscriptions that admit callers to them. Most members carry the settings of the
// API, version, deployment and subscription specs of the same names; the shared records embedded
// here keep their own unknown members on a lenient read.
#pragma once

#include "contracts/api/GatewayRules.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/Credential.h"
#include "contracts/records/RateLimit.h"
#include "contracts/records/UpstreamAuth.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// An event channel named by uids.
struct ChannelAddress {
    std::optional<std::string> projectUid;
    std::optional<std::string> channelUid;

    friend bool operator==(const ChannelAddress&, const ChannelAddress&) = default;
};
BOOST_DESCRIBE_STRUCT(ChannelAddress, (), (projectUid, channelUid))
DUVRAN_JSON_BOUND_ONCE(ChannelAddress)

// The site gateway a hub gateway relays one version's calls to; the site gateway's table admits the
// hub gateway with a RelayAdmission.
struct RelayTarget {
    std::optional<std::string> gatewayUid;
    std::optional<std::string> gateway;
    // Ways of reaching that gateway, in the order given.
    TextList candidates;

    friend bool operator==(const RelayTarget&, const RelayTarget&) = default;
};
BOOST_DESCRIBE_STRUCT(RelayTarget, (), (gatewayUid, gateway, candidates))
DUVRAN_JSON_BOUND_ONCE(RelayTarget)

struct ApiVersionEntry {
    std::optional<std::string> version;
    // Must appear, as must versionUid: the entry's own uid and the API version's.
    std::optional<std::string> uid;
    std::optional<std::string> versionUid;
    // "proxy", "webhook", ...
    std::optional<std::string> type;
    // The proxy's route and cluster definitions, never looked into: each goes back as read, a JSON
    // null item included.
    std::optional<std::vector<json::Value>> routes;
    std::optional<std::vector<json::Value>> clusters;
    std::optional<RateLimit> rateLimit;
    std::optional<std::string> channel;
    std::optional<ChannelAddress> channelAddress;
    // The stricter rules the version's deployment sets on this gateway.
    std::optional<GatewayRules> rules;
    bool channelPassThrough = false;
    // How the gateway signs in and connects to the upstream service.
    std::optional<UpstreamAuth> authentication;
    std::optional<ConnectionOptions> connection;
    TextList trustedCertificates;
    // Only on a hub gateway that relays the version's calls to a site gateway.
    std::optional<RelayTarget> relay;

    friend bool operator==(const ApiVersionEntry&, const ApiVersionEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiVersionEntry, (),
                      (version, uid, versionUid, type, routes, clusters, rateLimit, channel, channelAddress,
                       rules, channelPassThrough, authentication, connection, trustedCertificates, relay))
DUVRAN_JSON_BOUND_ONCE(ApiVersionEntry)

struct ApiEntry {
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> prefix;
    ListOf<ApiVersionEntry> versions;
    // Must appear, as must projectUid.
    std::optional<std::string> uid;
    std::optional<std::string> projectUid;

    // "<project>/<name>", an absent part counting as empty. Computed, so no JSON member holds it: a
    // strict read of "qualifiedName" refuses it as unknown.
    std::string QualifiedName() const { return project.value_or("") + "/" + name.value_or(""); }

    friend bool operator==(const ApiEntry&, const ApiEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiEntry, (), (project, name, prefix, versions, uid, projectUid))
DUVRAN_JSON_BOUND_ONCE(ApiEntry)

struct SubscriptionEntry {
    std::optional<std::string> name;
    // Must appear.
    std::optional<std::string> uid;
    bool active = false;
    // The APIs the subscription admits callers to.
    TextList apis;
    // "apikey", "queryparameter", "basic", "oidc", "anonymous" or "certificate".
    std::optional<std::string> type;
    std::optional<Credential> credential;
    // Header name to value, added to the subscription's requests.
    TextMap additionalHeaders;
    // Absent: the gateway's limit for subscriptions without one of their own applies.
    std::optional<RateLimit> rateLimit;
    // Absent: the subscription does not expire.
    std::optional<DateTimeOffset> expiresAt;

    friend bool operator==(const SubscriptionEntry&, const SubscriptionEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(SubscriptionEntry, (),
                      (name, uid, active, apis, type, credential, additionalHeaders, rateLimit, expiresAt))
DUVRAN_JSON_BOUND_ONCE(SubscriptionEntry)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::ApiVersionEntry> {
    static constexpr std::string_view mustAppear[] = {"uid", "versionUid"};
};

template <>
struct JsonMarkings<wire::ApiEntry> {
    static constexpr std::string_view mustAppear[] = {"uid", "projectUid"};
};

template <>
struct JsonMarkings<wire::SubscriptionEntry> {
    static constexpr std::string_view mustAppear[] = {"uid"};
};

}  // namespace duvran::contracts
