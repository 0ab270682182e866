// The problem list.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;

struct ProblemCommands {
    // Adds problems to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root);
};

}  // namespace duvran::cli
