// duvran describe deployment: one deployment with its overrides, the agents that run it with what
// they report, and who leads when one copy runs at a time.
#include <algorithm>

#include "cli/client/Routes.h"
#include "cli/deploy/DeploymentVerbs.h"
#include "cli/fleet/AgentWords.h"
#include "cli/fleet/DeploymentWrites.h"
#include "cli/kit/ActorEmails.h"
#include "cli/output/Cells.h"
#include "cli/session/Session.h"
#include "contracts/api/AgentSpec.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::LeadershipChangeKind;
using DeploymentDocument = contracts::Document<contracts::DeploymentSpec>;
using AgentDocument = contracts::Document<contracts::AgentSpec>;

// Locks in this namespace are the one-copy election itself. WriteLeadership shows that one as
// leader and standby, so the locks table skips them.
constexpr std::string_view kSingletonNamespace = "duvran-singleton";

// An unset moment becomes an empty text, so callers can pass any reported time without testing it
// first.
std::string Time(const DateTimeOffset& at) {
    return at.utc != kMinMoment ? Cells::Time(at.utc) : "";
}

// The copies report their leadership: a deployment that runs everywhere shows it only then.
bool AnyLocks(const std::vector<std::optional<FleetRows::Copy>>& copies) {
    // Locks of every namespace count, the one-copy election's included, so a true answer doesn't
    // promise that the locks table will have rows.
    for (const FleetRows::Copy& copy : contracts::Present(copies)) {
        const auto locks = contracts::Present(copy.locks);
        if (locks.begin() != locks.end()) return true;
    }
    return false;
}

// A row without leader changes gives a table with headers and no rows. Agents are recorded by id,
// and NameOf looks up the name to show in the row.
Table LeaderChanges(const FleetRows::Row& row) {
    Table changes({"time", "agent", "change", "reason"});
    if (!row.leaderChanges) return changes;
    for (const contracts::LeaderChange& change : contracts::Present(row.leaderChanges)) {
        changes.Add({Time(change.at), FleetRows::NameOf(row, change.agent.value_or("")),
                     DeploymentVerbs::ChangeWord(change.change), change.reason.value_or("")});
    }
    return changes;
}

// One row per lock the copies share, the one-copy election's own left out: who leads it, since when.
Table Locks(const std::vector<std::optional<FleetRows::Copy>>& copies) {
    // The pointers refer into the copies passed in, so a group is valid only while that list stays
    // alive and unchanged. First is set when the group is made; Leader and Leading are set
    // together or not at all.
    struct Group {
        const contracts::LeadershipLock* First = nullptr;
        const FleetRows::Copy* Leader = nullptr;
        const contracts::LeadershipLock* Leading = nullptr;
    };
    std::vector<Group> groups;
    // Maps a lock's identity to its index in groups. An index stays right when the vector grows
    // and moves its elements, where a pointer to a group would not.
    std::map<std::optional<std::string>, std::size_t> byName;
    for (const FleetRows::Copy& copy : contracts::Present(copies)) {
        if (!copy.locks) continue;
        for (const contracts::LeadershipLock& lock : contracts::Present(copy.locks)) {
            if (lock.namespace_ == kSingletonNamespace) continue;
            // The size before the push is the index the new group will get. With two locks on the
            // first copy, they take 0 and 1; when the second copy reports the first lock again,
            // try_emplace adds nothing and returns 0, so both copies meet in one group.
            auto [at, added] = byName.try_emplace(lock.lock, groups.size());
            if (added) groups.push_back({&lock});
            // Taken after the push, as push_back may move the groups and would leave an earlier
            // reference dangling.
            Group& group = groups[at->second];
            // The first copy found leading keeps the group; a later copy that also claims the same
            // lock doesn't replace it.
            if (group.Leader == nullptr && FleetRows::IsLeading(lock)) {
                group.Leader = &copy;
                group.Leading = &lock;
            }
        }
    }
    // Grouping goes by lock, but the table shows the namespace, so two groups may carry the same
    // text. The stable sort keeps those in the order the copies reported them.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.First->namespace_.value_or("") < b.First->namespace_.value_or("");
    });
    Table table({"lock", "leader", "since"});
    for (const Group& group : groups) {
        table.Add({group.First->namespace_.value_or(""),
                   group.Leader ? group.Leader->agentName.value_or("") : "none",
                   group.Leading ? Time(group.Leading->since) : ""});
    }
    return table;
}

// One "key=value" text per override; a key without a value gives "key=".
std::vector<std::string> Overrides(const contracts::DeploymentSpec& spec) {
    std::vector<std::string> overrides;
    if (!spec.variableOverrides) return overrides;
    for (const auto& [key, value] : *spec.variableOverrides)
        overrides.push_back(key + "=" + value.value_or(""));
    return overrides;
}

}  // namespace

int DeploymentVerbs::Describe(Session& session, const cmdline::ParseResult& /*parse*/,
                              std::string_view integration) {
    // The target and the environment are settled before anything is requested, and the first
    // refusal ends the command with its own exit code.
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return session.Shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (!session.TryEnvironment(environment, refusal)) return session.Shell.Fail(*refusal);
    // Refers into the local environment and is used by the callback below, so environment has to
    // stay in scope until the read is done.
    const std::string& e = environment.Value.Value;
    return session.Read(
        Routes::Deployment(e, target.Project.Value, target.Name),
        DeploymentWrites::Stored(e, target).WithoutSpec(),
        [&](std::string_view body) { return WriteOne(session, e, target, body); },
        contracts::RedactAs<contracts::Document<contracts::DeploymentSpec>>);
}

// Collects everything into one Detail and writes it at the end. The stored document is the base;
// the fleet row, the agents' reports and the integration are read on top of it and may be absent,
// which leaves parts blank or out instead of failing the command.
int DeploymentVerbs::WriteOne(Session& session, std::string_view environment, const Target& target,
                              std::string_view body) {
    const auto document = DuvranClient::Read<DeploymentDocument>(body);
    // A document without a spec is shown with a default one, so the fields below need no test for
    // it.
    const contracts::DeploymentSpec spec = document.spec.value_or(contracts::DeploymentSpec{});

    // Stays empty when the rows can't be had or none is for this environment. The agents table
    // then has no rows, and WriteLeadership gets a null pointer and stops after its first line.
    std::optional<FleetRows::Row> row;
    if (auto rows = FleetRows::Read(session, target, environment)) {
        auto found = std::find_if(rows->begin(), rows->end(),
                                  [&](const FleetRows::Row& r) { return r.environment == environment; });
        if (found != rows->end()) row = std::move(*found);
    }
    // The static empty list lets copies be a reference in both cases, without copying the row's
    // list. It points into row, which must not be moved from afterwards.
    static const std::vector<std::optional<FleetRows::Copy>> none;
    const std::vector<std::optional<FleetRows::Copy>>& copies = row && row->actual ? *row->actual : none;
    const ReportedRuntimes reported = Reported(session, document.uid.value_or(""), copies);
    const std::optional<contracts::IntegrationSpec> integration = FleetRows::Integration(session, target);

    Detail detail;
    detail.Add("deployment", std::string(environment) + "/" + target.Qualified());
    detail.Add("ID", document.uid);
    detail.Add("version", spec.version);
    detail.Add("previous version", spec.previousVersion);
    detail.Add("desired state", FleetRows::Word(spec.state));
    detail.Add("overrides", Overrides(spec));
    if (spec.jvm && spec.jvm->options) detail.Add("JVM options", *spec.jvm->options);
    // Counted by walking the present entries, so empty slots don't add to the number. Two
    // certificates read "2 plus the environment's"; with none the line is left out.
    std::size_t certificates = 0;
    for ([[maybe_unused]] const std::string& certificate : contracts::Present(spec.trustedCertificates))
        ++certificates;
    if (certificates > 0)
        detail.Add("trusted certificates", std::to_string(certificates) + " plus the environment's");
    detail.Add("deployed", Time(spec.deployedAt));
    // The address lookup may cost a request, so it is made only when the document says who
    // deployed.
    if (spec.deployedBy) {
        const std::string actors[] = {*spec.deployedBy};
        detail.Add("deployed by", ActorEmails::Read(session, actors).Of(*spec.deployedBy));
    }
    // The commit is a suffix of the repository and means nothing without it: a repository "shop"
    // with a commit gives "shop@" and the short commit, without one just "shop".
    if (document.origin && document.origin->repository && !document.origin->repository->empty()) {
        std::string from = *document.origin->repository;
        if (document.origin->commit && !document.origin->commit->empty())
            from += "@" + Cells::ShortCommit(*document.origin->commit);
        detail.Add("applied from", from);
    }
    detail.AddTable("agents", Agents(copies, reported, row && FleetRows::StateUnread(*row)));
    WriteLeadership(detail, spec, integration, row ? &*row : nullptr);
    detail.Write(session.Shell.Out);
    return 0;
}

// Asks the hub for each agent that runs a copy and picks out the runtime it reports for this
// deployment. The result has three cases: no entry when the agent couldn't be read, an entry
// without a runtime when it was read but doesn't report this deployment, and an entry with one
// otherwise.
DeploymentVerbs::ReportedRuntimes DeploymentVerbs::Reported(
    Session& session, std::string_view deploymentUid,
    const std::vector<std::optional<FleetRows::Copy>>& copies) {
    ReportedRuntimes reported;
    std::vector<std::string_view> asked;
    for (const FleetRows::Copy& copy : contracts::Present(copies)) {
        // Several copies can name the same agent, and each agent is asked once, even if that one
        // request failed. The views in asked point into copies.
        if (!copy.agentId || std::find(asked.begin(), asked.end(), *copy.agentId) != asked.end()) continue;
        asked.push_back(*copy.agentId);
        const ApiResponse reply = session.HubClient.Get(Routes::Agent(*copy.agentId), session.Shell.Stop());
        if (!reply.Ok()) continue;
        std::optional<AgentDocument> agent;
        try {
            // An unreadable reply costs only this agent's entry; the others are still read.
            agent = DuvranClient::Read<AgentDocument>(reply.Body);
        } catch (const json::JsonError&) {
            continue;
        }
        std::optional<contracts::RuntimeStatus> runtime;
        if (agent->spec && agent->spec->lastStatus && agent->spec->lastStatus->runtimes) {
            for (const contracts::RuntimeStatus& candidate :
                 contracts::Present(agent->spec->lastStatus->runtimes)) {
                if (candidate.deploymentUid == deploymentUid) {
                    runtime = candidate;
                    break;
                }
            }
        }
        // Stored even when runtime is empty, because Agents tells a read agent from an unread one
        // by whether the key is there.
        reported.emplace(*copy.agentId, std::move(runtime));
    }
    return reported;
}

Table DeploymentVerbs::Agents(const std::vector<std::optional<FleetRows::Copy>>& copies,
                              const ReportedRuntimes& reported, bool stateUnread) {
    // One flag governs both the header and the cell, which keeps rows and columns aligned. When no
    // agent could be read, the column is dropped rather than shown blank throughout.
    const bool deadlines = !reported.empty();
    std::vector<std::string> columns{"agent", "state", "pid", "restarts", "last exit", "since"};
    if (deadlines) columns.push_back("stop deadline");
    Table table(std::move(columns));
    for (const FleetRows::Copy& copy : contracts::Present(copies)) {
        std::string state;
        // An offline agent's last reported state may be outdated, so "offline" takes its place;
        // when the state is unread the cell stays blank, whichever it is.
        if (!stateUnread) state = copy.online ? FleetRows::Word(copy.state) : "offline";
        std::vector<std::string> cells{copy.agentName.value_or(""),      std::move(state),
                                       Cells::Number(copy.pid),          std::to_string(copy.restarts),
                                       Cells::Number(copy.lastExitCode), Time(copy.since)};
        if (deadlines) {
            // A copy without an agent id can't be looked up and is treated like one whose agent
            // wasn't read: a blank cell. An entry without a runtime still goes to StopDeadline,
            // which words that case.
            auto found = copy.agentId ? reported.find(*copy.agentId) : reported.end();
            cells.push_back(found != reported.end() ? AgentWords::StopDeadline(found->second) : "");
        }
        table.Add(std::move(cells));
    }
    return table;
}

// Writes from the general to the particular: how the deployment runs, what happens when the hub is
// away, who leads, then routes, changes and locks. Each early return drops all that follows.
void DeploymentVerbs::WriteLeadership(Detail& detail, const contracts::DeploymentSpec& spec,
                                      const std::optional<contracts::IntegrationSpec>& integration,
                                      const FleetRows::Row* row) {
    // The fleet row's type goes first, then the integration's own, then the plain word. The result
    // is handed to Runs and HubUnreachable, so it can bear on their answers.
    std::string kind = "integration";
    if (row && row->type) {
        kind = *row->type;
    } else if (integration && integration->type) {
        kind = *integration->type;
    }
    const auto runs = FleetRows::Runs(spec, integration, kind);
    // Needs only the spec and the integration, so it is shown even without a fleet row. Source is
    // the text in brackets that says where the setting comes from.
    detail.Add("runs", (runs.Value ? "one copy at a time (" : "on every placed agent (") + runs.Source + ")");
    if (row == nullptr) return;
    static const std::vector<std::optional<FleetRows::Copy>> none;
    const std::vector<std::optional<FleetRows::Copy>>& copies = row->actual ? *row->actual : none;
    // With a copy on every placed agent and no locks reported, there is no leadership to tell of.
    if (!runs.Value && !AnyLocks(copies)) return;

    const auto unreachable = FleetRows::HubUnreachable(spec, integration, kind);
    const bool standsDown = unreachable.Value == contracts::WhenHubUnreachable::standDown;
    detail.Add("hub unreachable", (standsDown ? "the leader stands down (" : "the leader keeps leading (") +
                                      unreachable.Source + ")");
    // Leader and standby make sense only when one copy runs at a time, the state could be read,
    // and the copies aren't all running all routes. In the other cases the lines are left out, as
    // "none" would claim something that isn't known or doesn't apply.
    if (runs.Value && !FleetRows::StateUnread(*row) && !FleetRows::EveryCopyRunsAllRoutes(*row)) {
        std::string leader = "none";
        if (row->leader) {
            leader = FleetRows::NameOf(*row, *row->leader);
            if (row->leaderSince) leader += " since " + Cells::Time(row->leaderSince->utc);
        }
        detail.Add("leader", leader);
        std::vector<std::string> standby;
        for (const FleetRows::Copy& copy : contracts::Present(copies)) {
            if (copy.role == "standby") standby.push_back(copy.agentName.value_or(""));
        }
        detail.Add("standby", Cells::Joined(standby));
        detail.Add("note", FleetRows::MayStillRun(*row, unreachable.Value));
    }
    // Takes the first copy that reports either list and shows both lists from it; the other
    // copies' lists aren't merged in.
    auto routes = std::find_if(copies.begin(), copies.end(), [](const std::optional<FleetRows::Copy>& copy) {
        return copy && (copy->held || copy->running);
    });
    if (routes != copies.end()) {
        if ((*routes)->held) detail.Add("routes on standby", contracts::TextsOf((*routes)->held));
        if ((*routes)->running)
            detail.Add("routes running everywhere", contracts::TextsOf((*routes)->running));
    }
    detail.AddTable("leader changes", LeaderChanges(*row));
    detail.AddTable("locks", Locks(copies));
}

std::string DeploymentVerbs::ChangeWord(LeadershipChangeKind change) {
    switch (change) {
        case LeadershipChangeKind::claimed:
            return "became leader";
        case LeadershipChangeKind::released:
            return "gave up leadership";
        case LeadershipChangeKind::stoodDown:
            return "stood down";
        case LeadershipChangeKind::storeLost:
            return "lost contact with the hub";
        case LeadershipChangeKind::ledFromMarker:
            return "led while hub unreachable";
        case LeadershipChangeKind::ledBesideAnother:
            return "led alongside another copy";
    }
    // The switch has no default, so a compiler can warn when a new kind is added without a word. A
    // value outside the cases, as a newer hub might send, prints as its number.
    return std::to_string(static_cast<std::int32_t>(change));
}

}  // namespace duvran::cli
