/*
 * Registers a bare search command on the root, with a name and description and no arguments.
 */
#include "cli/commands/SearchCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void SearchCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(Verb::Named("search", "Find projects, integrations, APIs and other things by name."));
}

}  // namespace duvran::cli
