/*
 * Registers a bare rename command, with no arguments or options, on the root.
 */
#include "cli/commands/RenameCommands.h"

#include "cli/commands/Verb.h"

namespace duvran::cli {

void RenameCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(Verb::Named("rename", "Rename a record."));
}

}  // namespace duvran::cli
