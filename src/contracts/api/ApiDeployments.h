// An API version deployed to the gateways of one environment: the stored spec with what the hub
// fills in, its status, and the members a writer sets. The deployment commands edit the stored spec
// as a JSON tree under these member names, so members this client does not know go back unchanged.
#pragma once

#include "contracts/api/ApiSpecs.h"
#include "contracts/api/GatewayRules.h"
#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// In the maps, a key mapped to JSON null is kept as the key mapped to none.
struct ApiDeploymentSpec {
    // None or empty: the environment's default gateways serve the version.
    std::optional<std::vector<std::optional<std::string>>> gateways;
    // Variable name to the value this deployment uses in place of the environment's.
    std::optional<json::OrderedMap<std::optional<std::string>>> variableOverrides;
    // Each key names a gateway of `gateways`.
    std::optional<GatewayRulesByName> rules;
    // Relays: a hub-served gateway to the site-served gateway it relays calls to.
    std::optional<json::OrderedMap<std::optional<std::string>>> via;
    // What is served now, copied from the version when it was deployed.
    std::optional<ApiDefinition> definition;
    std::optional<std::string> definitionDigest;
    // What was served before: a rollback returns to it.
    std::optional<ApiDefinition> previous;
    std::optional<DateTimeOffset> deployedAt;
    // An actor id.
    std::optional<std::string> deployedBy;
    std::optional<std::string> apiUid;
    std::optional<std::string> versionUid;
    std::optional<std::vector<std::optional<std::string>>> gatewayUids;
    ExtensionData extra;

    friend bool operator==(const ApiDeploymentSpec&, const ApiDeploymentSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiDeploymentSpec, (),
                      (gateways, variableOverrides, rules, via, definition, definitionDigest, previous,
                       deployedAt, deployedBy, apiUid, versionUid, gatewayUids, extra))
DUVRAN_JSON_BOUND_ONCE(ApiDeploymentSpec)

struct ApiDeploymentStatus {
    // The version changed after this deployment took its definition.
    bool changedSinceDeployed = false;
    std::optional<std::vector<std::optional<std::string>>> warnings;

    friend bool operator==(const ApiDeploymentStatus&, const ApiDeploymentStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiDeploymentStatus, (), (changedSinceDeployed, warnings))
DUVRAN_JSON_BOUND_ONCE(ApiDeploymentStatus)

// The members an "api-deployment" document may set.
struct ApiDeploymentWrite {
    std::optional<std::vector<std::optional<std::string>>> gateways;
    std::optional<json::OrderedMap<std::optional<std::string>>> variableOverrides;
    std::optional<GatewayRulesByName> rules;
    std::optional<json::OrderedMap<std::optional<std::string>>> via;
    std::optional<ApiDefinition> definition;
    std::optional<ApiDefinition> previous;

    friend bool operator==(const ApiDeploymentWrite&, const ApiDeploymentWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiDeploymentWrite, (), (gateways, variableOverrides, rules, via, definition, previous))
DUVRAN_JSON_BOUND_ONCE(ApiDeploymentWrite)

}  // namespace duvran::contracts
