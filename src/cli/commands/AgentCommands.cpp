/*
 * Hangs an agent command, built by Verb::Named with its help text, on the command root.
 */
#include "cli/commands/AgentCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void AgentCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                          Shell& /*shell*/) {
    root.Add(Verb::Named("agent", "Manage agents."));
}

}  // namespace duvran::cli
