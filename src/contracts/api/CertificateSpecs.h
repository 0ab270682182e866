// The certificates the hub obtains or issues, as the specs of its stored documents: a hostname's
// server certificate (with its private key), a site gateway's certificate (made from the site's
// request, no key), an API's client certificate (with its key), and the claim and fault records
// they hold. The command line only carries them; the hub writes them.
#pragma once

#include "contracts/api/DnsConnection.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// Who holds a piece of certificate work (an order, a registration, a challenge) and since when.
struct CertificateClaim {
    std::optional<std::string> holder;
    DateTimeOffset takenAt;
    std::optional<std::string> order;
    // When the holder last held the claim.
    std::optional<DateTimeOffset> heldAt;
    ExtensionData extra;

    friend bool operator==(const CertificateClaim&, const CertificateClaim&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateClaim, (), (holder, takenAt, order, heldAt, extra))
DUVRAN_JSON_BOUND_ONCE(CertificateClaim)

// A fault of a certificate authority, as a server certificate's spec records it.
struct AuthorityFault {
    std::optional<std::string> authority;
    std::optional<std::string> kind;
    DateTimeOffset at;
    ExtensionData extra;

    friend bool operator==(const AuthorityFault&, const AuthorityFault&) = default;
};
BOOST_DESCRIBE_STRUCT(AuthorityFault, (), (authority, kind, at, extra))
DUVRAN_JSON_BOUND_ONCE(AuthorityFault)

struct ServerCertificateSpec {
    std::optional<std::string> hostname;
    // What the certificate is used for, as a word of the hub's.
    std::optional<std::string> usage;
    std::optional<std::string> state;
    std::optional<std::string> source;
    std::optional<std::string> authority;
    // How control of the hostname is proved.
    std::optional<std::string> challenge;
    std::optional<std::string> chain;
    // The private key in PEM.
    std::optional<Secret> key;
    std::optional<DateTimeOffset> notBefore;
    std::optional<DateTimeOffset> notAfter;
    std::optional<std::string> fingerprint;
    std::optional<std::string> issuer;
    std::optional<DateTimeOffset> renewFrom;
    std::optional<std::vector<DateTimeOffset>> issuedAt;
    std::optional<std::vector<DateTimeOffset>> failedValidations;
    std::optional<std::vector<std::optional<DnsLedgerEntry>>> dnsLedger;
    std::optional<CertificateClaim> claim;
    std::optional<std::string> lastError;
    std::optional<DateTimeOffset> nextAttempt;
    // A count of failures and a time that goes with it, as the hub keeps them.
    std::optional<std::int32_t> failures;
    std::optional<DateTimeOffset> since;
    std::optional<std::string> narrowsTo;
    std::optional<AuthorityFault> fault;
    ExtensionData extra;

    friend bool operator==(const ServerCertificateSpec&, const ServerCertificateSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ServerCertificateSpec, (),
                      (hostname, usage, state, source, authority, challenge, chain, key, notBefore, notAfter,
                       fingerprint, issuer, renewFrom, issuedAt, failedValidations, dnsLedger, claim,
                       lastError, nextAttempt, failures, since, narrowsTo, fault, extra))
DUVRAN_JSON_BOUND_ONCE(ServerCertificateSpec)

// Its members stand in another order than the server spec's; this is the order written.
struct SiteCertificateSpec {
    std::optional<std::string> hostname;
    // The certificate request that came from the site.
    std::optional<std::string> request;
    std::optional<std::string> state;
    std::optional<std::string> source;
    std::optional<std::string> authority;
    std::optional<std::string> chain;
    std::optional<DateTimeOffset> notAfter;
    std::optional<DateTimeOffset> renewFrom;
    std::optional<CertificateClaim> claim;
    std::optional<std::string> lastError;
    std::optional<std::string> gatewayUid;
    std::optional<DateTimeOffset> notBefore;
    std::optional<std::string> fingerprint;
    std::optional<std::vector<DateTimeOffset>> issuedAt;
    std::optional<std::vector<std::optional<DnsLedgerEntry>>> dnsLedger;
    std::optional<DateTimeOffset> nextAttempt;
    std::optional<std::int32_t> failures;
    std::optional<DateTimeOffset> since;
    std::optional<DateTimeOffset> renewalAskedAt;
    ExtensionData extra;

    friend bool operator==(const SiteCertificateSpec&, const SiteCertificateSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteCertificateSpec, (),
                      (hostname, request, state, source, authority, chain, notAfter, renewFrom, claim,
                       lastError, gatewayUid, notBefore, fingerprint, issuedAt, dnsLedger, nextAttempt,
                       failures, since, renewalAskedAt, extra))
DUVRAN_JSON_BOUND_ONCE(SiteCertificateSpec)

// The client certificate an API presents to its upstream.
struct ClientCertificateSpec {
    std::optional<std::string> subject;
    std::optional<std::string> authority;
    std::optional<std::string> chain;
    // The private key in PEM.
    std::optional<Secret> key;
    DateTimeOffset notAfter;
    DateTimeOffset renewFrom;
    ExtensionData extra;

    friend bool operator==(const ClientCertificateSpec&, const ClientCertificateSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(ClientCertificateSpec, (), (subject, authority, chain, key, notAfter, renewFrom, extra))
DUVRAN_JSON_BOUND_ONCE(ClientCertificateSpec)

}  // namespace duvran::contracts
