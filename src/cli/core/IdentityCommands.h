// The completion command: prints the tab-completion script of one shell for the whole tree.
#pragma once

#include <memory>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;

struct IdentityCommands {
    // completion {shell}: needs no context and no hub.
    static std::shared_ptr<cmdline::Command> Completion(Shell& shell);
};

}  // namespace duvran::cli
