// The cells and sentences of the hub's fleet rows: what each agent runs of a deployment, and who
// leads when only one copy may run at a time. Pure functions of the rows; nothing here reads or
// prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/client/DuvranClient.h"
#include "cli/session/Target.h"
#include "contracts/api/FleetDeployment.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;

struct FleetRows {
    using Row = contracts::FleetDeployment;
    using Copy = contracts::FleetRuntime;

    // A setting with the words that say where it came from ("kind default", ...).
    template <class T>
    struct Sourced {
        std::string Source;
        T Value;
    };

    // The rows of the environment and project (either may be empty: all); none when the read fails.
    static std::optional<std::vector<Row>> Read(Session& session, std::string_view environment,
                                                std::string_view project);
    // The target's rows in the environment: those of its project whose integration it names.
    static std::optional<std::vector<Row>> Read(Session& session, const Target& target,
                                                std::string_view environment);
    // The target's integration; none when the read fails or says nothing.
    static std::optional<contracts::IntegrationSpec> Integration(Session& session, const Target& target);
    // An enumerator as the hub words it; one newer than this client is written as its number.
    template <class E>
    static std::string Word(E value) {
        std::string word = DuvranClient::Write(value);
        if (word.size() >= 2 && word.front() == '"') word = word.substr(1, word.size() - 2);
        return word;
    }

    static bool PresenceUnread(const Row& row);
    // Presence unread with copies to show: their states and roles are unknown.
    static bool StateUnread(const Row& row);
    // The health; with the state unread only "stopped" stands, any other is an empty cell.
    static std::optional<std::string> HealthCell(const Row& row);
    static std::string AgentName(const Copy& copy);
    static std::optional<std::string> Agents(const Row& row);
    // The name of the row's copy on that agent; the id itself when none runs there.
    static std::string NameOf(const Row& row, std::string_view agentId);
    static bool IsLeading(const contracts::LeadershipLock& lock);
    // Empty with the state unread, "offline" for a copy whose agent is away, else its state word.
    static std::string StateCell(const Row& row, const Copy& copy);
    // "-", the role, or "leader <n>/<locks>" when the copy leads only some of its locks.
    static std::string Role(const Copy& copy);
    static bool OneCopyByDefault(std::optional<std::string_view> type);
    static Sourced<bool> Runs(const contracts::DeploymentSpec& deployment,
                              const std::optional<contracts::IntegrationSpec>& integration,
                              std::optional<std::string_view> type);
    static Sourced<contracts::WhenHubUnreachable> HubUnreachable(
        const contracts::DeploymentSpec& deployment,
        const std::optional<contracts::IntegrationSpec>& integration, std::optional<std::string_view> type);
    static bool EveryCopyRunsAllRoutes(const Row& row);
    // "<agent> leads since <time>, and <agent> stands by"; none without leadership to tell.
    static std::optional<std::string> Leads(const Row& row);
    static std::optional<std::string> MayStillRun(const Row& row, contracts::WhenHubUnreachable setting);
    // The one-copy sentence of the row's environment, counting leader claims of the last 24 hours.
    static std::optional<std::string> Summary(const Row& row, const contracts::DeploymentSpec& deployment,
                                              const std::optional<contracts::IntegrationSpec>& integration,
                                              Moment now);
    // What the copies say of a deployment that doesn't run as it should; the caller's fallback for
    // a pending one that no online agent runs yet.
    static std::optional<std::string> Detail(const Row& row, std::string_view fallback);
};

}  // namespace duvran::cli
