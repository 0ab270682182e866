// The API and subscription commands.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct ApiCommands {
    // Adds api and subscription to the root; and the API kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
