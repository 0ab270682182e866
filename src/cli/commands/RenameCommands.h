// The rename verb.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct TreeOptions;

struct RenameCommands {
    // Adds rename to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root);
};

}  // namespace duvran::cli
