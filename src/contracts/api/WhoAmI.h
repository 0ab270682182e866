// Who the caller of the hub is and what it may do: the reply of "api/v1/whoami", with the browser
// session of a caller signed in through a browser.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Actor.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct SessionView {
    // How the session signed in.
    std::optional<std::string> method;
    std::optional<std::string> provider;
    DateTimeOffset signedInAt;
    // When the session ends without further use.
    DateTimeOffset idleExpiresAt;
    DateTimeOffset expiresAt;

    friend bool operator==(const SessionView&, const SessionView&) = default;
};
BOOST_DESCRIBE_STRUCT(SessionView, (), (method, provider, signedInAt, idleExpiresAt, expiresAt))
DUVRAN_JSON_BOUND_ONCE(SessionView)

struct WhoAmI {
    // A user or an API key.
    std::optional<Actor> actor;
    std::optional<std::string> email;
    bool platformAdmin = false;
    // Empty when the caller has no access to any project.
    std::optional<std::vector<std::optional<Grant>>> grants;
    std::optional<DateTimeOffset> keyExpiresAt;
    std::optional<SessionView> session;
    // For an API key: whether it follows its owner's roles or holds only the grants it was given.
    std::optional<bool> keyFollowsOwner;
    // The identity provider whose sign-in gives the key's owner mapped roles, when it confirmed them
    // last, and until when they count.
    std::optional<std::string> keyProvider;
    std::optional<DateTimeOffset> providerConfirmedAt;
    std::optional<DateTimeOffset> providerRolesUntil;

    friend bool operator==(const WhoAmI&, const WhoAmI&) = default;
};
BOOST_DESCRIBE_STRUCT(WhoAmI, (),
                      (actor, email, platformAdmin, grants, keyExpiresAt, session, keyFollowsOwner,
                       keyProvider, providerConfirmedAt, providerRolesUntil))
DUVRAN_JSON_BOUND_ONCE(WhoAmI)

}  // namespace duvran::contracts
