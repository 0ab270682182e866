// The rules of a gateway, or those an API deployment sets for one gateway, in the words and tables
// users read: who can reach it, its rate limits, what a deployment narrows, and the client
// certificate authorities it accepts. Works on the JSON of hub replies as read, and never contacts
// the hub. Not the contracts record of the same short name
// (contracts::GatewayRules).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::cli {

class Shell;

struct GatewayRules {
    // "<permitLimit>/<window>" ("600/1m"): the calls a whole JSON number, the window written as every
    // rate limit is when it reads as a duration, else as stored ("7/bogus"); none without calls (a
    // JSON text holds none) or without a window.
    static std::optional<std::string> Limit(const json::Value* limit);
    // "none" without hostnames; "internet" when the internet is among its networks and its entrance
    // is open (served by a site, or a hub entrance "public"); else "private".
    static std::string Reachable(const json::Value& spec);
    // The caller limit's sentence ("No caller limit." without one), then the subscription limit's
    // when there is one.
    static std::string LimitsSentence(const json::Value* spec);
    // "callers in 10.0.0.0/8; client certificate required from partner; caller limit 60/1m": what
    // the rules narrow, each part only when it applies; empty when none does.
    static std::string Narrowing(const json::Value& rules);
    // After a detail block: the table of each authority's certificates and, when any is revoked,
    // the table of revoked fingerprints, on standard output with their headers whatever the run's
    // switches say. Nothing without authorities.
    static void WriteAuthorities(Shell& shell, const json::Value* clientCertificate);
    // Subject, fingerprint and expiry day of the first certificate of the PEM text;
    // "unreadable" and two empty cells when it holds none that reads.
    static std::array<std::string, 3> Described(std::string_view pem);
};

}  // namespace duvran::cli
