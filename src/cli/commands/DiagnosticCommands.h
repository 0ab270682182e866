// The administration commands: audit, platform and settings.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DiagnosticCommands {
    // Adds audit, platform (with the given platform secret group under it) and settings to the root, in that
    // order.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                      std::shared_ptr<cmdline::Command> platformSecret, Shell& shell);
};

}  // namespace duvran::cli
