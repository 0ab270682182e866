/*
 * Reads an environment's deployment rows and turns each into the cells and sentences that tell
 * where its copies run, in what role and under which leader. The two Read methods and Integration
 * ask the hub; the others work only on the row and specs they are given. StateUnread runs through
 * most of them: where a row has copies whose presence wasn't read, they hold back text rather than
 * present old state as current. Summary and Detail sit on top and join the answers of the smaller
 * methods into finished text.
 */
#include "cli/fleet/FleetRows.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "cli/client/Pages.h"
#include "cli/output/Cells.h"
#include "cli/session/Session.h"
#include "contracts/grammars/Wording.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::LeadershipChangeKind;
using contracts::RuntimeState;
using contracts::WhenHubUnreachable;

// A lock in this namespace covers the deployment as a whole: Role then shows no share of locks,
// and MayStillRun looks for this lock alone.
constexpr std::string_view kSingletonNamespace = "duvran-singleton";
// The kinds that run one copy at a time when neither the deployment nor the integration sets
// `singleton`. The array's length is written out, so a new kind must raise it as well.
constexpr std::array<std::string_view, 4> kOneCopyKinds{"schedule", "mft", "change-tracking", "event-source"};

// A null element of the reply is no copy at all: nothing to show or count.
contracts::PresentElements<FleetRows::Copy> CopiesOf(const FleetRows::Row& row) {
    return contracts::Present(row.actual);
}

bool HasCopies(const FleetRows::Row& row) {
    // Compares the ends of the filtered range, so a list that holds nothing but null elements
    // counts as having no copies.
    const auto copies = CopiesOf(row);
    return copies.begin() != copies.end();
}

bool HasRole(const FleetRows::Copy& copy) {
    // A missing role and an empty one both count as no role.
    return copy.role && !copy.role->empty();
}

// The integration's own type goes before the one handed in. The result is a view into whichever
// was used and must not outlive it.
std::optional<std::string_view> TypeOf(const std::optional<contracts::IntegrationSpec>& integration,
                                       std::optional<std::string_view> type) {
    if (integration && integration->type) return *integration->type;
    return type;
}

// "<leader> leads since <time>", or the words for no leader.
std::string LeaderPart(const FleetRows::Row& row, std::string_view noLeader) {
    // The caller supplies these words because Summary opens a sentence with "No leader", while
    // Leads passes "no leader".
    if (!row.leader) return std::string(noLeader);
    std::string part = FleetRows::NameOf(row, *row.leader) + " leads";
    if (row.leaderSince) part += " since " + Cells::Time(row.leaderSince->utc);
    return part;
}

}  // namespace

// A failed fetch or JSON that doesn't bind gives none for the whole read, so no partial list gets
// out. An empty list is a different answer: the read worked and found no rows.
std::optional<std::vector<FleetRows::Row>> FleetRows::Read(Session& session, std::string_view environment,
                                                           std::string_view project) {
    const std::array<QueryPair, 2> query{QueryPair{"environment", std::string(environment)},
                                         QueryPair{"project", std::string(project)}};
    // Looked up across rows by deployment or environment: every row is kept, typed.
    std::vector<Row> rows;
    try {
        if (!Pages::CollectRows<Row>(session.HubClient, Routes::WithQuery("api/v1/deployments", query),
                                     *session.Wait, session.Shell.Stop(), rows)
                 .Ok())
            return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    return rows;
}

std::optional<std::vector<FleetRows::Row>> FleetRows::Read(Session& session, const Target& target,
                                                           std::string_view environment) {
    auto rows = Read(session, environment, target.Project.Value);
    // The whole project is fetched and narrowed here by name. An empty list means no row bears the
    // target's name; none still means the read failed.
    if (rows) std::erase_if(*rows, [&](const Row& row) { return row.name != target.Name; });
    return rows;
}

// A failed request, an empty body, one that doesn't bind and a document without a spec all give
// none. Runs and HubUnreachable accept that and go by the deployment and the kind.
std::optional<contracts::IntegrationSpec> FleetRows::Integration(Session& session, const Target& target) {
    const ApiResponse reply =
        session.HubClient.Get(Routes::Integration(target.Project.Value, target.Name), session.Shell.Stop());
    if (!reply.Ok() || text::Trim(reply.Body).empty()) return std::nullopt;
    try {
        return DuvranClient::Read<contracts::Document<contracts::IntegrationSpec>>(reply.Body).spec;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

bool FleetRows::PresenceUnread(const Row& row) {
    return row.presenceUnread.value_or(false);
}

bool FleetRows::StateUnread(const Row& row) {
    // A row without copies has no copy state that could be out of date, so it is shown as usual
    // even when presence wasn't read.
    return PresenceUnread(row) && HasCopies(row);
}

std::optional<std::string> FleetRows::HealthCell(const Row& row) {
    // "stopped" is the one health still shown when the copies' state is unread.
    if (StateUnread(row) && row.health != "stopped") return std::nullopt;
    return row.health;
}

std::string FleetRows::AgentName(const Copy& copy) {
    return copy.agentName.value_or("") + (copy.online ? "" : " (offline)");
}

// Offline copies are listed too, as in "a1, a2 (offline)".
std::optional<std::string> FleetRows::Agents(const Row& row) {
    if (!HasCopies(row) || StateUnread(row)) return std::nullopt;
    std::string agents;
    for (const Copy& copy : CopiesOf(row)) {
        if (!agents.empty()) agents += ", ";
        agents += AgentName(copy);
    }
    return agents;
}

std::string FleetRows::NameOf(const Row& row, std::string_view agentId) {
    for (const Copy& copy : CopiesOf(row)) {
        if (copy.agentId == agentId) return copy.agentName.value_or("");
    }
    // An id that none of the row's copies has is shown as it stands, so a leader missing from the
    // list can still be named.
    return std::string(agentId);
}

std::string FleetRows::StateCell(const Row& row, const Copy& copy) {
    if (StateUnread(row)) return "";
    // Comes before the state, or an offline copy would show whatever state the row still holds for
    // it, such as running.
    if (!copy.online) return "offline";
    return Word(copy.state);
}

bool FleetRows::IsLeading(const contracts::LeadershipLock& lock) {
    return lock.Led();
}

// Gives the share of locks led when a copy leads some but not all of them: two of three gives
// "leader 2/3". With none or all of them led, or fewer than two locks, the plain role is enough.
std::string FleetRows::Role(const Copy& copy) {
    if (!HasRole(copy)) return "-";
    std::size_t locks = 0;
    // Counted by walking the list, since null elements must not add to the total.
    for ([[maybe_unused]] const auto& lock : contracts::Present(copy.locks)) ++locks;
    if (locks < 2) return *copy.role;
    std::size_t leading = 0;
    for (const auto& lock : contracts::Present(copy.locks)) {
        // One such lock settles the role for the whole copy, so any count made so far is dropped.
        if (lock.namespace_ == kSingletonNamespace) return *copy.role;
        if (IsLeading(lock)) ++leading;
    }
    if (leading == 0 || leading >= locks) return *copy.role;
    return "leader " + std::to_string(leading) + "/" + std::to_string(locks);
}

bool FleetRows::OneCopyByDefault(std::optional<std::string_view> type) {
    // An unknown type isn't taken for a one-copy kind.
    if (!type) return false;
    for (std::string_view kind : kOneCopyKinds) {
        if (kind == *type) return true;
    }
    return false;
}

// The deployment's setting goes before the integration's, and that before the kind's. For a
// "schedule" with no integration setting, a deployment with singleton false gives false and
// "overriding the default"; with true it is just "set by the deployment".
FleetRows::Sourced<bool> FleetRows::Runs(const contracts::DeploymentSpec& deployment,
                                         const std::optional<contracts::IntegrationSpec>& integration,
                                         std::optional<std::string_view> type) {
    // What a deployment's setting is compared with: the integration's own setting where there is
    // one, else the kind's.
    const bool byDefault = integration && integration->singleton
                               ? *integration->singleton
                               : OneCopyByDefault(TypeOf(integration, type));
    if (deployment.singleton) {
        return {*deployment.singleton == byDefault ? "set by the deployment"
                                                   : "set by the deployment, overriding the default",
                *deployment.singleton};
    }
    if (integration && integration->singleton) return {"set by the integration", *integration->singleton};
    return {"kind default", byDefault};
}

FleetRows::Sourced<WhenHubUnreachable> FleetRows::HubUnreachable(
    const contracts::DeploymentSpec& deployment, const std::optional<contracts::IntegrationSpec>& integration,
    std::optional<std::string_view> type) {
    if (deployment.whenHubUnreachable) return {"set by the deployment", *deployment.whenHubUnreachable};
    if (integration && integration->whenHubUnreachable) {
        return {"set by the integration", *integration->whenHubUnreachable};
    }
    // Only "change-tracking" stands down by default; other types, and an unknown one, keep
    // leading.
    return {"kind default", TypeOf(integration, type) == "change-tracking" ? WhenHubUnreachable::standDown
                                                                           : WhenHubUnreachable::keepLeading};
}

// True when at least one online copy is running and the row shows neither a leader nor a role. A
// role rules it out even on an offline copy, and a row without copies gives false.
bool FleetRows::EveryCopyRunsAllRoutes(const Row& row) {
    if (row.leader) return false;
    bool running = false;
    for (const Copy& copy : CopiesOf(row)) {
        if (HasRole(copy)) return false;
        if (copy.online && copy.state == RuntimeState::running) running = true;
    }
    return running;
}

std::optional<std::string> FleetRows::Leads(const Row& row) {
    if (StateUnread(row)) return std::nullopt;
    std::string standby;
    std::size_t standing = 0;
    bool roles = false;
    for (const Copy& copy : CopiesOf(row)) {
        // Noted before the standby test, so that a copy in another role also counts as a sign of
        // leadership.
        roles = roles || HasRole(copy);
        if (copy.role != "standby") continue;
        if (standing++ > 0) standby += ", ";
        standby += copy.agentName.value_or("");
    }
    if (!roles && !row.leader) return std::nullopt;
    // With a1 leading, the end reads "and no standby", "and a2 stands by" or "and a2, a3 stand
    // by". Roles without a leader still give a sentence, starting with "no leader".
    standby = standing == 0 ? "no standby" : standby + (standing == 1 ? " stands by" : " stand by");
    return LeaderPart(row, "no leader") + ", and " + standby;
}

// Warns of an offline copy whose deployment-wide lock still shows it leading while the row names
// another leader, so two copies may be running. Under standDown there is no such warning, as a
// leader cut off from the hub gives up the lead.
std::optional<std::string> FleetRows::MayStillRun(const Row& row, WhenHubUnreachable setting) {
    if (PresenceUnread(row) || setting == WhenHubUnreachable::standDown || !row.leader) return std::nullopt;
    for (const Copy& copy : CopiesOf(row)) {
        // The row's current leader is passed over even when offline: the warning is about a second
        // copy beside it.
        if (copy.online || copy.agentId == row.leader || !copy.locks) continue;
        for (const auto& lock : contracts::Present(copy.locks)) {
            if (lock.namespace_ == kSingletonNamespace && IsLeading(lock)) {
                return copy.agentName.value_or("") +
                       " went offline while leading: it may still run the deployment until it reconnects.";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> FleetRows::Summary(const Row& row, const contracts::DeploymentSpec& deployment,
                                              const std::optional<contracts::IntegrationSpec>& integration,
                                              Moment now) {
    const auto runs = Runs(deployment, integration, row.type);
    // Copies running without roles or a leader don't bear out "one copy at a time", so the
    // sentence is withheld even when the setting asks for it.
    if (StateUnread(row) || !runs.Value || EveryCopyRunsAllRoutes(row)) return std::nullopt;
    const Moment since = now - std::chrono::hours(24);
    std::size_t changes = 0;
    if (row.leaderChanges) {
        for (const auto& change : contracts::Present(row.leaderChanges)) {
            // A change exactly 24 hours old still counts; kinds other than these two don't. A row
            // without a list of changes gives 0.
            if (change.at.utc >= since && (change.change == LeadershipChangeKind::claimed ||
                                           change.change == LeadershipChangeKind::ledFromMarker)) {
                ++changes;
            }
        }
    }
    const auto unreachable = HubUnreachable(deployment, integration, row.type);
    // Reads, for example, "prod: one copy at a time (kind default). Hub unreachable: the leader
    // keeps leading. a1 leads, 1 leader change in 24 h."
    std::string sentence =
        row.environment.value_or("") + ": one copy at a time (" + runs.Source +
        "). Hub unreachable: the leader " +
        (unreachable.Value == WhenHubUnreachable::standDown ? "stands down" : "keeps leading") + ". " +
        LeaderPart(row, "No leader") + ", " + std::to_string(changes) +
        (changes == 1 ? " leader change" : " leader changes") + " in 24 h.";
    if (auto warning = MayStillRun(row, unreachable.Value)) sentence += " " + *warning;
    return sentence;
}

std::optional<std::string> FleetRows::Detail(const Row& row, std::string_view fallback) {
    if (StateUnread(row)) return std::nullopt;
    std::vector<std::string> details;
    bool online = false;
    bool unreported = false;
    for (const Copy& copy : CopiesOf(row)) {
        if (!copy.online) continue;
        online = true;
        unreported = unreported || copy.state == RuntimeState::absent;
        // The same detail from several agents is told once, in the place where it first came up.
        if (copy.detail && !copy.detail->empty() &&
            std::find(details.begin(), details.end(), *copy.detail) == details.end()) {
            details.push_back(*copy.detail);
        }
    }
    // Leadership goes after the copies' own details, and by itself it is enough to keep the
    // explanations below from being used.
    if (auto leads = Leads(row)) details.push_back(std::move(*leads));
    if (!details.empty()) return contracts::DeploymentDetails::Sentences(details);
    // With nothing reported, only a pending row needs a reason: the caller's fallback when no copy
    // is online, or the wait for a sync when an online copy's state is still absent.
    if (row.health != "pending") return std::nullopt;
    if (!online) return std::string(fallback);
    if (unreported)
        return "An agent that is to run it hasn't reported it yet and reports it at its next sync.";
    return std::nullopt;
}

}  // namespace duvran::cli
