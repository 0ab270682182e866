// The browser sign-in of the hub's own pages: the ways of signing in it offers, the password and
// authenticator-code steps and their outcome, and whether a browser has a session. The command line
// binds them but neither sends nor reads them; passwords, codes, the authenticator link and the
// recovery codes are secrets.
#pragma once

#include "contracts/api/WhoAmI.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// One identity provider offered for sign-in.
struct SignInProvider {
    std::optional<std::string> name;
    // "entra" or "oidc".
    std::optional<std::string> kind;
    // The text shown for it.
    std::optional<std::string> label;

    friend bool operator==(const SignInProvider&, const SignInProvider&) = default;
};
BOOST_DESCRIBE_STRUCT(SignInProvider, (), (name, kind, label))
DUVRAN_JSON_BOUND_ONCE(SignInProvider)

struct SignInOptions {
    // Who may sign in with a local account: "enabled" or "breakGlassOnly".
    std::optional<std::string> localAccounts;
    std::optional<std::vector<std::optional<SignInProvider>>> providers;
    bool breakGlassOpen = false;

    friend bool operator==(const SignInOptions&, const SignInOptions&) = default;
};
BOOST_DESCRIBE_STRUCT(SignInOptions, (), (localAccounts, providers, breakGlassOpen))
DUVRAN_JSON_BOUND_ONCE(SignInOptions)

struct PasswordSignIn {
    std::optional<std::string> email;
    std::optional<Secret> password;

    friend bool operator==(const PasswordSignIn&, const PasswordSignIn&) = default;
};
BOOST_DESCRIBE_STRUCT(PasswordSignIn, (), (email, password))
DUVRAN_JSON_BOUND_ONCE(PasswordSignIn)

// The one-time code of an authenticator app.
struct TotpSignIn {
    std::optional<Secret> code;

    friend bool operator==(const TotpSignIn&, const TotpSignIn&) = default;
};
BOOST_DESCRIBE_STRUCT(TotpSignIn, (), (code))
DUVRAN_JSON_BOUND_ONCE(TotpSignIn)

struct SignInResult {
    // The outcome, in the hub's words.
    std::optional<std::string> status;
    // The caller, once signed in.
    std::optional<WhoAmI> whoAmI;
    // The enrolment address of a new authenticator app, and recovery codes handed out once.
    std::optional<Secret> totpUri;
    std::optional<std::vector<std::optional<Secret>>> recoveryCodes;

    friend bool operator==(const SignInResult&, const SignInResult&) = default;
};
BOOST_DESCRIBE_STRUCT(SignInResult, (), (status, whoAmI, totpUri, recoveryCodes))
DUVRAN_JSON_BOUND_ONCE(SignInResult)

struct SessionCheck {
    bool signedIn = false;

    friend bool operator==(const SessionCheck&, const SessionCheck&) = default;
};
BOOST_DESCRIBE_STRUCT(SessionCheck, (), (signedIn))
DUVRAN_JSON_BOUND_ONCE(SessionCheck)

}  // namespace duvran::contracts
