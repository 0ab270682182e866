// The agent commands.
#pragma once

#include <optional>
#include <string>

#include "cli/commands/Groups.h"
#include "contracts/api/AgentStatus.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct AgentCommands {
    // Adds agent to the root; and the agent kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // How long a runtime is given to stop and where that comes from, as its report words them:
    // "45s", "12.5s (the integration's own)"; "-" when the runtime or its deadline is absent.
    static std::string StopDeadline(const std::optional<contracts::RuntimeStatus>& runtime);
    static std::string StopDeadline(const contracts::RuntimeStatus* runtime);
};

}  // namespace duvran::cli
