// The small records of a subscription's credential: the trust settings a subscription body carries,
// the request for a new key or password and the reply that carries it, and the subscription's
// status.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Credential.h"

namespace duvran::contracts {

// Only how a subscription trusts its callers; what the hub issues (hashes, user name, issue time)
// is not a writer's to set.
struct CredentialWrite {
    std::optional<OidcCredential> oidc;
    std::optional<CertificateCredential> certificate;

    friend bool operator==(const CredentialWrite&, const CredentialWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(CredentialWrite, (), (oidc, certificate))
DUVRAN_JSON_BOUND_ONCE(CredentialWrite)

struct SubscriptionCredentialRequest {
    // For a "basic" subscription; none asks for the current user name, or else the subscription's
    // name. An empty name is sent as such.
    std::optional<std::string> username;

    friend bool operator==(const SubscriptionCredentialRequest&,
                           const SubscriptionCredentialRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(SubscriptionCredentialRequest, (), (username))
DUVRAN_JSON_BOUND_ONCE(SubscriptionCredentialRequest)

// The only record that carries the issued secret. The command line shows it once and writes it to
// no file.
struct SubscriptionCredential {
    // "basic" issues a password, the other types a key.
    std::optional<std::string> type;
    std::optional<Secret> secret;
    DateTimeOffset issuedAt;

    friend bool operator==(const SubscriptionCredential&, const SubscriptionCredential&) = default;
};
BOOST_DESCRIBE_STRUCT(SubscriptionCredential, (), (type, secret, issuedAt))
DUVRAN_JSON_BOUND_ONCE(SubscriptionCredential)

template <>
struct JsonMarkings<SubscriptionCredential> {
    static constexpr std::string_view revealed[] = {"secret"};
};

struct SubscriptionStatus {
    std::optional<std::vector<std::optional<std::string>>> warnings;

    friend bool operator==(const SubscriptionStatus&, const SubscriptionStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(SubscriptionStatus, (), (warnings))
DUVRAN_JSON_BOUND_ONCE(SubscriptionStatus)

}  // namespace duvran::contracts
