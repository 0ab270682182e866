/*
 * Adds a notice command to the root, for the message shown at the top of the admin UI's pages.
 */
#include "cli/commands/NoticeCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void NoticeCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                           Shell& /*shell*/) {
    root.Add(
        Verb::Named("notice", "Set, read and delete the notice at the top of every page of the admin UI."));
}

}  // namespace duvran::cli
