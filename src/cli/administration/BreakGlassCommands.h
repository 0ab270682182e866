// platform breakglass: the emergency sign-in window an operator opened on a hub host, if any.
#pragma once

#include <memory>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct BreakGlassCommands {
    static std::shared_ptr<cmdline::Command> Status(TreeOptions& options, Shell& shell);
};

}  // namespace duvran::cli
