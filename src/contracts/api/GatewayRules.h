// The stricter rules that one API deployment sets on one gateway: who may call the API there, the
// client certificate it demands and its limits. A member left out narrows nothing.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/RateLimit.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct RuleClientCertificate {
    // "optional" or "required"; every writer sets it.
    std::optional<std::string> mode;
    // Names of authorities of the gateway's own client-certificate rule, not the authorities whole.
    std::optional<std::vector<std::optional<std::string>>> authorities;
    ExtensionData extra;

    friend bool operator==(const RuleClientCertificate&, const RuleClientCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(RuleClientCertificate, (), (mode, authorities, extra))
DUVRAN_JSON_BOUND_ONCE(RuleClientCertificate)

struct GatewayRules {
    // Address ranges that may call the API, within the gateway's own networks.
    std::optional<std::vector<std::optional<std::string>>> networks;
    std::optional<RuleClientCertificate> clientCertificate;
    // Calls per caller address.
    std::optional<RateLimit> callerLimit;
    // Calls per subscription that sets no limit of its own.
    std::optional<RateLimit> subscriptionLimit;
    ExtensionData extra;

    friend bool operator==(const GatewayRules&, const GatewayRules&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayRules, (), (networks, clientCertificate, callerLimit, subscriptionLimit, extra))
DUVRAN_JSON_BOUND_ONCE(GatewayRules)

// Gateway name to its rules; a gateway mapped to JSON null has none.
using GatewayRulesByName = json::OrderedMap<std::optional<GatewayRules>>;

}  // namespace duvran::contracts
