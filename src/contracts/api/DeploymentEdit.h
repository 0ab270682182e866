// The body of a deployment's PATCH: the members of its spec that an edit may change. A member that
// is present replaces the stored one, an absent one leaves it, so an edit is exactly what it sets.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/specs/DesiredState.h"
#include "contracts/specs/WhenHubUnreachable.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct DeploymentEdit {
    // A version text or "latest".
    std::optional<std::string> version;
    std::optional<DesiredState> state;
    // Replaces the overrides as a whole; an empty map clears them.
    std::optional<json::OrderedMap<std::optional<std::string>>> variableOverrides;
    // A new value asks for a restart.
    std::optional<std::int64_t> restartNonce;
    std::optional<JvmSettings> jvm;
    std::optional<std::vector<std::optional<std::string>>> trustedCertificates;
    std::optional<bool> singleton;
    std::optional<WhenHubUnreachable> whenHubUnreachable;
    std::optional<DeliverySettings> delivery;

    friend bool operator==(const DeploymentEdit&, const DeploymentEdit&) = default;
};
BOOST_DESCRIBE_STRUCT(DeploymentEdit, (),
                      (version, state, variableOverrides, restartNonce, jvm, trustedCertificates, singleton,
                       whenHubUnreachable, delivery))
DUVRAN_JSON_BOUND_ONCE(DeploymentEdit)

}  // namespace duvran::contracts
