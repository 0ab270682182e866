// The hub's users: the stored account (the spec of documents of kind "user") with the logins linked
// to it at identity providers, the row of the user list, the bodies that create or change a user,
// and the claims a user's last sign-in through a provider brought. The password hash and the
// authenticator enrolment are secrets: a changed account carries them back as they were read.
#pragma once

#include <functional>

#include "contracts/json/JsonRecord.h"
#include "contracts/records/OriginRef.h"

namespace duvran::contracts {

// One identity of a user at an identity provider.
struct ExternalLogin {
    std::optional<std::string> issuer;
    std::optional<std::string> subject;
    ExtensionData extra;

    // The same issuer and subject are the same identity, whatever else the hub stored with it.
    friend bool operator==(const ExternalLogin& a, const ExternalLogin& b) {
        return a.issuer == b.issuer && a.subject == b.subject;
    }
};
BOOST_DESCRIBE_STRUCT(ExternalLogin, (), (issuer, subject, extra))
DUVRAN_JSON_BOUND_ONCE(ExternalLogin)

struct UserSpec {
    // "local" for accounts made by `user create`; the hub has other kinds.
    std::optional<std::string> kind;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    // In the hub's own form; absent for an account without a password.
    std::optional<Secret> passwordHash;
    // The user must set a new password before signing in.
    bool passwordResetRequired = false;
    // Set on the account itself; a claim mapping may make the user one as well.
    bool platformAdmin = false;
    bool breakGlass = false;
    bool disabled = false;
    std::optional<std::vector<std::optional<ExternalLogin>>> externalLogins;
    std::optional<DateTimeOffset> lastLoginAt;
    // The authenticator-app enrolment as the hub keeps it; absent when none is set up.
    std::optional<Secret> totp;
    bool mappedPlatformAdmin = false;
    // When a sign-in through an identity provider last confirmed the mapped roles, and through which.
    std::optional<DateTimeOffset> providerConfirmedAt;
    std::optional<std::string> confirmingProviderUid;
    ExtensionData extra;

    friend bool operator==(const UserSpec&, const UserSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(UserSpec, (),
                      (kind, email, displayName, passwordHash, passwordResetRequired, platformAdmin,
                       breakGlass, disabled, externalLogins, lastLoginAt, totp, mappedPlatformAdmin,
                       providerConfirmedAt, confirmingProviderUid, extra))
DUVRAN_JSON_BOUND_ONCE(UserSpec)

// A user as the user list serves it: the stored document's envelope in an order of its own, with the
// end of a lock after failed sign-ins.
struct UserRow {
    std::int32_t v = 0;
    std::optional<std::string> kind;
    std::optional<std::string> id;
    std::optional<std::string> project;
    DateTimeOffset createdAt;
    std::optional<std::string> createdBy;
    DateTimeOffset updatedAt;
    std::optional<std::string> updatedBy;
    std::optional<UserSpec> spec;
    // Absent when the account is not locked; the hub always says which.
    std::optional<DateTimeOffset> lockedUntil;
    std::optional<std::string> name;
    std::optional<std::string> uid;
    std::optional<json::Value> status;
    std::optional<OriginRef> origin;

    friend bool operator==(const UserRow&, const UserRow&) = default;
};
BOOST_DESCRIBE_STRUCT(UserRow, (),
                      (v, kind, id, project, createdAt, createdBy, updatedAt, updatedBy, spec, lockedUntil,
                       name, uid, status, origin))
DUVRAN_JSON_BOUND_ONCE(UserRow)

template <>
struct JsonMarkings<UserRow> {
    static constexpr std::string_view mustAppear[] = {"lockedUntil"};
    static constexpr std::string_view writeNull[] = {"lockedUntil"};
};

// The body that creates a user.
struct UserWrite {
    std::optional<std::string> kind;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    bool passwordResetRequired = false;
    bool platformAdmin = false;
    bool breakGlass = false;
    bool disabled = false;

    friend bool operator==(const UserWrite&, const UserWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(UserWrite, (),
                      (kind, email, displayName, passwordResetRequired, platformAdmin, breakGlass, disabled))
DUVRAN_JSON_BOUND_ONCE(UserWrite)

// A change of a user: only the members given are meant.
struct UserEdit {
    std::optional<std::string> kind;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    std::optional<bool> passwordResetRequired;
    std::optional<bool> platformAdmin;
    std::optional<bool> breakGlass;
    std::optional<bool> disabled;

    friend bool operator==(const UserEdit&, const UserEdit&) = default;
};
BOOST_DESCRIBE_STRUCT(UserEdit, (),
                      (kind, email, displayName, passwordResetRequired, platformAdmin, breakGlass, disabled))
DUVRAN_JSON_BOUND_ONCE(UserEdit)

// One value of a claim, and the claim mapping it matched, if any.
struct UserClaimValue {
    std::optional<std::string> value;
    std::optional<std::string> mappingUid;

    friend bool operator==(const UserClaimValue&, const UserClaimValue&) = default;
};
BOOST_DESCRIBE_STRUCT(UserClaimValue, (), (value, mappingUid))
DUVRAN_JSON_BOUND_ONCE(UserClaimValue)

// The values one identity provider gave for one claim of the user's last sign-in there.
struct UserClaims {
    std::optional<std::string> provider;
    std::optional<std::string> claim;
    std::optional<std::vector<std::optional<UserClaimValue>>> values;

    friend bool operator==(const UserClaims&, const UserClaims&) = default;
};
BOOST_DESCRIBE_STRUCT(UserClaims, (), (provider, claim, values))
DUVRAN_JSON_BOUND_ONCE(UserClaims)

}  // namespace duvran::contracts

template <>
struct std::hash<duvran::contracts::ExternalLogin> {
    std::size_t operator()(const duvran::contracts::ExternalLogin& login) const {
        std::size_t h = std::hash<std::optional<std::string>>{}(login.issuer);
        return h ^ (std::hash<std::optional<std::string>>{}(login.subject) + 0x9e3779b97f4a7c15ULL +
                    (h << 6) + (h >> 2));
    }
};
