// What the hub serves at each of its addresses: the certificate state of one address with what each
// node served for it (in the installation settings' status), and the stored spec of the served
// certificate of each of the hub's names.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// What one node served for an address when it was last checked.
struct HubAddressNode {
    std::optional<std::string> node;
    // The SHA-256 fingerprint of what it served; absent when no handshake with it succeeded.
    std::optional<std::string> fingerprint;
    std::optional<DateTimeOffset> notAfter;
    // Whether it serves the address's current certificate, and whether that is a temporary one.
    bool current = false;
    bool placeholder = false;
    DateTimeOffset checkedAt;

    friend bool operator==(const HubAddressNode&, const HubAddressNode&) = default;
};
BOOST_DESCRIBE_STRUCT(HubAddressNode, (), (node, fingerprint, notAfter, current, placeholder, checkedAt))
DUVRAN_JSON_BOUND_ONCE(HubAddressNode)

struct HubAddressStatus {
    std::optional<std::string> name;
    // The address's role, as a word of the hub's.
    std::optional<std::string> role;
    std::optional<std::string> source;
    std::optional<std::string> sourceLabel;
    std::optional<std::string> state;
    std::optional<std::string> sentence;
    std::optional<DateTimeOffset> expires;
    std::optional<DateTimeOffset> renewFrom;
    std::optional<std::vector<std::optional<HubAddressNode>>> nodes;

    friend bool operator==(const HubAddressStatus&, const HubAddressStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(HubAddressStatus, (),
                      (name, role, source, sourceLabel, state, sentence, expires, renewFrom, nodes))
DUVRAN_JSON_BOUND_ONCE(HubAddressStatus)

// One of the hub's names with the certificate served for it.
struct HubNameCertificate {
    std::optional<std::string> name;
    // Absent when no certificate was seen.
    std::optional<std::string> fingerprint;
    std::optional<DateTimeOffset> notAfter;
    bool current = false;
    bool placeholder = false;
    std::optional<DateTimeOffset> notCurrentSince;
    // Why the name's certificate was refused, as the hub tells it.
    std::optional<std::string> refused;
    ExtensionData extra;

    friend bool operator==(const HubNameCertificate&, const HubNameCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(HubNameCertificate, (),
                      (name, fingerprint, notAfter, current, placeholder, notCurrentSince, refused, extra))
DUVRAN_JSON_BOUND_ONCE(HubNameCertificate)

// The spec of the stored document of kind "hub-certificate".
struct HubCertificateSpec {
    std::optional<std::vector<std::optional<HubNameCertificate>>> names;
    DateTimeOffset checkedAt;
    ExtensionData extra;

    friend bool operator==(const HubCertificateSpec&, const HubCertificateSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(HubCertificateSpec, (), (names, checkedAt, extra))
DUVRAN_JSON_BOUND_ONCE(HubCertificateSpec)

}  // namespace duvran::contracts
