// The platform secret group, placed under the platform command by the diagnostic commands.
#pragma once

#include <memory>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct PlatformSecretCommands {
    // The secret group of platform secrets, not yet placed.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli
