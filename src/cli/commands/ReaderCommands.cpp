/*
 * Registers a bare reader command on the root; the options, groups and shell aren't used for it.
 */
#include "cli/commands/ReaderCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void ReaderCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                           Shell& /*shell*/) {
    root.Add(Verb::Named("reader", "Move where a deployed integration reads its events from."));
}

}  // namespace duvran::cli
