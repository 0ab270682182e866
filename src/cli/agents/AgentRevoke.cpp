// duvran agent revoke and delete agent: shutting a site bundle out for good, then removing the
// record of the revoked agent. Both ask first.
#include <string>

#include "cli/agents/AgentCommands.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/AgentRuns.h"

namespace duvran::cli {

namespace {

using AgentDocument = AgentCommands::AgentDocument;

// Builds both commands, which differ in their word, their help and the function they run. That
// function is a plain pointer, so RevokeAgent and DeleteAgent must stay static and keep the same
// signature. The action holds the options by reference, so they must outlive the command.
std::shared_ptr<cmdline::Command> Removal(TreeOptions& options, Shell& shell, cmdline::SymbolText word,
                                          cmdline::SymbolText help,
                                          int (*run)(Session&, std::string_view agent, bool yes)) {
    auto command = Verb::Named(word, help);
    auto agent = AgentCommands::AgentArgument();
    command->Add(agent);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [&options, agent, run](Session& session, const cmdline::ParseResult& parse) {
            return run(session, parse.GetValue(*agent), CommonOptions::Read(parse, *options.Common.Yes));
        });
}

// The agent the argument names, after the target line; none, with the refusal printed, when the
// lookup refuses it.
std::optional<AgentDocument> Targeted(Session& session, std::string_view agent, int& refused) {
    AgentCommands::Found found = AgentCommands::FindStored(session, agent);
    if (found.Refusal) {
        // The exit code leaves through the parameter because the empty result can't carry it. It
        // is written only on a refusal, so callers read it only when no agent came back.
        refused = session.Shell.Fail(*found.Refusal);
        return std::nullopt;
    }
    // Printed after the lookup has succeeded, so a refused argument shows no target line.
    TargetLine::PrintServer(session);
    // A member of a local isn't moved implicitly on return; without the move the document would be
    // copied.
    return std::move(found.Agent);
}

}  // namespace

std::shared_ptr<cmdline::Command> AgentCommands::Revoke(TreeOptions& options, Shell& shell) {
    return Removal(options, shell, "revoke", "Revoke an agent and stop everything its site runs.",
                   RevokeAgent);
}

std::shared_ptr<cmdline::Command> AgentCommands::Delete(TreeOptions& options, Shell& shell) {
    return Removal(options, shell, "agent", "Delete a revoked agent's record.", DeleteAgent);
}

// Looks the agent up, asks, and only then sends the revocation. The notes at the end rest on the
// document read before it, so they tell the state the agent had when the command started.
int AgentCommands::RevokeAgent(Session& session, std::string_view agent, bool yes) {
    Shell& shell = session.Shell;
    int refused = 0;
    const std::optional<AgentDocument> document = Targeted(session, agent, refused);
    if (!document) return refused;
    const std::string name = NameOf(*document);
    const std::string id = document->id.value_or("");
    const Confirmation::Stop stop = Confirmation::Stopped(
        shell,
        Confirmation::Ask(
            shell, "Revoking agent '" + name + "' stops everything its site runs. You can't undo this.",
            "Revoke it?", yes));
    // Nothing has been changed on the hub yet, so stopping here leaves the agent as it was.
    if (stop.Stopped) return stop.ExitCode;

    const ApiResponse reply = session.HubClient.Send("POST", Routes::Agent(id) + "/revoke", std::nullopt,
                                                     session.Headers(), shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The answer is read as the agent in every format before the line made of what was sent.
    if (const int code = Written::Answered(session, [&] {
            Written::ReadAs(reply.Body, contracts::RedactAs<AgentDocument>);
            Written::Answering(Shape(*document), reply.Body);
            const std::optional<std::string> details[] = {Written::Revision(reply.Revision)};
            Written::Line(session, "agent", name, "revoked", details);
            // In table format the line above is the whole answer; the other formats also get the
            // agent from the reply, redacted.
            if (session.Invocation.Format != OutputFormat::Table) PrintRedacted(session, reply.Body, false);
        }))
        return code;
    // The notes and the suggestion follow only an accepted and readable answer, since both
    // failures have returned by now.
    if (Online(*document) == false) shell.Note(OfflineRevoked(name));
    if (document->spec && contracts::AgentRuns::RunsGateway(*document->spec)) shell.Note(RevocationNote());
    // Suggests the id rather than the name used in the messages, written as a shell word so that
    // the command can be pasted.
    shell.Suggest(session.Lines(), "To delete the record once the site is decommissioned, run:",
                  {"duvran delete agent " + ShellWords::Word(id)});
    return ExitCodes::kSuccess;
}

// Follows the same steps as RevokeAgent, but passes no warning text with its question and reads
// the record once more before deleting it.
int AgentCommands::DeleteAgent(Session& session, std::string_view agent, bool yes) {
    Shell& shell = session.Shell;
    int refused = 0;
    const std::optional<AgentDocument> document = Targeted(session, agent, refused);
    if (!document) return refused;
    const std::string name = NameOf(*document);
    const std::string id = document->id.value_or("");
    // Whether the agent was revoked is the hub's to judge: it refuses what it doesn't allow.
    const Confirmation::Stop stop =
        Confirmation::Stopped(shell, Confirmation::Asked(shell, {}, "Delete agent '" + name + "'?", yes));
    if (stop.Stopped) return stop.ExitCode;

    const std::string route = Routes::Agent(id);
    // Must come before the DELETE, as the record can't be read once it is gone. A failed read
    // doesn't stop the deletion.
    const auto before = session.ReadBeforeDelete(route, Shape(*document));
    const ApiResponse reply =
        session.HubClient.Send("DELETE", route, std::nullopt, session.Headers(), shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    Written::Line(session, "agent", name, "deleted");
    // Gets the earlier reply only when that read succeeded, else null. The pointer leads into the
    // local result, which outlives the call.
    Written::Record(session, "agent", WrittenAddress{id}, "deleted",
                    before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

// The wording for an agent that was offline when it was revoked: the revocation alone doesn't stop
// its site, so the note names the step to take on the host.
std::string AgentCommands::OfflineRevoked(std::string_view name) {
    return "note: agent '" + std::string(name) +
           "' is offline: its site keeps running. Stop the stack on the site's host to stop it now.";
}

}  // namespace duvran::cli
