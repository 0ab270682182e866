// API keys: the spec of a stored key (documents of kind "api-key"), which holds the hub's hash of the
// key and never the key itself, and the body that asks the hub to mint one.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct ApiKeySpec {
    std::optional<std::string> name;
    // The owner's user ID.
    std::optional<std::string> userId;
    std::optional<Secret> hash;
    // Absent for a key that never expires.
    std::optional<DateTimeOffset> expiresAt;
    std::optional<DateTimeOffset> lastUsedAt;
    bool platformAdmin = false;
    std::optional<std::vector<std::optional<BoundGrant>>> grants;
    // An all-access key holds all its owner's access, read again at every request, and not the
    // grants listed; absent counts as false.
    std::optional<bool> followsOwner;
    // The identity provider from whose sign-in the key holds the roles of its claim mappings.
    std::optional<std::string> providerUid;
    ExtensionData extra;

    friend bool operator==(const ApiKeySpec&, const ApiKeySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiKeySpec, (),
                      (name, userId, hash, expiresAt, lastUsedAt, platformAdmin, grants, followsOwner,
                       providerUid, extra))
DUVRAN_JSON_BOUND_ONCE(ApiKeySpec)

// Filled in one of two shapes: an all-access key (platformAdmin false, no grants, followsOwner true)
// or a key of the given grants and platform-admin choice (no followsOwner).
struct ApiKeyWrite {
    std::optional<std::string> name;
    std::optional<std::string> userId;
    // Absent for a key that never expires.
    std::optional<DateTimeOffset> expiresAt;
    bool platformAdmin = false;
    std::optional<std::vector<std::optional<Grant>>> grants;
    std::optional<bool> followsOwner;

    friend bool operator==(const ApiKeyWrite&, const ApiKeyWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiKeyWrite, (), (name, userId, expiresAt, platformAdmin, grants, followsOwner))
DUVRAN_JSON_BOUND_ONCE(ApiKeyWrite)

}  // namespace duvran::contracts
