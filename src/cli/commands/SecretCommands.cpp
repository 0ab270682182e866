/*
 * Registers variable and secret on the root; each description ends with a line of its own giving
 * the command that deletes one.
 */
#include "cli/commands/SecretCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void SecretCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                           Shell& /*shell*/) {
    root.Add(Verb::Named("variable", "Set variables. To delete one, run:\nduvran delete variable"));
    root.Add(Verb::Named("secret", "Set and reveal secrets. To delete one, run:\nduvran delete secret"));
}

}  // namespace duvran::cli
