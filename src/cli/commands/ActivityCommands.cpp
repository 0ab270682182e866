/*
 * Puts the activity verb and its help text directly under the root command.
 */
#include "cli/commands/ActivityCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void ActivityCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(Verb::Named("activity", "List recent changes to projects, newest first."));
}

}  // namespace duvran::cli
