/*
 * Registers a bare problems command, with a name and description only, on the root.
 */
#include "cli/commands/ProblemCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void ProblemCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(Verb::Named("problems", "List problems."));
}

}  // namespace duvran::cli
