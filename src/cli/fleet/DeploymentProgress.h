// Following a deployment after a write until its agents run it, and the short texts of its counts
// that the deployment lists and the integration status show. The waits and the elapsed time come
// from the session's wait clock, so a test follows a deployment instantly and exactly.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"
#include "contracts/api/Document.h"
#include "contracts/api/FleetDeployment.h"
#include "contracts/specs/DeploymentSpec.h"

namespace duvran::cli {

class Session;

struct DeploymentProgress {
    static constexpr std::int64_t kIntervalMilliseconds = 1000;
    static constexpr std::array<std::string_view, 9> kStates{"running", "degraded",  "stopped",
                                                             "pending", "failed",    "crashed",
                                                             "blocked", "no-leader", "version-behind"};

    struct ReadResult {
        std::optional<contracts::DeploymentStatus> Status;
        std::optional<ApiResponse> Failed;
        contracts::DesiredState Desired = contracts::DesiredState::unknown;
        // The reply came and isn't the deployment's progress: another deployment's, or no record.
        bool Unread = false;
    };

    // Nothing is read with json or yaml. `several` heads the lines with the deployment's name.
    static int Report(Session& session, std::string_view environment, const Target& target, bool follow,
                      bool several);
    static ReadResult Read(Session& session, std::string_view environment, const Target& target);
    static std::optional<contracts::DeploymentStatus> StatusOf(
        const contracts::Document<contracts::DeploymentSpec>& document);
    static std::optional<std::string> Actual(contracts::DesiredState desired,
                                             const std::optional<contracts::DeploymentStatus>& status);
    static std::optional<std::string> StateOf(const contracts::Document<contracts::DeploymentSpec>& document,
                                              const contracts::FleetDeployment* row);
    // "2 of 3 running, 1 offline".
    static std::string Counted(const contracts::DeploymentStatus& status);
    // "2/3 running, 1 failed".
    static std::string Agents(const contracts::DeploymentStatus& status);
};

}  // namespace duvran::cli
