/*
 * Registers four sibling commands on the root, for users, API keys, identity providers and claim
 * mappings, each with a name and description but no options or subcommands.
 */
#include "cli/commands/UserCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void UserCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                         Shell& /*shell*/) {
    root.Add(Verb::Named("user", "Create and change users."));
    root.Add(Verb::Named("apikey", "Create and revoke API keys."));
    root.Add(Verb::Named("provider", "Create and change identity providers."));
    root.Add(Verb::Named("mapping", "Map identity provider claims to grants."));
}

}  // namespace duvran::cli
