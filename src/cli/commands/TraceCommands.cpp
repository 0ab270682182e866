/*
 * Registers two separate commands on the root, first traces for the list and then trace for a
 * single one.
 */
#include "cli/commands/TraceCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void TraceCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(
        Verb::Named("traces", "List the traces of an integration, an API or an environment, newest first."));
    root.Add(Verb::Named("trace", "Print one trace as its steps."));
}

}  // namespace duvran::cli
