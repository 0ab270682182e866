// The session commands' entry into the command tree.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct LoginCommands {
    // Adds login, logout, context, whoami and completion to the root, in that order.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli
