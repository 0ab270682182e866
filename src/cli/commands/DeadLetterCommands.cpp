/*
 * Adds a deadletters command to the root, with a help text on reading, resending and discarding
 * events.
 */
#include "cli/commands/DeadLetterCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void DeadLetterCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, Shell& /*shell*/) {
    root.Add(Verb::Named("deadletters", "Read, resend and discard the events integrations couldn't handle."));
}

}  // namespace duvran::cli
