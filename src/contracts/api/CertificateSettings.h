// How the installation gets certificates for the hub's own addresses, as the member `certificates`
// of the installation settings in its stored and its write shape, with the records they and the
// gateways hold: certificates uploaded under a name with their private keys, the upload body, and
// the authorities whose client certificates a gateway accepts.
#pragma once

#include "contracts/api/CertificateAuthorities.h"
#include "contracts/api/DnsConnection.h"
#include "contracts/api/PlatformAuthority.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct UploadedCertificate {
    std::optional<std::string> name;
    std::optional<std::string> chain;
    // The private key in PEM. The hub never sends a stored key back; an entry sent without one keeps
    // the stored key of the certificate of the same name and chain.
    std::optional<Secret> key;
    ExtensionData extra;

    friend bool operator==(const UploadedCertificate&, const UploadedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(UploadedCertificate, (), (name, chain, key, extra))
DUVRAN_JSON_BOUND_ONCE(UploadedCertificate)

// The body that uploads one hub certificate under the name given in the route.
struct CertificateUpload {
    std::optional<std::string> chain;
    std::optional<Secret> key;

    friend bool operator==(const CertificateUpload&, const CertificateUpload&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateUpload, (), (chain, key))
DUVRAN_JSON_BOUND_ONCE(CertificateUpload)

// An authority whose client certificates a gateway accepts.
struct ClientCertificateAuthority {
    std::optional<std::string> name;
    // Its CA certificates, one PEM certificate each.
    std::optional<std::vector<std::optional<std::string>>> certificates;
    // The SHA-256 fingerprints of its client certificates that the gateway refuses.
    std::optional<std::vector<std::optional<std::string>>> revoked;
    ExtensionData extra;

    friend bool operator==(const ClientCertificateAuthority&, const ClientCertificateAuthority&) = default;
};
BOOST_DESCRIBE_STRUCT(ClientCertificateAuthority, (), (name, certificates, revoked, extra))
DUVRAN_JSON_BOUND_ONCE(ClientCertificateAuthority)

struct CertificateSettings {
    // True: the hub's addresses get certificates from the installation's public authority; false:
    // only uploaded certificates are used.
    bool automatic = false;
    std::optional<std::string> authority;
    std::optional<std::string> contact;
    // Absent or empty means the host of the installation's public base URL.
    std::optional<std::vector<std::optional<std::string>>> publicAddresses;
    std::optional<std::vector<std::optional<UploadedCertificate>>> hubCertificates;
    std::optional<std::vector<std::optional<DnsConnection>>> dns;
    std::optional<std::vector<std::optional<CustomerAuthority>>> authorities;
    std::optional<PlatformAuthoritySettings> platformAuthority;
    std::optional<std::string> hubNames;
    ExtensionData extra;

    friend bool operator==(const CertificateSettings&, const CertificateSettings&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateSettings, (),
                      (automatic, authority, contact, publicAddresses, hubCertificates, dns, authorities,
                       platformAuthority, hubNames, extra))
DUVRAN_JSON_BOUND_ONCE(CertificateSettings)

// The same members in the settings write body, a DNS connection in its write shape.
struct CertificateSettingsWrite {
    bool automatic = false;
    std::optional<std::string> authority;
    std::optional<std::string> contact;
    std::optional<std::vector<std::optional<std::string>>> publicAddresses;
    std::optional<std::vector<std::optional<UploadedCertificate>>> hubCertificates;
    std::optional<std::vector<std::optional<DnsConnectionWrite>>> dns;
    std::optional<std::vector<std::optional<CustomerAuthority>>> authorities;
    std::optional<PlatformAuthoritySettings> platformAuthority;
    std::optional<std::string> hubNames;

    friend bool operator==(const CertificateSettingsWrite&, const CertificateSettingsWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateSettingsWrite, (),
                      (automatic, authority, contact, publicAddresses, hubCertificates, dns, authorities,
                       platformAuthority, hubNames))
DUVRAN_JSON_BOUND_ONCE(CertificateSettingsWrite)

}  // namespace duvran::contracts
