/*
 * Adds a gateway command to the root, with a help text on creating and changing gateways.
 */
#include "cli/commands/GatewayCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void GatewayCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                            Shell& /*shell*/) {
    root.Add(Verb::Named("gateway", "Create and change gateways."));
}

}  // namespace duvran::cli
