// The gateway commands.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct GatewayCommands {
    // Adds gateway to the root; and the gateway kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
