/*
 * Lists the problems the hub reports as a table and offers, where one fits, a command that looks
 * further into each. AddTo registers the verb, whose action sends the typed filters and hands the
 * body to Print, and Print builds each row with the help of SubjectOf and ReadCommandOf. Those two
 * test the problem's fields in a fixed order and return at the first match, so the order of their
 * branches decides what is shown for a problem with several fields filled.
 */
#include "cli/telemetry/ProblemCommands.h"

#include <utility>
#include <vector>

#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

using contracts::Problem;

std::string Quoted(const std::string& value) {
    return ShellWords::Word(value);
}

// Has two layouts. On a terminal with headers, the detail, the hub's commands and the read command
// go on lines of their own under the row; otherwise they are joined into a ninth cell, so that
// piped output keeps a problem's text in its row.
int Print(Session& call, std::string_view body, std::string empty) {
    const Shell& shell = call.Shell;
    const bool wide = shell.OutputIsTerminal && !call.Invocation.NoHeaders;
    std::vector<std::string> headers{"SEVERITY", "KIND",  "ENVIRONMENT", "PROJECT",
                                     "SUBJECT",  "SINCE", "FIGURE",      "TITLE"};
    // The header count has to match the cells added below: eight in the wide layout, nine with
    // DETAIL.
    if (!wide) headers.emplace_back("DETAIL");
    Table table(std::move(headers));
    table.Empty = std::move(empty);
    for (const Problem& problem : DuvranClient::ReadArray<Problem>(body)) {
        std::vector<std::string> cells{
            problem.severity.value_or(""),
            problem.kind.value_or(""),
            problem.environment.value_or(""),
            problem.project.value_or(""),
            ProblemCommands::SubjectOf(problem).value_or(""),
            Cells::Time(problem.since ? std::optional<Moment>(problem.since->utc) : std::nullopt),
            problem.figure.value_or(""),
            problem.title.value_or(""),
        };
        const auto read = ProblemCommands::ReadCommandOf(problem);
        const std::string readLine = read ? "Read it with: " + *read : "";
        if (wide) {
            std::vector<std::string> lines{problem.detail.value_or("")};
            if (problem.commands) {
                // An empty command is left out like any empty line, not shown as its indent alone.
                for (const auto& command : *problem.commands) {
                    if (command && !command->empty()) lines.push_back("  " + *command);
                }
            }
            lines.push_back(readLine);
            table.Add(std::move(cells), std::move(lines));
            continue;
        }
        std::string detail = Problem::OneLine(problem.detail, problem.commands).value_or("");
        // The space goes in only between two texts that are both there, so a cell with just one of
        // them has no stray blank at its end or start.
        if (!detail.empty() && !readLine.empty()) detail += " ";
        cells.push_back(detail + readLine);
        table.Add(std::move(cells));
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

}  // namespace

// Tries the API, the integration, the agent and then the key. An API "shop/orders" gives "api
// orders", as the project has its own column, and an integration "sync" with version "1.2" gives
// "sync 1.2".
std::optional<std::string> ProblemCommands::SubjectOf(const Problem& problem) {
    if (problem.api) {
        // Cuts at the first slash only, so further slashes stay in the name; a value without a
        // slash is used whole.
        const auto slash = problem.api->find('/');
        return "api " + (slash == std::string::npos ? *problem.api : problem.api->substr(slash + 1));
    }
    if (problem.integration)
        return problem.version ? *problem.integration + " " + *problem.version : *problem.integration;
    if (problem.agentName) return *problem.agentName;
    if (problem.keyId) return "key " + *problem.keyId;
    return std::nullopt;
}

// Two kinds are matched before any field, because their fields alone would lead to a more general
// command. After that the first field that fits wins: an API "shop/orders" in "prod" gives "duvran
// metrics --api shop/orders --env prod", even if an integration is filled too.
std::optional<std::string> ProblemCommands::ReadCommandOf(const Problem& problem) {
    const std::string kind = problem.kind.value_or("");
    // Without an API this kind falls through to the field tests below.
    if (kind == "deployment-names-nothing" && problem.api)
        return "duvran describe apiversion " + Quoted(*problem.api);
    if (kind == "site-outside-allowed-networks") return "duvran settings get";
    if (problem.api) {
        std::string line = "duvran metrics --api " + Quoted(*problem.api);
        if (problem.environment) line += " --env " + Quoted(*problem.environment);
        return line;
    }
    // Both parts are needed to form the project/name target. A known environment leads to the
    // status there, whatever the version; the version is described only when no environment is
    // given.
    if (problem.project && problem.integration) {
        const std::string target = Quoted(*problem.project + "/" + *problem.integration);
        if (problem.environment) return "duvran status " + target + " --env " + Quoted(*problem.environment);
        if (!problem.version) return "duvran status " + target;
        return "duvran describe version " + target + " " + Quoted(*problem.version);
    }
    if (problem.apimInstance) return "duvran get apim-instances";
    // A problem with a hostname skips the agent command even if it has an agent id, and goes on to
    // the gateway and key tests.
    if (!problem.hostname && problem.agentId) return "duvran describe agent " + Quoted(*problem.agentId);
    if (problem.gateway) return "duvran describe gateway " + Quoted(*problem.gateway);
    if (problem.keyId) return "duvran describe apikey " + Quoted(*problem.keyId);
    return std::nullopt;
}

void ProblemCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    root.Add(CommandActions::OnServer(
        Verb::Named("problems", "List problems."), options, shell,
        [&options](Session& call, const cmdline::ParseResult& parse) {
            // Only what was typed narrows the list: a context's project or environment would hide
            // the problems of the others.
            const std::vector<QueryPair> query{
                {"environment", CommonOptions::Read(parse, *options.Common.Env)},
                {"project", CommonOptions::Read(parse, *options.Common.Project)}};
            // An empty list is worded by whether a filter was sent, so that a narrow filter isn't
            // taken for a hub without problems.
            std::string empty =
                Pages::Narrows(query) ? "No problems match the filters." : "No problems found.";
            // The body is an array of problems, and ReadArray in Print, RedactEachAs and the
            // expected kind here have to agree on that. The reader captures `call` and `empty` by
            // reference, so it must not be kept past this call.
            return call.Read(
                Routes::WithQuery("api/v1/summary/problems", query),
                [&call, &empty](std::string_view body) { return Print(call, body, empty); },
                contracts::RedactEachAs<Problem>, json::Value::Kind::Array);
        }));
}

}  // namespace duvran::cli
