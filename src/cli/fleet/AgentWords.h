// The words about agents that the platform and deployment views print as the agent commands do:
// the refusal of a name several agents share, and a runtime's stop deadline.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "contracts/api/AgentStatus.h"

namespace duvran::cli {

struct AgentWords {
    // Exit 2: "<count> agents are named '<name>': <entries>. Use the agent's ID."
    static CliError SharedName(std::string_view name, std::span<const std::string> entries);
    // How long a runtime is given to stop and where that comes from, as its report words them:
    // "45s", "12.5s (the integration's own)"; "-" when the runtime or its deadline is absent.
    static std::string StopDeadline(const std::optional<contracts::RuntimeStatus>& runtime);
    static std::string StopDeadline(const contracts::RuntimeStatus* runtime);
};

}  // namespace duvran::cli
