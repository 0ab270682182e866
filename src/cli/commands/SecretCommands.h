// The variable and secret commands.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct SecretCommands {
    // Adds variable and secret to the root; and their kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
