// The credential of an API subscription: the hub's hashes of the caller's secret, or the OIDC
// issuer and audience, or the authority and name of the caller's client certificate.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct OidcCredential {
    // A URL.
    std::optional<std::string> issuer;
    std::optional<std::string> audience;
    ExtensionData extra;

    friend bool operator==(const OidcCredential&, const OidcCredential&) = default;
};
BOOST_DESCRIBE_STRUCT(OidcCredential, (), (issuer, audience, extra))
DUVRAN_JSON_BOUND_ONCE(OidcCredential)

struct CertificateCredential {
    // The gateway authority that issues the caller's client certificate.
    std::optional<std::string> authority;
    // The name in that certificate.
    std::optional<std::string> name;
    ExtensionData extra;

    friend bool operator==(const CertificateCredential&, const CertificateCredential&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateCredential, (), (authority, name, extra))
DUVRAN_JSON_BOUND_ONCE(CertificateCredential)

struct Credential {
    // The hashes, the user name and the issue time are the hub's; opaque here. A hash is no secret
    // itself, but it lets a secret be tried offline: printed records leave the hashes out (RedactAs).
    std::optional<Secret> apiKeyHash;
    std::optional<Secret> basicHash;
    std::optional<Secret> queryParameterHash;
    std::optional<OidcCredential> oidc;
    std::optional<CertificateCredential> certificate;
    std::optional<std::string> basicUsername;
    std::optional<DateTimeOffset> issuedAt;
    ExtensionData extra;

    friend bool operator==(const Credential&, const Credential&) = default;
};
BOOST_DESCRIBE_STRUCT(Credential, (),
                      (apiKeyHash, basicHash, queryParameterHash, oidc, certificate, basicUsername, issuedAt,
                       extra))
DUVRAN_JSON_BOUND_ONCE(Credential)

}  // namespace duvran::contracts
