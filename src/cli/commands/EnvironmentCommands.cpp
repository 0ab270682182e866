/*
 * Adds the env command to the root, with three longer names that a user may type instead.
 */
#include "cli/commands/EnvironmentCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void EnvironmentCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                                Shell& /*shell*/) {
    root.Add(Verb::Named("env", "Create and change environments.", {"environment", "envs", "environments"}));
}

}  // namespace duvran::cli
