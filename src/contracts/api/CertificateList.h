// The hub's list of every certificate of the installation, with its DNS connections and
// authorities; one certificate of it (also the answer to a client certificate's renewal); the
// certificate state of one hostname; and what removing a DNS connection would leave behind.
// Replies only: members they do not know are skipped.
#pragma once

#include "contracts/api/CertificateAuthorities.h"
#include "contracts/api/DnsConnection.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct ManagedCertificate {
    // A hostname or hub address; project/api for an API's client certificate, which its
    // environment tells apart from the others of that name.
    std::optional<std::string> name;
    std::optional<std::string> kind;
    // What uses the certificate, told for people.
    std::optional<std::string> usedBy;
    std::optional<std::string> source;
    // The source told for people: what the commands show.
    std::optional<std::string> sourceLabel;
    std::optional<std::string> state;
    // The hub's explanation of the state; may hold several lines.
    std::optional<std::string> sentence;
    std::optional<DateTimeOffset> expires;
    std::optional<DateTimeOffset> renews;
    std::optional<std::string> environment;
    // Absent for a hub address.
    std::optional<std::string> gateway;
    std::optional<std::string> site;
    std::optional<std::string> project;
    std::optional<std::string> api;
    // How control of the name was proved.
    std::optional<std::string> proof;
    std::optional<std::string> fingerprint;
    // Failed checks of the name in the last hour, and certificates issued in the last 7 days.
    std::optional<std::int32_t> failedValidations;
    std::optional<std::int32_t> issuedThisWeek;
    std::optional<std::string> lastError;
    std::optional<DateTimeOffset> nextAttempt;

    friend bool operator==(const ManagedCertificate&, const ManagedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(ManagedCertificate, (),
                      (name, kind, usedBy, source, sourceLabel, state, sentence, expires, renews, environment,
                       gateway, site, project, api, proof, fingerprint, failedValidations, issuedThisWeek,
                       lastError, nextAttempt))
DUVRAN_JSON_BOUND_ONCE(ManagedCertificate)

// A gateway hostname's or hub address's certificate state, and the answer to its renewal.
struct HostnameCertificateState {
    std::optional<std::string> hostname;
    std::optional<std::string> state;
    std::optional<std::string> sentence;
    std::optional<std::string> source;
    std::optional<std::string> sourceLabel;
    std::optional<DateTimeOffset> expires;

    friend bool operator==(const HostnameCertificateState&, const HostnameCertificateState&) = default;
};
BOOST_DESCRIBE_STRUCT(HostnameCertificateState, (), (hostname, state, sentence, source, sourceLabel, expires))
DUVRAN_JSON_BOUND_ONCE(HostnameCertificateState)

// A certificate whose names were proved through a DNS connection. Its two times stand in the other
// order than a managed certificate's.
struct AffectedCertificate {
    std::optional<std::string> name;
    std::optional<std::string> kind;
    std::optional<std::string> usedBy;
    std::optional<std::string> gateway;
    std::optional<std::string> site;
    std::optional<std::string> source;
    std::optional<std::string> sourceLabel;
    // What removing the connection means for this certificate.
    std::optional<std::string> sentence;
    std::optional<DateTimeOffset> renews;
    std::optional<DateTimeOffset> expires;

    friend bool operator==(const AffectedCertificate&, const AffectedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(AffectedCertificate, (),
                      (name, kind, usedBy, gateway, site, source, sourceLabel, sentence, renews, expires))
DUVRAN_JSON_BOUND_ONCE(AffectedCertificate)

// The reply to a dry-run removal of a DNS connection.
struct DnsConnectionRemovePlan {
    std::optional<std::string> connection;
    // The name of the connection's platform secret, which stays after the removal.
    std::optional<std::string> credential;
    std::optional<std::vector<std::optional<AffectedCertificate>>> names;

    friend bool operator==(const DnsConnectionRemovePlan&, const DnsConnectionRemovePlan&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsConnectionRemovePlan, (), (connection, credential, names))
DUVRAN_JSON_BOUND_ONCE(DnsConnectionRemovePlan)

struct CertificateList {
    // Every certificate the caller may read.
    std::optional<std::vector<std::optional<ManagedCertificate>>> certificates;
    std::optional<std::vector<std::optional<DnsConnection>>> dns;
    std::optional<std::vector<std::optional<CustomerAuthorityView>>> authorities;
    std::optional<PlatformAuthorityView> platformAuthority;

    friend bool operator==(const CertificateList&, const CertificateList&) = default;
};
BOOST_DESCRIBE_STRUCT(CertificateList, (), (certificates, dns, authorities, platformAuthority))
DUVRAN_JSON_BOUND_ONCE(CertificateList)

}  // namespace duvran::contracts
