// The rename verb.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct RenameCommands {
    // Adds rename to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli
