// How a gateway instance obtains the certificates it serves on its hostnames and presents to the
// upstreams of APIs: orders with their replies, the authority that only sites reach, the served
// certificate with its key, and the hostname entries a route table carries. Requests, chains and
// keys travel as text; nothing here reads them.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From an instance to the hub.
struct GatewayCertificateOrderRequest {
    std::optional<std::string> hostname;
    // The certificate request for the hostname.
    std::optional<std::string> request;
    std::optional<std::string> chain;

    friend bool operator==(const GatewayCertificateOrderRequest&,
                           const GatewayCertificateOrderRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayCertificateOrderRequest, (), (hostname, request, chain))
DUVRAN_JSON_BOUND_ONCE(GatewayCertificateOrderRequest)

// A certificate authority that only the sites reach, so that they order from it themselves.
struct SiteAuthority {
    std::optional<std::string> name;
    // The URL of its ACME directory.
    std::optional<std::string> directory;
    // The CA certificates to trust when reaching it.
    TextList trust;
    std::optional<std::string> contact;

    friend bool operator==(const SiteAuthority&, const SiteAuthority&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteAuthority, (), (name, directory, trust, contact))
DUVRAN_JSON_BOUND_ONCE(SiteAuthority)

struct GatewayCertificateOrderReply {
    std::optional<std::string> hostname;
    // Text, not an enumeration: the messages name no states.
    std::optional<std::string> state;
    std::optional<std::string> sentence;
    std::optional<std::string> chain;
    std::optional<DateTimeOffset> renewFrom;
    std::optional<DateTimeOffset> nextAttempt;
    // Set when the instance orders the hostname's certificate itself, at this authority.
    std::optional<SiteAuthority> orderAt;

    friend bool operator==(const GatewayCertificateOrderReply&,
                           const GatewayCertificateOrderReply&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayCertificateOrderReply, (),
                      (hostname, state, sentence, chain, renewFrom, nextAttempt, orderAt))
DUVRAN_JSON_BOUND_ONCE(GatewayCertificateOrderReply)

// Orders the client certificate an instance presents to the upstreams of one API. No reply record
// answers it.
struct GatewayClientCertificateOrderRequest {
    std::optional<std::string> gatewayUid;
    std::optional<std::string> projectUid;
    std::optional<std::string> apiUid;
    std::optional<std::string> request;

    friend bool operator==(const GatewayClientCertificateOrderRequest&,
                           const GatewayClientCertificateOrderRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayClientCertificateOrderRequest, (), (gatewayUid, projectUid, apiUid, request))
DUVRAN_JSON_BOUND_ONCE(GatewayClientCertificateOrderRequest)

struct GatewayCertificateGetRequest {
    std::optional<std::string> hostname;

    friend bool operator==(const GatewayCertificateGetRequest&,
                           const GatewayCertificateGetRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayCertificateGetRequest, (), (hostname))
DUVRAN_JSON_BOUND_ONCE(GatewayCertificateGetRequest)

// The hub's answer to a GatewayCertificateGetRequest. All three must appear.
struct ServedCertificate {
    std::optional<std::string> hostname;
    std::optional<std::string> chain;
    // The chain's private key, whole, however long.
    std::optional<Secret> key;

    friend bool operator==(const ServedCertificate&, const ServedCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(ServedCertificate, (), (hostname, chain, key))
DUVRAN_JSON_BOUND_ONCE(ServedCertificate)

// One hostname of a gateway's route table.
struct HostnameCertificate {
    std::optional<std::string> hostname;
    // Of the certificate to serve; absent while there is none.
    std::optional<std::string> fingerprint;
    bool asksClientCertificate = false;
    std::optional<DateTimeOffset> renewalAskedAt;

    friend bool operator==(const HostnameCertificate&, const HostnameCertificate&) = default;
};
BOOST_DESCRIBE_STRUCT(HostnameCertificate, (), (hostname, fingerprint, asksClientCertificate, renewalAskedAt))
DUVRAN_JSON_BOUND_ONCE(HostnameCertificate)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::ServedCertificate> {
    static constexpr std::string_view mustAppear[] = {"hostname", "chain", "key"};
};

}  // namespace duvran::contracts
