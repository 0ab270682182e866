// A subscription, through which one caller reaches APIs of a project in one environment: the stored
// spec, the whole body a writer sends, and a change that carries only the members it changes.
#pragma once

#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Credential.h"
#include "contracts/records/RateLimit.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// In the header maps, a header mapped to JSON null is kept as the header mapped to none.
struct ApiSubscriptionSpec {
    std::optional<std::string> owner;
    // None counts as active; false refuses the caller's calls.
    std::optional<bool> active;
    std::optional<std::vector<std::optional<std::string>>> apis;
    // "apikey", "queryparameter", "basic", "oidc", "anonymous" or "certificate".
    std::optional<std::string> type;
    // The hub's hashes of what it issued never leave through a printed record (RedactAs).
    std::optional<Credential> credential;
    // Header name to the value the gateway adds to the subscription's requests.
    std::optional<json::OrderedMap<std::optional<std::string>>> additionalHeaders;
    // None: a gateway's limit for subscriptions without one of their own applies.
    std::optional<RateLimit> rateLimit;
    // None: never.
    std::optional<DateTimeOffset> expiresAt;
    // None: the environment's only gateway, or its only default gateway that allows the project.
    std::optional<std::string> gateway;
    std::optional<std::string> gatewayUid;
    std::optional<std::vector<std::optional<std::string>>> apiUids;
    ExtensionData extra;

    friend bool operator==(const ApiSubscriptionSpec&, const ApiSubscriptionSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiSubscriptionSpec, (),
                      (owner, active, apis, type, credential, additionalHeaders, rateLimit, expiresAt,
                       gateway, gatewayUid, apiUids, extra))
DUVRAN_JSON_BOUND_ONCE(ApiSubscriptionSpec)

// The members an "api-subscription" document may set; its credential is the trust settings only.
struct ApiSubscriptionWrite {
    std::optional<std::string> owner;
    std::optional<bool> active;
    std::optional<std::vector<std::optional<std::string>>> apis;
    std::optional<std::string> type;
    std::optional<CredentialWrite> credential;
    std::optional<json::OrderedMap<std::optional<std::string>>> additionalHeaders;
    std::optional<RateLimit> rateLimit;
    std::optional<DateTimeOffset> expiresAt;
    std::optional<std::string> gateway;

    friend bool operator==(const ApiSubscriptionWrite&, const ApiSubscriptionWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiSubscriptionWrite, (),
                      (owner, active, apis, type, credential, additionalHeaders, rateLimit, expiresAt,
                       gateway))
DUVRAN_JSON_BOUND_ONCE(ApiSubscriptionWrite)

// A partial change has the same members: what is none is neither changed nor written, so the
// enable and disable bodies are {"active":true} and {"active":false}. One record serves both.
using ApiSubscriptionEdit = ApiSubscriptionWrite;

}  // namespace duvran::contracts
