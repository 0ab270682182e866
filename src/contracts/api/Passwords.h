// Passwords of local accounts: setting one (with a set-password link's token or the current
// password), checking a link before the page asks for a password, and the one-time link itself. All
// of them are secrets; the link is printed once, by `user create` and `user reset-password`, to be
// handed to the user.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PasswordSet {
    std::optional<Secret> newPassword;
    // When the password is set through a set-password link.
    std::optional<Secret> token;
    // When signed-in users change their own.
    std::optional<Secret> currentPassword;

    friend bool operator==(const PasswordSet&, const PasswordSet&) = default;
};
BOOST_DESCRIBE_STRUCT(PasswordSet, (), (newPassword, token, currentPassword))
DUVRAN_JSON_BOUND_ONCE(PasswordSet)

struct PasswordLinkTest {
    std::optional<Secret> token;

    friend bool operator==(const PasswordLinkTest&, const PasswordLinkTest&) = default;
};
BOOST_DESCRIBE_STRUCT(PasswordLinkTest, (), (token))
DUVRAN_JSON_BOUND_ONCE(PasswordLinkTest)

struct PasswordResetLink {
    // Whoever holds it may set the account's password.
    std::optional<Secret> url;
    DateTimeOffset expiresAt;

    friend bool operator==(const PasswordResetLink&, const PasswordResetLink&) = default;
};
BOOST_DESCRIBE_STRUCT(PasswordResetLink, (), (url, expiresAt))
DUVRAN_JSON_BOUND_ONCE(PasswordResetLink)

template <>
struct JsonMarkings<PasswordResetLink> {
    static constexpr std::string_view revealed[] = {"url"};
};

}  // namespace duvran::contracts
