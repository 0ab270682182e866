// The access commands: users, API keys, identity providers and claim mappings.
#pragma once

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct UserCommands {
    // Adds user, apikey, provider and mapping to the root; and their kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
