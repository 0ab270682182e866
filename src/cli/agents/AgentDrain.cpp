// duvran agent drain and agent undrain. Drain asks first when the agent runs production deployments,
// then reports each deployment the agent still runs: where the hub would place it, and the commands
// that move or stop it. The report only reads; the hub decides placement.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/agents/AgentCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/AgentDesired.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DeploymentSpec;
using AgentDocument = AgentCommands::AgentDocument;
using DeploymentDocument = contracts::Document<DeploymentSpec>;
using Names = std::optional<std::vector<std::string>>;

// The online agents of the environment that aren't draining, but the drained one, in list order;
// none when the list can't be read.
struct Candidate {
    // Keys the lookup of the agent's placements in Moves. The name is what the report prints, so a
    // row without an id is still listed by name.
    std::string Id;
    std::string Name;
};
std::optional<std::vector<Candidate>> CandidatesIn(Session& session, std::string_view environment,
                                                   std::string_view agentId) {
    // The refusal handler can only set this flag. It is tested after the loop, so that pages read
    // before a refusal aren't returned as if they were the full list.
    bool failed = false;
    const QueryPair query[] = {{"environment", std::string(environment)}};
    std::vector<Candidate> candidates;
    try {
        auto rows = Pages::ReadAll<AgentDocument>(
            session.HubClient, Routes::WithQuery(Routes::kAgents, query),
            [&failed](const ApiResponse&) { failed = true; }, *session.Wait, session.Shell.Stop());
        while (auto row = rows.Next()) {
            const std::string id = row->id.value_or("");
            // The drained agent is left out by its id, whatever the list says of its presence. A
            // row without a spec counts as not draining and goes on to the presence check.
            if (id == agentId || (row->spec && row->spec->draining)) continue;
            // Online gives none when the row has no status, and comparing with true drops that
            // unknown presence together with offline.
            if (AgentCommands::Online(*row) != true) continue;
            candidates.push_back({id, AgentCommands::NameOf(*row)});
        }
    } catch (const json::JsonError&) {
        // A page the report can't read leaves the destination unknown, as a refused one does.
        return std::nullopt;
    }
    if (failed) return std::nullopt;
    return candidates;
}

// The uids of the deployments the hub placed on the agent; none when its view can't be read. A view
// without its desired runtimes places nothing.
std::optional<std::unordered_set<std::string>> PlacedOn(Session& session, std::string_view agentId) {
    const ApiResponse reply =
        session.HubClient.Get(Routes::Agent(agentId) + "/desired", session.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    contracts::AgentDesiredView view;
    try {
        view = DuvranClient::Read<contracts::AgentDesiredView>(reply.Body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    // An empty set is an answer, that nothing is placed there, and differs from none, which makes
    // the destination unknown in Moves.
    std::unordered_set<std::string> uids;
    if (view.desired && view.desired->runtimes) {
        for (const contracts::RuntimeSpec& runtime : contracts::Present(view.desired->runtimes)) {
            // A runtime without a uid is skipped, since Moves matches placements by uid alone.
            if (runtime.uid) uids.insert(*runtime.uid);
        }
    }
    return uids;
}

RecordRead RecordOf(Session& session, std::string_view uid) {
    try {
        return RecordRead::Of(session.HubClient.Get(Routes::Record(uid), session.Shell.Stop()), uid);
    } catch (const json::JsonError&) {
        // An answer that isn't a record tells nothing, not that the record is gone.
        return {};
    }
}

// Whether the address locates a deployment: its environment, its project and its name. One without a
// name would make the route of the environment's list, and a place that is no deployment's.
bool Locates(const std::optional<contracts::RecordAddress>& address) {
    // The tests run left to right, so the address is dereferenced once it is known to be there.
    // Moves, DeploymentAt and DrainedOf rely on this check before they dereference the environment
    // and the project.
    return address && address->environment && address->project && !RecordRead::NameOf(*address).empty();
}

// The address must have passed Locates, as the environment and project are dereferenced unchecked.
// A refused read and an unreadable body both give none, which costs the report its destination and
// move command but not the row.
std::optional<DeploymentDocument> DeploymentAt(Session& session, const contracts::RecordAddress& address) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::Deployment(*address.environment, *address.project, RecordRead::NameOf(address)),
        session.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    try {
        return DuvranClient::Read<DeploymentDocument>(reply.Body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// A word of a suggested command: quoted as a shell needs it; an absent one leaves its place empty.
std::string CommandWord(const std::optional<std::string>& word) {
    return word ? ShellWords::Word(*word) : std::string();
}

}  // namespace

std::shared_ptr<cmdline::Command> AgentCommands::Drain(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("drain", "Stop giving an agent new deployments while it keeps running what it has.");
    auto agent = AgentArgument();
    command->Add(agent);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The action holds the options by reference, so they must outlive the command. The argument is
    // a shared pointer held by value, and is the same object that was added to the command, which
    // is how its parsed value is found.
    return CommandActions::OnServer(command, options, shell,
                                    [&options, agent](Session& session, const cmdline::ParseResult& parse) {
                                        return DrainAgent(session, parse.GetValue(*agent),
                                                          CommonOptions::Read(parse, *options.Common.Yes));
                                    });
}

// Takes no --yes option, because undraining asks no question.
std::shared_ptr<cmdline::Command> AgentCommands::Undrain(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("undrain", "Stop draining an agent.");
    auto agent = AgentArgument();
    command->Add(agent);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(command, options, shell,
                                    [agent](Session& session, const cmdline::ParseResult& parse) {
                                        return UndrainAgent(session, parse.GetValue(*agent));
                                    });
}

// Runs in a fixed order: find the agent, ask about production, send the drain, read the reply,
// then report. A refusal or a declined question returns before the POST, so the agent is
// unchanged; after it, the remaining steps only read and print.
int AgentCommands::DrainAgent(Session& session, std::string_view agent, bool yes) {
    Shell& shell = session.Shell;
    Found found = FindStored(session, agent);
    if (found.Refusal) return shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const bool table = session.Invocation.Format == OutputFormat::Table;
    if (table) TargetLine::PrintServer(session);

    // The first environment that is production, or whose mark can't be read, decides.
    std::unordered_set<std::string> seen;
    // StillRuns returns its rows by value with their own strings, so the loop doesn't depend on
    // the temporary status passed in.
    for (const ReportedRuntime& runtime :
         StillRuns(document.spec ? document.spec->lastStatus : std::nullopt)) {
        // Each environment's mark is asked for once. With runtimes in dev, dev and prod, the
        // second dev is skipped by the failed insert. A runtime that reported no environment has
        // no mark to ask for and raises no question.
        if (!runtime.Environment || !seen.insert(*runtime.Environment).second) continue;
        const std::string& environment = *runtime.Environment;
        if (session.ProductionMark(environment).Value == ProductionRule::Mark::NotProduction) continue;
        const Confirmation::Stop stop = ProductionQuestion::Ask(
            session, environment,
            "Agent '" + NameOf(document) + "' runs deployments in production environment '" + environment +
                "', which keep running while nothing new is placed on it.",
            "Drain it?", yes);
        if (stop.Stopped) return stop.ExitCode;
        // One question covers the whole drain: further production environments are neither asked
        // about nor named.
        break;
    }

    // The route needs the id of the agent found, because the argument may have been its name.
    // Moves takes the same id to keep this agent out of the destinations.
    const std::string id = document.id.value_or("");
    const ApiResponse reply = session.HubClient.Send("POST", Routes::Agent(id) + "/drain", std::nullopt,
                                                     session.Headers(), shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The reply is read as the agent in every format; a drain answered without a body drained the
    // agent as it was found, and the report is made of that.
    AgentDocument drained = document;
    WriteEnd end(session);
    end.Took([&] {
        Written::ReadAs(reply.Body, contracts::RedactAs<AgentDocument>);
        // With a blank body, drained stays the copy made before the drain, so the name, the last
        // status and any draining time below are those of the agent as it was found.
        if (!text::Trim(reply.Body).empty()) {
            Written::Answering(Shape(document), reply.Body);
            drained = DuvranClient::Read<AgentDocument>(reply.Body);
        }
        if (!table) PrintRedacted(session, reply.Body, false);
    });
    // JSON and YAML end here with the reply as their whole output. The table format ends here too
    // when the reply couldn't be read, since the lines below are made from it.
    if (!table || end.Unread() > 0) return end.End();
    // A reply without a spec falls back to an empty one, which gives a blank name and no runtimes
    // to report.
    const contracts::AgentSpec spec = drained.spec.value_or(contracts::AgentSpec{});
    std::optional<std::string> since;
    if (spec.drainingSince) since = "since " + Cells::Time(spec.drainingSince->utc);
    const std::optional<std::string> details[] = {since, Written::Revision(reply.Revision)};
    Written::Line(session, "agent", spec.name.value_or(""), "draining", details);
    shell.Out.WriteLine("New deployments aren't placed on it.");
    // These are the runtimes of the agent's last report, not a live reading, so a change since
    // that report doesn't show.
    const std::vector<ReportedRuntime> runtimes = StillRuns(spec.lastStatus);
    // The placements are read after the drain was accepted, because Moves takes what the other
    // agents' desired views hold by then as the destinations.
    for (const std::string& line : StillRunningLines(Moves(session, id, runtimes))) shell.Out.WriteLine(line);
    return end.End();
}

int AgentCommands::UndrainAgent(Session& session, std::string_view agent) {
    Found found = FindStored(session, agent);
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const bool table = session.Invocation.Format == OutputFormat::Table;
    if (table) TargetLine::PrintServer(session);
    const ApiResponse reply =
        session.HubClient.Send("POST", Routes::Agent(document.id.value_or("")) + "/undrain", std::nullopt,
                               session.Headers(), session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The answer is read as the agent in every format; the table's line is made of what was sent.
    return Written::Answered(session, [&] {
        // The reply is held against the id of the agent found before either format prints
        // anything.
        Written::Answering(Shape(document), reply.Body);
        if (!table) {
            PrintRedacted(session, reply.Body, false);
            return;
        }
        Written::ReadAs(reply.Body, contracts::RedactAs<AgentDocument>);
        const std::optional<std::string> details[] = {"draining cleared", Written::Revision(reply.Revision)};
        Written::Line(session, "agent", NameOf(document), "updated", details);
    });
}

std::vector<AgentCommands::ReportedRuntime> AgentCommands::StillRuns(
    const std::optional<contracts::AgentStatus>& status) {
    std::vector<ReportedRuntime> runtimes;
    if (!status || !status->runtimes) return runtimes;
    for (const contracts::RuntimeStatus& runtime : contracts::Present(status->runtimes)) {
        // Only absent is dropped. A runtime in the unknown state stays in the list, so it counts
        // for the production question and gets a row in the report.
        if (runtime.state == contracts::RuntimeState::absent) continue;
        std::optional<std::string> deployment;
        // Project "shop" and name "api" give "shop/api"; a missing name gives "shop/". Without a
        // project this stays none, and the report shows the uid unless the hub's record supplies
        // the address.
        if (runtime.project) deployment = *runtime.project + "/" + runtime.name.value_or("");
        runtimes.push_back({runtime.deploymentUid.value_or(""), runtime.environment, std::move(deployment),
                            runtime.state, runtime.version});
    }
    return runtimes;
}

// For each runtime the uid leads to the hub's record, the record's address to the deployment, and
// the address's environment to the candidate agents. A candidate is a destination when its desired
// view already holds the uid; no capability or project rule is weighed here.
std::vector<AgentCommands::DrainedDeployment> AgentCommands::Moves(
    Session& session, std::string_view agentId, std::span<const ReportedRuntime> runtimes) {
    // Both maps live for one report. Three deployments in one environment with two candidates cost
    // one agent list and two desired views, not three and six. A failed read is stored as none and
    // so isn't tried again for the next runtime.
    std::unordered_map<std::string, std::optional<std::vector<Candidate>>> candidatesIn;
    std::unordered_map<std::string, std::optional<std::unordered_set<std::string>>> placedOn;
    std::vector<DrainedDeployment> drained;
    drained.reserve(runtimes.size());
    for (const ReportedRuntime& runtime : runtimes) {
        RecordRead found;
        if (runtime.Environment) {
            found = RecordOf(session, runtime.DeploymentUid);
        } else {
            // Without a reported environment the hub isn't asked at all, and the runtime is
            // treated as having no record.
            found.NoRecord = true;
        }
        const auto& address = found.Address;
        // Covers a missing record, an unreadable answer and an incomplete address. The row is
        // still added, which keeps one result per runtime in the given order.
        if (!Locates(address)) {
            drained.push_back(DrainedOf(runtime, found, std::nullopt, std::nullopt));
            continue;
        }
        const std::optional<DeploymentDocument> deployment = DeploymentAt(session, *address);

        auto candidates = candidatesIn.find(*address->environment);
        if (candidates == candidatesIn.end()) {
            candidates =
                candidatesIn
                    .emplace(*address->environment, CandidatesIn(session, *address->environment, agentId))
                    .first;
        }
        Names movesTo;
        // Three outcomes must stay apart: none means the destination is unknown, an empty list
        // means no candidate has the deployment, and names are the agents that have it.
        if (candidates->second) {
            movesTo.emplace();
            for (const Candidate& candidate : *candidates->second) {
                auto placed = placedOn.find(candidate.Id);
                if (placed == placedOn.end())
                    placed = placedOn.emplace(candidate.Id, PlacedOn(session, candidate.Id)).first;
                // One unreadable view voids the names gathered so far, because a partial list
                // would read as complete: "moves to agent 'a'" when 'b' may hold it too.
                if (!placed->second) {
                    movesTo.reset();
                    break;
                }
                if (placed->second->contains(runtime.DeploymentUid)) movesTo->push_back(candidate.Name);
            }
        }
        drained.push_back(DrainedOf(runtime, found, deployment, std::move(movesTo)));
    }
    return drained;
}

AgentCommands::DrainedDeployment AgentCommands::DrainedOf(const ReportedRuntime& runtime,
                                                          const RecordRead& found,
                                                          const std::optional<DeploymentDocument>& deployment,
                                                          std::optional<std::vector<std::string>> movesTo) {
    const auto& address = found.Address;
    // The runtime is kept as the agent reported it. NoRecord is passed on because it separates a
    // deployment that stops at the next sync from one about which nothing could be learned.
    if (found.NoRecord || !Locates(address)) return {runtime, std::nullopt, std::nullopt, found.NoRecord};
    DrainedDeployment drained{runtime, std::nullopt, std::move(movesTo), false};
    // The hub's address replaces the reported one, so the suggested commands name the deployment
    // as the hub knows it. The state and version remain the agent's.
    drained.Runtime.Environment = address->environment;
    drained.Runtime.Deployment = *address->project + "/" + std::string(RecordRead::NameOf(*address));
    // The deployment read at the address counts only when its uid equals the reported one.
    // Otherwise Spec stays empty, and the report gives neither a destination nor a move command.
    if (deployment && deployment->uid && *deployment->uid == runtime.DeploymentUid)
        drained.Spec = deployment->spec;
    return drained;
}

std::string AgentCommands::Destination(const std::optional<DeploymentSpec>& spec, const Names& movesTo) {
    if (!spec || !movesTo) return {};
    // An empty list is a known answer, unlike the missing one above, so it gets a warning instead
    // of a blank cell.
    if (movesTo->empty()) return "no other online agent can run it: a move stops it until one connects";
    if (movesTo->size() == 1) return "moves to agent '" + movesTo->front() + "'";
    std::string text = "moves to agents ";
    // Each pass adds the opening quote, the name and the closing quote, with a comma before all
    // but the first: 'a' and 'b' give "moves to agents 'a', 'b'".
    for (std::size_t i = 0; i < movesTo->size(); ++i) text += (i > 0 ? ", '" : "'") + (*movesTo)[i] + "'";
    return text;
}

// Composes all rows as one table first so that their columns align, then cuts the text back into
// lines to put each deployment's commands beneath its row.
std::vector<std::string> AgentCommands::StillRunningLines(std::span<const DrainedDeployment> running) {
    if (running.empty()) return {"No deployments run on it."};
    Table table({"", "", "", ""});
    for (const DrainedDeployment& each : running) {
        const ReportedRuntime& runtime = each.Runtime;
        using State = contracts::RuntimeState;
        std::string state = StateWord(runtime.State);
        // The version is shown for running and degraded alone: "(running 1.4.2)", but "(unknown)"
        // even when a version was reported.
        if ((runtime.State == State::running || runtime.State == State::degraded) && runtime.Version &&
            !runtime.Version->empty())
            state += " " + *runtime.Version;
        table.Add({runtime.Environment.value_or(""), runtime.Deployment.value_or(runtime.DeploymentUid),
                   "(" + state + ")",
                   each.NoRecord ? std::string("stops at next sync") : Destination(each.Spec, each.MovesTo)});
    }
    // The loop below takes one line of this text per deployment, in the order added. A header or a
    // row of two lines would put the commands under the wrong deployment.
    const std::string rows = table.Compose(true, false);

    std::vector<std::string> lines;
    lines.push_back(running.size() == 1 ? std::string("1 deployment keeps running until you move or stop it:")
                                        : std::to_string(running.size()) +
                                              " deployments keep running until you move or stop them:");
    std::size_t at = 0;
    for (const DrainedDeployment& each : running) {
        const std::size_t end = rows.find('\n', at);
        // When the last row has no line break, end is npos and substr stops at the end of the
        // text. Trimming removes the column padding before the fixed indent is added.
        lines.push_back("  " + std::string(text::Trim(std::string_view(rows).substr(at, end - at))));
        at = end == std::string::npos ? rows.size() : end + 1;
        // Without a record there is nothing for deploy or undeploy to name, so the row stands
        // alone.
        if (each.NoRecord) continue;
        const std::string deployment = CommandWord(each.Runtime.Deployment);
        const std::string environment = CommandWord(each.Runtime.Environment);
        // The move command needs the version from the hub's spec, not the one the agent reported.
        // Without a spec only the stop command is offered.
        if (each.Spec) {
            lines.emplace_back("    To move it, run:");
            std::string deploy = "duvran deploy " + deployment + " --env " + environment + " --version " +
                                 CommandWord(each.Spec->version);
            // Carries a desired state of stopped into the move, as in "duvran deploy shop/api
            // --env dev --version 1.4.2 --stopped".
            if (each.Spec->state == contracts::DesiredState::stopped) deploy += " --stopped";
            lines.push_back("      " + TerminalText::Visible(deploy));
            lines.emplace_back("    To stop it instead, run:");
        } else {
            lines.emplace_back("    To stop it, run:");
        }
        lines.push_back("      " +
                        TerminalText::Visible("duvran undeploy " + deployment + " --env " + environment));
    }
    return lines;
}

}  // namespace duvran::cli
