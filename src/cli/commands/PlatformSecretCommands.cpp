/*
 * Builds the bare secret command and hands it back unattached, so the caller decides where it
 * hangs.
 */
#include "cli/commands/PlatformSecretCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

std::shared_ptr<cmdline::Command> PlatformSecretCommands::Group(TreeOptions& /*options*/, Shell& /*shell*/) {
    return Verb::Named("secret", "Set, list and delete platform secrets (values are never printed).");
}

}  // namespace duvran::cli
