// The version command.
#pragma once

#include <memory>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct VersionCommands {
    // The version command, not yet on the root.
    static std::shared_ptr<cmdline::Command> Version(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli
