// The search across kinds.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;

struct SearchCommands {
    // Adds search to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root);
};

}  // namespace duvran::cli
