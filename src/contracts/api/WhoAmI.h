// The hub's answer to "api/v1/whoami": who the API key of a request is, whether its owner is a
// platform administrator, its grants and, for a key that follows its owner, the sign-in it rests on.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Actor.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct WhoAmI {
    // The key's actor: its id is the key's ID.
    std::optional<Actor> actor;
    // The owner's address.
    std::optional<std::string> email;
    bool platformAdmin = false;
    // Missing when the hub says nothing of grants; empty when the key has none.
    std::optional<std::vector<Grant>> grants;
    std::optional<DateTimeOffset> keyExpiresAt;
    // The sign-in session, kept as it came.
    json::Value session;
    // Whether the key holds its owner's roles as they change rather than the grants it was made with.
    std::optional<bool> keyFollowsOwner;
    // The identity provider whose sign-in gives the owner the roles the key follows.
    std::optional<std::string> keyProvider;
    std::optional<DateTimeOffset> providerConfirmedAt;
    // Until when the roles of the last sign-in at that provider count.
    std::optional<DateTimeOffset> providerRolesUntil;

    friend bool operator==(const WhoAmI&, const WhoAmI&) = default;
};
BOOST_DESCRIBE_STRUCT(WhoAmI, (),
                      (actor, email, platformAdmin, grants, keyExpiresAt, session, keyFollowsOwner, keyProvider,
                       providerConfirmedAt, providerRolesUntil))

}  // namespace duvran::contracts
