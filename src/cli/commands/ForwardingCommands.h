// The telemetry forwarding commands.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct ForwardingCommands {
    // Adds forwarding to the root; and the forwarding document under get and delete.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
