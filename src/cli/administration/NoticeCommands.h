// The notice commands: set, print and delete the one line every page of the admin UI shows at its
// top, with its level and showing window. Every verb needs a hub that keeps a notice and refuses an
// older one before anything else is read or written.
#pragma once

#include <memory>
#include <string_view>

#include "cli/kit/Groups.h"
#include "contracts/specs/NoticeLevel.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct NoticeCommands {
    // Adds notice (set, get, delete) to the root; and the notice under get and delete.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Shown(TreeOptions& options, Shell& shell,
                                                   cmdline::SymbolText word);
    static std::shared_ptr<cmdline::Command> TakenAway(TreeOptions& options, Shell& shell,
                                                       cmdline::SymbolText word);

    // "info" or "warn" in any ASCII case; anything else reads info and fails.
    static bool TryLevel(std::string_view text, contracts::NoticeLevel& level);
};

}  // namespace duvran::cli
