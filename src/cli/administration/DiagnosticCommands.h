// The administration commands: audit, platform and settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "cli/kit/Groups.h"
#include "cli/views/LogReads.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DiagnosticCommands {
    // Adds audit, platform (with the given platform secret group under it) and settings to the root, in that
    // order.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                      std::shared_ptr<cmdline::Command> platformSecret, Shell& shell);
    // platform: logs, metrics, health, breakglass and the given secret group, in that order.
    static std::shared_ptr<cmdline::Command> PlatformGroup(TreeOptions& options, Shell& shell,
                                                           std::shared_ptr<cmdline::Command> platformSecret);
    // platform logs <process>: a hub process's lines, for platform administrators.
    static std::shared_ptr<cmdline::Command> Logs(TreeOptions& options, Shell& shell);
    // The lines of one hub process, named by the word as typed.
    static LogSource HubSource(std::string_view word, std::string_view service);
    // platform metrics <part> [id] [--since] [--top].
    static std::shared_ptr<cmdline::Command> Metrics(TreeOptions& options, Shell& shell);
    // platform health [--watch]: needs a server; a key adds the hub's report.
    static std::shared_ptr<cmdline::Command> Health(TreeOptions& options, Shell& shell);
    static constexpr std::int64_t kHealthPauseMilliseconds = 30'000;
};

}  // namespace duvran::cli
