// Where a gateway listens: the origins (scheme and port) of its entrances, at the hub's own API
// gateway (the installation's named entrances) or at the sites that run it (their agents'
// entrances). The served-at addresses of an API deployment are its gateways' hostnames at these
// origins.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/api/AgentSpec.h"
#include "contracts/api/ApimInstances.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

// A scheme and a port as an entrance gives them; no port when it can't be told.
struct RawOrigin {
    std::string Scheme;
    std::optional<int> Port;

    friend bool operator==(const RawOrigin&, const RawOrigin&) = default;
};

// A scheme and ":<port>", or no suffix for an unknown or default port.
struct Origin {
    std::string Scheme;
    std::string PortSuffix;

    friend bool operator==(const Origin&, const Origin&) = default;
};

// One address at which a gateway serves an API version; ServedBy is "hub" or the gateway's
// "servedBy" text, terminal-safe.
struct ServedAt {
    std::string Url;
    std::string Gateway;
    std::string ServedBy;

    friend bool operator==(const ServedAt&, const ServedAt&) = default;
};

class GatewayEntrances {
  public:
    // The installation's named entrances; none when they weren't read (or couldn't be).
    std::optional<std::vector<std::optional<contracts::ApimEntrance>>> Hub;
    // The agents' specs; none when they weren't read (or couldn't be).
    std::optional<std::vector<contracts::AgentSpec>> Agents;

    // Reads the settings only when a hub-served gateway names an entrance other than "public", and
    // the agents only when a gateway is site-served: at most once each. A failed read leaves that
    // part unread.
    static GatewayEntrances Read(Session& call, std::span<const json::Value* const> gateways);

    // The distinct origins of the gateway's entrances, in first-seen order; https without a port when
    // no entrance tells.
    std::vector<Origin> OriginsOf(std::string_view gateway, const json::Value& spec) const;
    std::vector<RawOrigin> AtHub(std::string_view entrance) const;
    std::vector<RawOrigin> AtSites(std::string_view gateway, std::string_view entrance) const;

    // The spec's entrance names, else "site" for a site gateway and "public" for a hub one.
    static std::vector<std::string> Named(const json::Value& spec);
    static bool IsSite(const json::Value& spec);
    static int DefaultPort(std::string_view scheme);
    // The port of "host:port", "[v6]:port" or a bare port: the decimal digits after the last ':'
    // (the whole text without one), only when they make a port of 1 to 65535.
    static std::optional<int> PortOf(std::string_view address);
};

}  // namespace duvran::cli
