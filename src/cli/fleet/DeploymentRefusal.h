// The two deployment refusals the hub words with a code, a secret without a value and no agent to
// run it, turned into messages with whole command lines that fix them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/records/Capability.h"

namespace duvran::cli {

class Session;

struct DeploymentRefusal {
    // None unless a 422 with a code handled here; `verb` is given for writes other than a deploy.
    static std::optional<CliError> Of(const ApiResponse& response, std::string_view environment,
                                      const Target& target, std::optional<std::string_view> version,
                                      const std::optional<Fix>& placementFix,
                                      std::optional<std::string_view> verb);
    // The one fix that would let an agent take the deployment; reads the environment's agents when
    // no agent is draining.
    static std::optional<Fix> PlacementFix(Session& session, const ApiResponse& response,
                                           std::string_view environment, const Target& target);
    static CliError MissingSecrets(const std::vector<std::string>& names, std::string_view environment,
                                   const Target& target, std::optional<std::string_view> version,
                                   std::optional<std::string_view> verb);
    static CliError NoAgent(const std::vector<std::string>& details, std::string_view environment,
                            const Target& target, std::optional<std::string_view> version,
                            const std::optional<Fix>& placementFix);
    static std::optional<Fix> FixingLine(Session& session,
                                         const std::vector<contracts::Capability>& requirements,
                                         std::string_view environment, std::string_view project);
    static std::vector<contracts::Capability> Requirements(const std::vector<std::string>& details);
    static std::vector<contracts::Capability> Lacking(const contracts::AgentSpec& agent,
                                                      const std::vector<contracts::Capability>& requirements);
    static bool Satisfies(const contracts::Capability& capability, const contracts::Capability& requirement);
    static std::string Pairs(const std::vector<contracts::Capability>& capabilities,
                             std::string_view separator);
};

}  // namespace duvran::cli
