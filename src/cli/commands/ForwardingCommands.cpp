/*
 * Adds the forwarding command to the root; its help text sends the user to the platform secret
 * command for setting the forwarder's secrets.
 */
#include "cli/commands/ForwardingCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void ForwardingCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                               Shell& /*shell*/) {
    root.Add(Verb::Named(
        "forwarding",
        "Read and delete the telemetry forwarding document, and show what the forwarder runs. Set its "
        "secrets with 'duvran platform secret set <name>'."));
}

}  // namespace duvran::cli
