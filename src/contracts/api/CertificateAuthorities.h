// The ACME authorities the platform orders certificates from: the account the hub holds at one
// (with its account key), the customer authorities an administrator adds to the installation, the
// body that adds or changes one, and the view of one in the certificate list.
#pragma once

#include "contracts/api/CertificateSpecs.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The spec of the hub's stored document of kind "acme-account".
struct AcmeAccountSpec {
    std::optional<std::string> authority;
    // The account key, in the hub's form.
    std::optional<Secret> key;
    // The authority's ACME directory URL.
    std::optional<std::string> directory;
    // The account's URI at the authority; absent until the account exists.
    std::optional<std::string> url;
    std::optional<std::string> caaIdentity;
    std::optional<CertificateClaim> registrationClaim;
    ExtensionData extra;

    friend bool operator==(const AcmeAccountSpec&, const AcmeAccountSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(AcmeAccountSpec, (),
                      (authority, key, directory, url, caaIdentity, registrationClaim, extra))
DUVRAN_JSON_BOUND_ONCE(AcmeAccountSpec)

// The external account binding an authority asks for before it opens an account.
struct ExternalAccountBinding {
    std::optional<std::string> keyId;
    // The name of the platform secret that holds the binding's key: no key material, so a plain text.
    std::optional<std::string> key;
    ExtensionData extra;

    friend bool operator==(const ExternalAccountBinding&, const ExternalAccountBinding&) = default;
};
BOOST_DESCRIBE_STRUCT(ExternalAccountBinding, (), (keyId, key, extra))
DUVRAN_JSON_BOUND_ONCE(ExternalAccountBinding)

// A customer authority as the installation stores it, and the reply of its route.
struct CustomerAuthority {
    // The key in the authority route.
    std::optional<std::string> name;
    // The authority's ACME directory URL.
    std::optional<std::string> acme;
    std::optional<ExternalAccountBinding> externalAccount;
    // CA certificates to trust when reaching the authority, one PEM certificate each.
    std::optional<std::vector<std::optional<std::string>>> trust;
    // The name suffixes the authority signs for.
    std::optional<std::vector<std::optional<std::string>>> names;
    // "backend" (the hub reaches it) or "site" (only the sites do).
    std::optional<std::string> orders;
    // Whether it may sign the client certificates gateways present to upstreams.
    bool clientCertificates = false;
    ExtensionData extra;

    friend bool operator==(const CustomerAuthority&, const CustomerAuthority&) = default;
};
BOOST_DESCRIBE_STRUCT(CustomerAuthority, (),
                      (name, acme, externalAccount, trust, names, orders, clientCertificates, extra))
DUVRAN_JSON_BOUND_ONCE(CustomerAuthority)

// The body that adds or changes a customer authority; its name travels in the route.
struct CustomerAuthorityRequest {
    std::optional<std::string> acme;
    std::optional<std::vector<std::optional<std::string>>> names;
    std::optional<ExternalAccountBinding> externalAccount;
    std::optional<std::vector<std::optional<std::string>>> trust;
    std::optional<std::string> orders;
    bool clientCertificates = false;

    friend bool operator==(const CustomerAuthorityRequest&, const CustomerAuthorityRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(CustomerAuthorityRequest, (),
                      (acme, names, externalAccount, trust, orders, clientCertificates))
DUVRAN_JSON_BOUND_ONCE(CustomerAuthorityRequest)

// A customer authority as the certificate list shows it: the binding's key id, no secret name.
struct CustomerAuthorityView {
    std::optional<std::string> name;
    std::optional<std::string> acme;
    std::optional<std::vector<std::optional<std::string>>> names;
    std::optional<std::vector<std::optional<std::string>>> trust;
    std::optional<std::string> orders;
    bool clientCertificates = false;
    std::optional<std::string> bindingKeyId;
    std::optional<DateTimeOffset> lastOrder;
    // A word for the authority's current fault, and the fault in words.
    std::optional<std::string> fault;
    std::optional<std::string> faultDetail;

    friend bool operator==(const CustomerAuthorityView&, const CustomerAuthorityView&) = default;
};
BOOST_DESCRIBE_STRUCT(CustomerAuthorityView, (),
                      (name, acme, names, trust, orders, clientCertificates, bindingKeyId, lastOrder, fault,
                       faultDetail))
DUVRAN_JSON_BOUND_ONCE(CustomerAuthorityView)

}  // namespace duvran::contracts
