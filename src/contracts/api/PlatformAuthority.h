// The installation's own certificate authority as the hub stores it (with its private key), the
// certificates it issued and revoked, and the settings an administrator gives it. What callers see
// of it is PlatformAuthorityView.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct PlatformAuthorityIssuedCertificate {
    std::optional<std::string> serial;
    // The enrolment the certificate was issued for.
    std::optional<std::string> enrolment;
    DateTimeOffset notAfter;
    ExtensionData extra;

    friend bool operator==(const PlatformAuthorityIssuedCertificate&,
                           const PlatformAuthorityIssuedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthorityIssuedCertificate, (), (serial, enrolment, notAfter, extra))
DUVRAN_JSON_BOUND_ONCE(PlatformAuthorityIssuedCertificate)

struct PlatformAuthorityRevokedCertificate {
    std::optional<std::string> serial;
    DateTimeOffset revokedAt;
    DateTimeOffset notAfter;
    ExtensionData extra;

    friend bool operator==(const PlatformAuthorityRevokedCertificate&,
                           const PlatformAuthorityRevokedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthorityRevokedCertificate, (), (serial, revokedAt, notAfter, extra))
DUVRAN_JSON_BOUND_ONCE(PlatformAuthorityRevokedCertificate)

// The spec of the stored platform authority document.
struct PlatformAuthoritySpec {
    std::optional<std::string> certificate;
    // The authority's private key in PEM.
    std::optional<Secret> key;
    // The name suffixes it may sign; empty means no name constraints.
    std::optional<std::vector<std::optional<std::string>>> names;
    DateTimeOffset notBefore;
    DateTimeOffset notAfter;
    std::optional<std::vector<std::optional<PlatformAuthorityIssuedCertificate>>> issued;
    std::optional<std::vector<std::optional<PlatformAuthorityRevokedCertificate>>> revoked;
    ExtensionData extra;

    friend bool operator==(const PlatformAuthoritySpec&, const PlatformAuthoritySpec&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthoritySpec, (),
                      (certificate, key, names, notBefore, notAfter, issued, revoked, extra))
DUVRAN_JSON_BOUND_ONCE(PlatformAuthoritySpec)

// The platform authority's share of the installation's certificate settings.
struct PlatformAuthoritySettings {
    // Its name constraints.
    std::optional<std::vector<std::optional<std::string>>> names;
    ExtensionData extra;

    friend bool operator==(const PlatformAuthoritySettings&, const PlatformAuthoritySettings&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformAuthoritySettings, (), (names, extra))
DUVRAN_JSON_BOUND_ONCE(PlatformAuthoritySettings)

}  // namespace duvran::contracts
