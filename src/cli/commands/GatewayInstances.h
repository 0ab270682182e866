// Who applies a gateway change: the connected site agents that serve a site gateway. Called after a
// gateway write and by the apply pipeline after an apply that changed the gateways of environments.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace duvran::cli {

class Session;

struct GatewayInstances {
    // The sentence for a gateway served by "site". The hub's own instances, which serve every other
    // gateway, are told by the gateway commands.
    static void WriteServed(Session& session, std::string_view gateway, std::string_view servedBy);
    // For each environment in order, the sentence of each of its site gateways. An environment whose
    // gateways can't be read prints nothing and the next one follows; nothing here fails the command.
    static void WriteSiteServed(Session& session, std::span<const std::string> environments);
};

}  // namespace duvran::cli
