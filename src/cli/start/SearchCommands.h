// The search across kinds.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct SearchCommands {
    // Adds search to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli
