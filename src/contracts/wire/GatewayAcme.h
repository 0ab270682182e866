// What serves a gateway instance that orders its certificates itself, at an ACME authority only
// sites reach: the platform's account there, the DNS challenges of its orders, and the challenge
// value with which an order's hostname is proven.
#pragma once

#include "contracts/api/CertificateSpecs.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From an instance to the hub: the platform's account at one authority.
struct GatewayAcmeAccountRequest {
    std::optional<std::string> authority;
    // Where accounts are registered at the authority, and the account's URL there when known.
    std::optional<std::string> newAccountUrl;
    std::optional<std::string> accountUrl;

    friend bool operator==(const GatewayAcmeAccountRequest&, const GatewayAcmeAccountRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayAcmeAccountRequest, (), (authority, newAccountUrl, accountUrl))
DUVRAN_JSON_BOUND_ONCE(GatewayAcmeAccountRequest)

struct GatewayAcmeAccountReply {
    std::optional<std::string> authority;
    // The account's private key, whole, however long; the instance signs its requests with it.
    std::optional<Secret> key;
    std::optional<std::string> url;
    // Whether the asking instance is to register the account at the authority.
    bool registers = false;
    // The external account binding to send with that registration.
    std::optional<std::string> binding;
    std::optional<std::string> sentence;

    friend bool operator==(const GatewayAcmeAccountReply&, const GatewayAcmeAccountReply&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayAcmeAccountReply, (), (authority, key, url, registers, binding, sentence))
DUVRAN_JSON_BOUND_ONCE(GatewayAcmeAccountReply)

struct GatewayDnsChallengeRequest {
    std::optional<std::string> hostname;
    std::optional<std::string> value;

    friend bool operator==(const GatewayDnsChallengeRequest&, const GatewayDnsChallengeRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayDnsChallengeRequest, (), (hostname, value))
DUVRAN_JSON_BOUND_ONCE(GatewayDnsChallengeRequest)

// The flag comes before the sentence, in JSON too.
struct GatewayDnsChallengeReply {
    bool seen = false;
    std::optional<std::string> sentence;

    friend bool operator==(const GatewayDnsChallengeReply&, const GatewayDnsChallengeReply&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayDnsChallengeReply, (), (seen, sentence))
DUVRAN_JSON_BOUND_ONCE(GatewayDnsChallengeReply)

// The challenge of one hostname's order: a value on its own, which no other message carries.
struct AcmeChallenge {
    std::optional<std::string> hostname;
    // A certificate for answering the challenge, and its private key, whole, however long.
    std::optional<std::string> certificate;
    std::optional<Secret> key;
    std::optional<std::string> token;
    // Who holds the order the challenge belongs to. Its unknown members stay in its own extension
    // data on a lenient read.
    std::optional<CertificateClaim> claim;

    friend bool operator==(const AcmeChallenge&, const AcmeChallenge&) = default;
};
BOOST_DESCRIBE_STRUCT(AcmeChallenge, (), (hostname, certificate, key, token, claim))
DUVRAN_JSON_BOUND_ONCE(AcmeChallenge)

}  // namespace duvran::contracts::wire
