// The develop and deploy-and-run command words.
#pragma once

#include "cli/kit/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DeliveryCommands {
    // Adds init to versions to the root, their kinds under the generic verbs, and version subcommands under
    // the given version command.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                      cmdline::Command& version, Shell& shell);
};

}  // namespace duvran::cli
