// The dead-letter commands.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DeadLetterCommands {
    // Adds deadletters to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli
