/*
 * Builds the command words that act on deployments and hangs them on the command tree. Each
 * builder creates a command, adds its arguments and shared flags, and hands it to
 * CommandActions::OnServer with a lambda that reads the parsed values and passes them to
 * DeploymentVerbs. The fleet listing alone does its work here, from the query to the printed rows.
 * AddTo is the single entry point and places the words under the root or under the get and
 * describe groups. The flags live in the TreeOptions the caller passes, which many lambdas hold by
 * reference, so it must outlive the commands.
 */
#include "cli/deploy/DeploymentCommands.h"

#include <stdexcept>

#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/deploy/DeploymentVerbs.h"
#include "cli/fleet/FleetRows.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// The argument object is captured by shared pointer because it is also the key for reading its
// value: the lambda asks the parse result for exactly the argument that was added to this command.
// A second argument with the same name would not be the one on the command. The flags need no
// capture of their own, since the verb finds them through options.
std::shared_ptr<cmdline::Command> Deploy(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("deploy", "Deploy a version of one or more integrations to an environment.");
    auto integrations =
        Verb::Many("integrations", "The integrations, each as project/name.", Verb::Place::Name);
    command->Add(integrations);
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.RunVersion);
    command->Add(options.DeliveryFlags.Stopped);
    command->Add(options.DeliveryFlags.Set);
    command->Add(options.DeliveryFlags.Unset);
    command->Add(options.DeliveryFlags.Force);
    command->Add(options.DeliveryFlags.NoWait);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integrations](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Deploy(options, session, parse, parse.GetValue(*integrations));
        });
}

// Makes a fresh argument on every call, so each command that takes one integration owns its own
// instance and its lambda must capture the very one it added.
std::shared_ptr<Verb::TextArgument> Integration() {
    return Verb::Required("integration", "Integration as project/name.", Verb::Place::Name);
}

// stop and start: the word and the desired state it writes.
std::shared_ptr<cmdline::Command> State(TreeOptions& options, Shell& shell, std::string_view word,
                                        std::string_view description, std::string_view state) {
    // The word and state arrive as views, so the lambda below keeps its own string copies: it runs
    // when the command is invoked, long after this function has returned. The same body thus
    // serves both words, with "stop" writing "stopped" and "start" writing "started".
    auto command = Verb::Named(std::string(word), std::string(description));
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration, word = std::string(word), state = std::string(state)](
            Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::State(options, session, parse, parse.GetValue(*integration), word, state);
        });
}

// Takes no dry-run flag, unlike deploy, promote and rollback; confirmation and reason are its only
// flags.
std::shared_ptr<cmdline::Command> Restart(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("restart", "Restart a deployment with freshly resolved configuration.");
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Restart(options, session, parse, parse.GetValue(*integration));
        });
}

std::shared_ptr<cmdline::Command> Promote(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("promote", "Promote a deployment's version from one environment to another.");
    auto integration = Integration();
    command->Add(integration);
    // Both environments come in as flags that the verb reads through options; the lambda passes on
    // only the integration.
    command->Add(options.DeliveryFlags.From);
    command->Add(options.DeliveryFlags.To);
    command->Add(options.DeliveryFlags.Stopped);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Promote(options, session, parse, parse.GetValue(*integration));
        });
}

std::shared_ptr<cmdline::Command> Rollback(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("rollback", "Roll a deployment back to its previous version.");
    auto integration = Integration();
    command->Add(integration);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Rollback(options, session, parse, parse.GetValue(*integration));
        });
}

std::shared_ptr<cmdline::Command> Undeploy(TreeOptions& options, Shell& shell) {
    // The list in braces gives the command a second word, "remove".
    auto command = Verb::Named("undeploy", "Remove deployments from an environment.", {"remove"});
    auto integrations =
        Verb::Many("integrations", "The integrations, each as project/name.", Verb::Place::Name);
    command->Add(integrations);
    command->Add(options.Common.File);
    command->Add(options.DeliveryFlags.All);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [&options, integrations](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Undeploy(options, session, parse, parse.GetValue(*integrations));
        });
}

std::shared_ptr<cmdline::Command> Deployments(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("deployments", "List the deployments of an environment.");
    // This state flag belongs to the shared options because the verb reads it from there; fleet
    // below makes a flag of its own and reads it in its lambda.
    command->Add(options.DeliveryFlags.State);
    return CommandActions::OnServer(command, options, shell,
                                    [&options](Session& session, const cmdline::ParseResult& parse) {
                                        return DeploymentVerbs::List(options, session, parse);
                                    });
}

std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("deployment", "Read one deployment with its overrides and the agents running it.");
    auto integration = Integration();
    command->Add(integration);
    // Captures no options, since the verb needs only the session, the parse result and the
    // integration.
    return CommandActions::OnServer(
        command, options, shell, [integration](Session& session, const cmdline::ParseResult& parse) {
            return DeploymentVerbs::Describe(session, parse, parse.GetValue(*integration));
        });
}

// Every deployment with one row per copy an agent runs. The environment and project narrow the list
// only as typed: the context and the variables don't, so that the fleet is seen whole by default.
std::shared_ptr<cmdline::Command> Fleet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("fleet", "List deployments with what their agents run.");
    auto state =
        Verb::Text("--state",
                   "Show only deployments of this health: running, degraded, stopped, pending, failed, "
                   "crashed, blocked, no-leader or version-behind.");
    command->Add(state);
    return CommandActions::OnServer(
        command, options, shell, [state](Session& session, const cmdline::ParseResult& parse) {
            // The environment and project are the invocation's options, not the session's resolved
            // values, which is what keeps the context and the variables out of the filter. The
            // health word goes into the query as typed and isn't checked here against the words
            // the help text lists.
            const std::vector<QueryPair> query{{"environment", session.Invocation.EnvironmentOption},
                                               {"project", session.Invocation.ProjectOption},
                                               {"health", parse.GetValue(*state)}};
            // The same query decides the wording, so an empty result tells a filter that matched
            // nothing from a fleet that has no deployments.
            const std::string empty =
                Pages::Narrows(query) ? "No deployments match the filters." : "No deployments found.";
            return ListTable::Read<FleetRows::Row>(
                session, Routes::WithQuery("api/v1/deployments", query),
                [&](std::vector<FleetRows::Row>& rows) {
                    // Two tables are filled in one pass and only one is written: names for quiet
                    // output, fleet otherwise. Both carry the empty text, so either can stand for
                    // an empty list.
                    Table fleet({"environment", "project", "integration", "health", "desired", "agent",
                                 "state", "role", "version", "restarts", "since"});
                    fleet.Empty = empty;
                    Table names({"name"});
                    names.Empty = empty;
                    for (const FleetRows::Row& row : rows) {
                        // Added before the copies are looked at, so quiet output has one line per
                        // deployment: one with three copies gives one name here and three rows in
                        // the fleet table.
                        names.Add({row.project.value_or("") + "/" + row.name.value_or("")});
                        // The first five of the eleven columns describe the deployment and are
                        // repeated on each copy's row; the loop below must append the other six in
                        // header order.
                        std::vector<std::string> cells{
                            row.environment.value_or(""), row.project.value_or(""), row.name.value_or(""),
                            FleetRows::HealthCell(row).value_or(""), row.desiredVersion.value_or("")};
                        // The emptiness test runs on the present copies, so a missing list and a
                        // list without usable entries end the same way: the deployment still gets
                        // a row, holding only its own five cells.
                        const auto copies = contracts::Present(row.actual);
                        if (copies.begin() == copies.end()) {
                            fleet.Add(cells);
                            continue;
                        }
                        // Asked once per deployment, as it holds for all its copies. The role is
                        // then left blank, while StateCell gets the whole row and settles the
                        // state cell by itself.
                        const bool unread = FleetRows::StateUnread(row);
                        for (const FleetRows::Copy& copy : copies) {
                            std::vector<std::string> line = cells;
                            line.push_back(copy.agentName.value_or(""));
                            line.push_back(FleetRows::StateCell(row, copy));
                            line.push_back(unread ? "" : FleetRows::Role(copy));
                            line.push_back(copy.version.value_or(""));
                            line.push_back(std::to_string(copy.restarts));
                            // kMinMoment marks a time that was never set; it shows as an empty
                            // cell rather than as a date.
                            line.push_back(copy.since.utc != kMinMoment ? Cells::Time(copy.since.utc) : "");
                            fleet.Add(std::move(line));
                        }
                    }
                    (session.Invocation.Quiet ? names : fleet)
                        .Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                               session.Invocation.Quiet);
                    // An empty list is still a success.
                    return 0;
                });
        });
}

}  // namespace

void DeploymentCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                               Shell& shell) {
    // Only these two groups are dereferenced below, so only they are checked, and before the first
    // Add: a caller with incomplete groups gets an exception and an untouched root.
    if (!groups.Get || !groups.Describe) throw std::invalid_argument("groups");
    root.Add(Deploy(options, shell));
    root.Add(Promote(options, shell));
    root.Add(Rollback(options, shell));
    root.Add(State(options, shell, "stop", "Stop a deployment without removing it.", "stopped"));
    root.Add(State(options, shell, "start", "Start a stopped deployment.", "started"));
    root.Add(Restart(options, shell));
    root.Add(Undeploy(options, shell));
    // The listings go under get and the single deployment under describe, while the words that
    // change something sit directly on the root.
    groups.Get->Add(Deployments(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Get->Add(Fleet(options, shell));
}

}  // namespace duvran::cli
