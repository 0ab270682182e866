// The specs of an API and of an API version, and a version's definition as an API deployment
// serves it. The command line only reads them; routes, clusters and the OpenAPI document are the
// hub's JSON, carried as they came (number texts included) and never interpreted here.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/RateLimit.h"
#include "contracts/records/UpstreamAuth.h"

namespace duvran::contracts {

struct ApiSpec {
    std::optional<std::string> displayName;
    std::optional<std::string> description;
    // The path under which gateways serve the API's versions; slashes at either end carry no meaning,
    // and a missing prefix serves at the gateway's origin.
    std::optional<std::string> prefix;
    ExtensionData extra;

    friend bool operator==(const ApiSpec&, const ApiSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiSpec, (), (displayName, description, prefix, extra))
DUVRAN_JSON_BOUND_ONCE(ApiSpec)

struct ApiVersionSpec {
    // "proxy" forwards calls through routes and clusters; "webhook" publishes them into `channel`.
    std::optional<std::string> type;
    std::optional<std::vector<json::Value>> routes;
    std::optional<std::vector<json::Value>> clusters;
    std::optional<RateLimit> rateLimit;
    std::optional<std::string> channel;
    // JSON null reads as no document.
    std::optional<json::Value> openApi;
    std::optional<std::string> openApiDigest;
    std::optional<UpstreamAuth> authentication;
    std::optional<ConnectionOptions> connection;
    ExtensionData extra;

    friend bool operator==(const ApiVersionSpec&, const ApiVersionSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiVersionSpec, (),
                      (type, routes, clusters, rateLimit, channel, openApi, openApiDigest, authentication,
                       connection, extra))
DUVRAN_JSON_BOUND_ONCE(ApiVersionSpec)

// A version less its OpenAPI document and digest.
struct ApiDefinition {
    std::optional<std::string> type;
    std::optional<std::vector<json::Value>> routes;
    std::optional<std::vector<json::Value>> clusters;
    std::optional<RateLimit> rateLimit;
    std::optional<std::string> channel;
    std::optional<UpstreamAuth> authentication;
    std::optional<ConnectionOptions> connection;
    ExtensionData extra;

    friend bool operator==(const ApiDefinition&, const ApiDefinition&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiDefinition, (),
                      (type, routes, clusters, rateLimit, channel, authentication, connection, extra))
DUVRAN_JSON_BOUND_ONCE(ApiDefinition)

}  // namespace duvran::contracts
