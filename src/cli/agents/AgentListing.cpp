// duvran get agents and describe agent: the agents with their state, and one agent with how it
// reaches the hub, what its gateway serves and how what it runs compares with what it should run.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/agents/AgentCommands.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/fleet/AgentAssignments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/AgentRuns.h"
#include "contracts/api/ApimInstances.h"
#include "contracts/api/Page.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using AgentDocument = AgentCommands::AgentDocument;
using contracts::AgentSpec;

// Joins an optional list of optional texts, such as the runs, gateways or leafUrls of a spec.
// TextsOf turns the list into plain texts first, so callers pass the field as it was read, and
// RowOf may pass an absent list.
std::string Joined(const std::optional<std::vector<std::optional<std::string>>>& texts,
                   std::string_view separator) {
    return Cells::Joined(contracts::TextsOf(texts), separator);
}

// The four list flags, joined by "and": each flag given can only drop an agent, and with none
// given Keep returns true for every agent.
struct Filters {
    bool Online = false;
    bool Offline = false;
    bool Behind = false;
    bool Draining = false;

    // "--online and --behind": the flags given, in their order.
    std::string Text() const {
        // Stays empty when no flag is given, and EmptyText relies on that to choose its wording.
        // With Online and Draining set the result is "--online and --draining".
        std::string text;
        const std::pair<bool, std::string_view> flags[] = {
            {Online, "--online"}, {Offline, "--offline"}, {Behind, "--behind"}, {Draining, "--draining"}};
        for (const auto& [given, word] : flags) {
            if (!given) continue;
            if (!text.empty()) text += " and ";
            text += word;
        }
        return text;
    }

    // Online, offline and behind are judged from the presence, draining from the spec. An agent
    // without a presence fails --online and --offline alike, so it isn't counted as offline just
    // because its state is unknown.
    bool Keep(const AgentDocument& document) const {
        const auto presence = AgentAssignments::Presence(document);
        // An absent list and an empty one both mean that nothing is behind, so either one drops
        // the agent under --behind.
        if (Behind && !(presence && presence->behind && !presence->behind->empty())) return false;
        if (Online && !(presence && presence->online)) return false;
        if (Offline && !(presence && !presence->online)) return false;
        if (Draining && !(document.spec && document.spec->draining)) return false;
        return true;
    }
};

// Picks one of four sentences from whether an environment and flags were given. Environment "prod"
// with "--online" gives "No agents in environment prod match --online."; neither gives "No agents
// enrolled."
std::string EmptyText(const std::optional<std::string>& environment, const std::string& flags) {
    if (!environment) return flags.empty() ? "No agents enrolled." : "No agents match " + flags + ".";
    if (flags.empty()) return "No agents serve environment " + *environment + ".";
    return "No agents in environment " + *environment + " match " + flags + ".";
}

// Builds the eleven cells of one table row. Their order must match the column names ListAgents
// gives the table, so a column added or moved there has to change here too.
std::vector<std::string> RowOf(const AgentDocument& document, Moment now) {
    // A document without a spec is still listed: the default spec leaves its name, host and
    // version cells empty.
    const AgentSpec spec = document.spec.value_or(AgentSpec{});
    const auto presence = AgentAssignments::Presence(document);
    // One branch of the conditional is a temporary, so the whole expression yields one. Binding it
    // to a const reference keeps it alive until the function returns.
    const auto& behind =
        presence ? presence->behind : std::optional<std::vector<std::optional<std::string>>>{};
    return {spec.name.value_or(""),
            document.id.value_or(""),
            spec.host.value_or(""),
            Joined(spec.runs, ","),
            AgentCommands::Status(AgentCommands::Online(document), spec.draining),
            AgentCommands::AsText(AgentAssignments::Written(spec)),
            AgentAssignments::Projects(document),
            spec.buildVersion.value_or(""),
            Joined(behind, ", "),
            spec.lastStatus ? Cells::Ago(spec.lastStatus->at, now) : std::string(),
            AgentCommands::Runtimes(spec.lastStatus)};
}

// "edge revision 4, lan revision 7 refused", or "no revision".
std::string TablesText(const contracts::ApimInstanceReport& report) {
    // A missing status, missing tables and an empty list all end as "no revision". The text is
    // returned as joined, and AddGateway passes it through TerminalText::Visible together with the
    // rest of its row.
    std::string text;
    if (report.status && report.status->tables) {
        for (const contracts::ApimInstanceTable& table : contracts::Present(report.status->tables)) {
            if (!text.empty()) text += ", ";
            text += table.gateway.value_or("") + " revision " + std::to_string(table.revision);
            if (table.refused) text += " refused";
        }
    }
    return text.empty() ? "no revision" : text;
}

// Writes each entrance as name=address (kind), with https standing in for a missing kind. Both an
// absent list and one that yields no entrance give "-". The text goes through
// TerminalText::Visible here, so AddGateway can add it unchanged.
std::string EntrancesText(const AgentSpec& spec) {
    std::string text;
    if (!spec.entrances) return "-";
    for (const contracts::AgentEntrance& entrance : contracts::Present(spec.entrances)) {
        if (!text.empty()) text += ", ";
        text += entrance.name.value_or("") + "=" + entrance.address.value_or("") + " (" +
                entrance.kind.value_or("https") + ")";
    }
    return text.empty() ? "-" : TerminalText::Visible(text);
}

}  // namespace

// Parses the body, redacts the parsed value in place and writes that value in the session's
// format, never the raw body. The page flag names the shape to redact by: true for the list body
// of ListAgents, false for the single agent that DescribeAgent and RevokeAgent print. It has to
// fit the body, since the redaction follows the type.
void AgentCommands::PrintRedacted(Session& session, std::string_view body, bool page) {
    // A write answered with blanks only is answered without a body, as the table takes it.
    if (text::Trim(body).empty()) return;
    json::Value shown = json::Parse(body);
    if (page) {
        contracts::RedactAs<contracts::Page<AgentDocument>>(shown);
    } else {
        contracts::RedactAs<AgentDocument>(shown);
    }
    Records::Write(session.Shell.Out, shown, session.Invocation.Format);
}

// Sums up the reported runtimes. A degraded one counts as running, a crashed one as failed, and a
// state outside these four is in neither count. One running, one degraded and one crashed runtime
// give "2 running, 1 failed".
std::string AgentCommands::Runtimes(const std::optional<contracts::AgentStatus>& report) {
    std::size_t running = 0;
    std::size_t failed = 0;
    if (report && report->runtimes) {
        using State = contracts::RuntimeState;
        for (const contracts::RuntimeStatus& runtime : contracts::Present(report->runtimes)) {
            if (runtime.state == State::running || runtime.state == State::degraded) ++running;
            if (runtime.state == State::crashed || runtime.state == State::failed) ++failed;
        }
    }
    std::string text = std::to_string(running) + " running";
    // The failed part is left out at zero, so a missing report reads "0 running".
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    return text;
}

std::shared_ptr<cmdline::Command> AgentCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("agents", "List the agents with their status and last sync.");
    auto online = Verb::Flag("--online", "Show only online agents.");
    auto offline = Verb::Flag("--offline", "Show only offline agents.");
    auto behind =
        Verb::Flag("--behind", "Show only agents whose image or bundle is behind the hub's release.");
    auto draining = Verb::Flag("--draining", "Show only draining agents.");
    for (const auto& flag : {online, offline, behind, draining}) command->Add(flag);
    // The action captures the options by value because it needs the parse result and so runs after
    // this function has returned.
    return CommandActions::OnServer(
        command, options, shell,
        [online, offline, behind, draining](Session& session, const cmdline::ParseResult& parse) {
            return ListAgents(session, CommonOptions::Read(parse, *online),
                              CommonOptions::Read(parse, *offline), CommonOptions::Read(parse, *behind),
                              CommonOptions::Read(parse, *draining));
        });
}

int AgentCommands::ListAgents(Session& session, bool online, bool offline, bool behind, bool draining) {
    // Refused before any request is sent. Keep can't be true for both flags at once, so together
    // they would empty the table whatever the hub holds.
    if (online && offline) {
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "--online and --offline can't be used together."));
    }
    const Filters filters{online, offline, behind, draining};
    // Only the option narrows the list: an environment of the context or the process is no filter.
    const std::optional<std::string>& environment = session.Invocation.EnvironmentOption;
    std::string route(Routes::kAgents);
    // The environment goes to the hub as a query parameter, while the four flags are matched here
    // against each document as the table is filled.
    if (environment) {
        const std::array<QueryPair, 1> query{QueryPair{"environment", *environment}};
        route = Routes::WithQuery(Routes::kAgents, query);
    }
    const ApiResponse reply = Pages::ReadAll(session.HubClient, route, *session.Wait, session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    if (session.Invocation.Format != OutputFormat::Table) {
        PrintRedacted(session, reply.Body, true);
        return ExitCodes::kSuccess;
    }
    Table table({"name", "id", "host", "runs", "status", "capabilities", "projects", "version", "behind",
                 "last sync", "runtimes"});
    table.Empty = EmptyText(environment, filters.Text());
    // Taken once, so that the "last sync" ages of all rows are measured from the same moment.
    const Moment now = session.Shell.Clock.Now();
    for (const AgentDocument& document : Pages::RowsOf<AgentDocument>(reply.Body)) {
        if (filters.Keep(document)) table.Add(RowOf(document, now));
    }
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

std::shared_ptr<cmdline::Command> AgentCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("agent", "Show an agent with what it should run and what it runs.");
    auto agent = AgentArgument();
    command->Add(agent);
    return CommandActions::OnServer(command, options, shell,
                                    [agent](Session& session, const cmdline::ParseResult& parse) {
                                        return DescribeAgent(session, parse.GetValue(*agent));
                                    });
}

// Builds the rows every described agent has and returns the detail unwritten, so that
// DescribeAgent can append more rows before it prints. The rows appear in the order they are
// added.
Detail AgentCommands::Header(const AgentDocument& document, Moment now) {
    const AgentSpec spec = document.spec.value_or(AgentSpec{});
    std::string status = Status(Online(document), spec.draining);
    // The start time is added only while the agent is draining, so a drainingSince left in the
    // spec afterwards isn't shown.
    if (spec.draining && spec.drainingSince) status += " since " + Cells::Time(spec.drainingSince->utc);
    const std::string capabilities = AsText(AgentAssignments::Written(spec));
    Detail detail;
    detail.Add("agent", spec.name);
    detail.Add("ID", document.uid);
    detail.Add("host", spec.host);
    detail.Add("status", status);
    detail.Add("environments", Listed(contracts::TextsOf(spec.environments)));
    detail.Add("capabilities", capabilities.empty() ? "-" : TerminalText::Visible(capabilities));
    detail.Add("projects", AgentAssignments::Projects(document));
    // An agent that never reported reads "no sync yet" here, where the table of RowOf leaves the
    // cell empty.
    detail.Add("last sync",
               spec.lastStatus ? Cells::Ago(spec.lastStatus->at, now) : std::string("no sync yet"));
    detail.Add("version", spec.buildVersion.value_or("-"));
    return detail;
}

// Adds the rows for an agent that runs a gateway. The first three come from the spec; the last
// needs a further read from the hub, and its failure changes that one row without failing the
// command.
void AgentCommands::AddGateway(Session& session, Detail& detail, std::string_view agentId,
                               const AgentSpec& spec) {
    detail.Add("runs", Joined(spec.runs, ","));
    detail.Add("entrances", EntrancesText(spec));
    const std::string gateways = Joined(spec.gateways, ", ");
    detail.Add("serves gateways", gateways.empty() ? "none (add capability gateway=<name>)" : gateways);

    // The reports are a courtesy: a hub that can't give them leaves the row "not reported".
    std::optional<contracts::ApimInstanceReport> found;
    // Set by the callback through a reference, so it must be declared before the reader and
    // outlive it.
    bool failed = false;
    auto rows = Pages::ReadAll<contracts::ApimInstanceReport>(
        session.HubClient, "api/v1/apim/instances", [&failed](const ApiResponse&) { failed = true; },
        *session.Wait, session.Shell.Stop());
    try {
        // The first report of this agent is kept, but the loop still reads to the end. A failure
        // on a later page therefore also gives "not reported", even when a match was already
        // found.
        while (auto row = rows.Next()) {
            if (!found && row->agentId == agentId) found = std::move(*row);
        }
    } catch (const json::JsonError&) {
        // A page that can't be read as JSON counts the same as a refused one.
        failed = true;
    }
    if (failed || !found) {
        detail.Add("APIM instance", "not reported");
        return;
    }
    std::string text = found->online ? "online" : "offline";
    text += ", last status " + Cells::Ago(found->at, session.Shell.Clock.Now());
    text += ", has " + TablesText(*found);
    if (found->status && found->status->limitsCountedAlone) text += ", subscription limits per APIM instance";
    detail.Add("APIM instance", TerminalText::Visible(text));
}

// Finds the agent by the argument, then reads it again by its id and describes that second reply.
// The integrations' diff is a third read, made after the description is printed.
int AgentCommands::DescribeAgent(Session& session, std::string_view agent) {
    Found found = Find(session, agent);
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    const std::string id = found.Agent->id.value_or("");
    const ApiResponse reply = session.HubClient.Get(Routes::Agent(id), session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // Checked before the format is looked at, so the table and the other formats refuse an
    // unreadable reply in the same way.
    if (!Shape(*found.Agent).WithoutSpec().Read(reply.Body))
        return session.Shell.Fail(ApiFailure::UnreadableReply());
    if (session.Invocation.Format != OutputFormat::Table) {
        // A body that is no record is no description: the unreadable reply, never nothing.
        JsonRows::RequireAnswer(reply.Body);
        PrintRedacted(session, reply.Body, false);
        return ExitCodes::kSuccess;
    }
    const auto document = DuvranClient::Read<AgentDocument>(reply.Body);
    const AgentSpec spec = document.spec.value_or(AgentSpec{});
    Detail detail = Header(document, session.Shell.Clock.Now());
    detail.Add("reaches the hub via", spec.via);
    std::string addresses = Joined(spec.leafUrls, ", then ");
    detail.Add("hub addresses", addresses.empty() ? "-" : TerminalText::Visible(addresses));
    const auto presence = AgentAssignments::Presence(document);
    // An absent value counts as false, so the row appears only when the hub states that it still
    // accepts the old bundle's telemetry.
    if (presence && presence->previousBundleTelemetryAccepted.value_or(false)) {
        detail.Add("previous site bundle",
                   "the hub still accepts telemetry sent with it until the site runs the new bundle and has "
                   "sent what it kept");
        const std::array<std::string, 2> under{
            "To shut it out now, revoke the agent, which stops everything the site runs:",
            "duvran agent revoke " + ShellWords::Word(document.id.value_or(""))};
        detail.AddUnder(under);
    }
    // Has to come before the detail is written, since it adds to the same detail.
    if (contracts::AgentRuns::RunsGateway(spec)) AddGateway(session, detail, document.id.value_or(""), spec);
    detail.Write(session.Shell.Out);
    // An agent that runs no integrations has nothing to compare, so the diff isn't requested and
    // the command ends here with success.
    if (!contracts::AgentRuns::RunsIntegrations(spec)) return ExitCodes::kSuccess;

    const ApiResponse diff = session.HubClient.Get(Routes::Agent(id) + "/diff", session.Shell.Stop());
    // The description is already printed by now: a failed diff leaves it on the screen and still
    // makes the command fail.
    if (!diff.Ok()) return session.Fail(diff);
    const auto rows = DuvranClient::Read<contracts::AgentDiff>(diff.Body);
    // The blank line parts the description from the diff rows and is left out when there are none.
    if (rows.rows && !rows.rows->empty()) session.Shell.Out.WriteLine("");
    // The status is passed as a pointer into the local spec, or null when the agent has not
    // reported, so it is valid only during this call.
    WriteDiff(session, &rows, spec.lastStatus ? &*spec.lastStatus : nullptr, true);
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli
