// The platform authority commands, under the root's platform command.
#pragma once

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct PlatformAuthorityCommands {
    // Adds authority under the root's platform command, which must exist exactly once (std::logic_error
    // otherwise).
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);
};

}  // namespace duvran::cli
