/*
 * Builds a bare version command and returns it unattached, for the caller to place.
 */
#include "cli/commands/VersionCommands.h"

#include "cli/commands/Verb.h"

namespace duvran::cli {

std::shared_ptr<cmdline::Command> VersionCommands::Version(TreeOptions& /*options*/, Shell& /*shell*/) {
    return Verb::Named("version", "Print the CLI and server versions.");
}

}  // namespace duvran::cli
