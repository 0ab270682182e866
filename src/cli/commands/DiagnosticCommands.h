// The administration commands: audit, platform and settings.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/commands/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DiagnosticCommands {
    // Adds audit, platform (with the given platform secret group under it) and settings to the root, in that
    // order.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                      std::shared_ptr<cmdline::Command> platformSecret, Shell& shell);
    // platform health [--watch]: needs a server; a key adds the hub's report.
    static std::shared_ptr<cmdline::Command> Health(TreeOptions& options, Shell& shell);
    static constexpr std::int64_t kHealthPauseMilliseconds = 30'000;
};

}  // namespace duvran::cli
