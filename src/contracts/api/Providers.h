// Identity providers people sign in through (documents of kind "provider") and the claim mappings
// that give grants to whoever signs in with a given claim value (kind "mapping", known by their
// document IDs), with the mapping body and the grants a mapping gave as a sign-in lists them.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct ProviderSpec {
    // "entra" or "oidc", carried as the hub's word.
    std::optional<std::string> kind;
    // For "entra": the tenant ID, or "organizations" or "common" together with allowedTenants.
    std::optional<std::string> tenant;
    // For "oidc": the issuer URL.
    std::optional<std::string> authority;
    std::optional<std::string> clientId;
    // Where the client secret is kept ("platform-secret:NAME" or "PROJECT.NAME"), never the secret.
    std::optional<std::string> clientSecretRef;
    std::optional<std::vector<std::optional<std::string>>> scopes;
    // The claim this provider's mappings read, such as groups or roles.
    std::optional<std::string> claimPath;
    std::optional<std::vector<std::optional<std::string>>> allowedTenants;
    // The sign-in button's text; absent for the provider's name.
    std::optional<std::string> displayName;
    // How long the roles of this provider's mappings count on a key after the person's last sign-in
    // there; zero for never.
    std::optional<Ticks> rolesCountFor;
    ExtensionData extra;

    friend bool operator==(const ProviderSpec&, const ProviderSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ProviderSpec, (),
                      (kind, tenant, authority, clientId, clientSecretRef, scopes, claimPath, allowedTenants,
                       displayName, rolesCountFor, extra))
DUVRAN_JSON_BOUND_ONCE(ProviderSpec)

struct MappingSpec {
    // The provider's name.
    std::optional<std::string> provider;
    std::optional<std::string> claim;
    // The claim value to match.
    std::optional<std::string> value;
    bool platformAdmin = false;
    // A grant without integrations and APIs covers its whole project.
    std::optional<std::vector<std::optional<BoundGrant>>> grants;
    ExtensionData extra;

    friend bool operator==(const MappingSpec&, const MappingSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(MappingSpec, (), (provider, claim, value, platformAdmin, grants, extra))
DUVRAN_JSON_BOUND_ONCE(MappingSpec)

// A mapping with plain grants, as a request body.
struct MappingWrite {
    std::optional<std::string> provider;
    std::optional<std::string> claim;
    std::optional<std::string> value;
    bool platformAdmin = false;
    std::optional<std::vector<std::optional<Grant>>> grants;

    friend bool operator==(const MappingWrite&, const MappingWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(MappingWrite, (), (provider, claim, value, platformAdmin, grants))
DUVRAN_JSON_BOUND_ONCE(MappingWrite)

// A grant a claim mapping gave.
struct MappedGrant {
    std::optional<std::string> project;
    std::optional<std::string> role;
    // The identity provider whose mapping gave it.
    std::optional<std::string> provider;

    friend bool operator==(const MappedGrant&, const MappedGrant&) = default;
};
BOOST_DESCRIBE_STRUCT(MappedGrant, (), (project, role, provider))
DUVRAN_JSON_BOUND_ONCE(MappedGrant)

}  // namespace duvran::contracts
