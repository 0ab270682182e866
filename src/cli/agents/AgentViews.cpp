// duvran agent desired, status and diff: what the hub placed on one agent, what the agent last
// reported, and how the two compare. Nothing is changed on the hub.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/agents/AgentCommands.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/AgentDesired.h"
#include "contracts/json/DuvranJson.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::AgentDiff;
using contracts::AgentDiffRow;
using contracts::AgentStatus;
using contracts::RuntimeStatus;
using AgentDocument = AgentCommands::AgentDocument;
using View = std::function<int(Session& session, std::string_view agent)>;

// A digest keeps its algorithm and enough of its hex to tell bundles apart.
constexpr std::size_t kBundleCharacters = 19;

// An enumerator as a cell: its name in lower case; one newer than this build is its number.
template <class E>
std::string Word(E value) {
    // The value goes through the JSON writer first. A named value comes back in quotes, a number
    // without them. The quoted form of absent has 8 characters, so substr(1, 6) leaves the bare
    // word, while a number fails the quote test and passes through unchanged.
    std::string word = contracts::DuvranJson::Write(value, contracts::DuvranJson::Strict);
    if (word.size() >= 2 && word.front() == '"') word = word.substr(1, word.size() - 2);
    return Cells::Word(word);
}

// Takes pointers so that the optionals aren't copied; none of the pointers may be null. An unset
// part keeps its place as empty text: "prod", unset and "orders" joined by "/" give
// "prod//orders", so a gap stays visible.
std::string Joined(std::initializer_list<const std::optional<std::string>*> parts,
                   std::string_view separator) {
    std::string text;
    bool first = true;
    for (const auto* part : parts) {
        // A flag decides this rather than text.empty(), because an unset first part leaves the
        // text empty and the separator after it is still due.
        if (!first) text += separator;
        first = false;
        if (*part) text += **part;
    }
    return text;
}

// Counts code points, not bytes, so a cut never falls inside a multi-byte character. Unset text
// gives empty text and text shorter than the count comes back whole. A digest that starts with
// "sha256:" spends 7 of its 19 characters on that prefix and keeps 12 of hex.
std::string FirstCharacters(const std::optional<std::string>& text, std::size_t count) {
    if (!text) return {};
    std::size_t at = 0;
    for (std::size_t kept = 0; kept < count && at < text->size(); ++kept) text::NextCodePoint(*text, at);
    return text->substr(0, at);
}

void WriteTable(Session& session, const Table& table) {
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
}

// The first runtime of each deployment counts: a report that lists one twice is read as its first.
std::unordered_map<std::string_view, const RuntimeStatus*> ByDeployment(const AgentStatus* status) {
    // Keys are views of the UIDs inside the status and values point at its runtimes, so the index
    // must not outlive the status it was built from. Present has to yield references into the
    // list, not copies, for these addresses to hold.
    std::unordered_map<std::string_view, const RuntimeStatus*> index;
    // A missing status gives an empty index, so callers can look up in it without a check of their
    // own.
    if (status == nullptr || !status->runtimes) return index;
    for (const RuntimeStatus& runtime : contracts::Present(status->runtimes)) {
        if (runtime.deploymentUid) index.try_emplace(*runtime.deploymentUid, &runtime);
    }
    return index;
}

// Joins two lists of the same reply by deployment UID. The placed deployments give the rows and
// their order, and the details only fill the last column. A detail without a placed deployment
// adds no row.
int PrintDesiredView(Session& session, const AgentDocument& agent, std::string_view body) {
    const auto view = DuvranClient::Read<contracts::AgentDesiredView>(body);
    // A reply without its lists has nothing placed; a deployment detailed twice keeps its first.
    std::unordered_map<std::string_view, const std::vector<std::optional<contracts::Capability>>*> matched;
    if (view.runtimes) {
        for (const contracts::DesiredRuntimeDetail& detail : contracts::Present(view.runtimes)) {
            if (!detail.deploymentUid) continue;
            // A detail without requirements is stored as a null pointer and still takes the place
            // of its UID, so a second detail for the same deployment can't replace it. Keys and
            // pointers refer into view, which stays alive until the table is written.
            matched.try_emplace(*detail.deploymentUid,
                                detail.matchedRequirements ? &*detail.matchedRequirements : nullptr);
        }
    }
    Table table({"deployment", "version", "bundle", "camel", "state", "matched requirements"});
    table.Empty = "No deployments placed on agent " + AgentCommands::NameOf(agent) + ".";
    if (view.desired && view.desired->runtimes) {
        for (const contracts::RuntimeSpec& runtime : contracts::Present(view.desired->runtimes)) {
            std::string requirements;
            if (runtime.uid) {
                // Both tests are needed: the UID may have no detail, or its detail may be the null
                // pointer stored above. Either way the cell stays empty and the row is still
                // printed.
                if (auto found = matched.find(*runtime.uid); found != matched.end() && found->second) {
                    // AsText is given plain capabilities while the reply holds optional ones, so
                    // those that are present are copied into a list of their own.
                    std::vector<contracts::Capability> present;
                    for (const contracts::Capability& pair : contracts::Present(*found->second))
                        present.push_back(pair);
                    requirements = AgentCommands::AsText(present);
                }
            }
            std::string camel = runtime.runtime.value_or("");
            // The space is added only when a runtime name stands before it: "main" with "4.8"
            // gives "main 4.8", and a version alone gives "4.8" without a leading blank.
            if (runtime.camelVersion) camel += (camel.empty() ? "" : " ") + *runtime.camelVersion;
            table.Add({Joined({&runtime.environment, &runtime.project, &runtime.name}, "/"),
                       runtime.version.value_or(""), FirstCharacters(runtime.bundleDigest, kBundleCharacters),
                       std::move(camel), Word(runtime.state), std::move(requirements)});
        }
    }
    WriteTable(session, table);
    return ExitCodes::kSuccess;
}

int PrintStatusView(Session& session, const AgentDocument& agent, std::string_view body) {
    const auto status = DuvranClient::Read<AgentStatus>(body);
    // Read once, so that every age in this output is measured from the same moment.
    const Moment now = session.Shell.Clock.Now();
    Detail detail;
    detail.Add("version", status.buildVersion);
    detail.Add("cache", std::to_string(status.cacheBytes) + " bytes");
    detail.Add("reported", Cells::Ago(status.at, now));
    detail.Write(session.Shell.Out);
    session.Shell.Out.WriteLine("");

    Table table({"deployment", "state", "version", "pid", "restarts", "last exit", "since", "detail"});
    table.Empty = "No deployment reported by agent " + AgentCommands::NameOf(agent) + ".";
    // A report without a runtime list still gets its detail block and a table; the table then has
    // no rows and carries the text set in Empty.
    if (status.runtimes) {
        for (const RuntimeStatus& runtime : contracts::Present(status.runtimes)) {
            table.Add({AgentCommands::DeploymentCell(runtime.deploymentUid, runtime.environment,
                                                     runtime.project, runtime.name),
                       Word(runtime.state), runtime.version.value_or(""), Cells::Number(runtime.pid),
                       std::to_string(runtime.restarts), Cells::Number(runtime.lastExitCode),
                       Cells::Ago(runtime.since, now), runtime.detail.value_or("")});
        }
    }
    WriteTable(session, table);
    return ExitCodes::kSuccess;
}

// Resolves the agent and reads one route under it; the printer gets the body in table format.
int ReadUnder(Session& session, std::string_view agent, std::string_view suffix,
              int (*print)(Session&, const AgentDocument&, std::string_view), contracts::Redaction shown) {
    AgentCommands::Found found = AgentCommands::Find(session, agent);
    // The refusal has to be tested before Agent is dereferenced on the next line.
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    // A reference into found, which the printing callback also holds by reference. The callback
    // must therefore run before session.Read returns and must not be kept for later.
    const AgentDocument& document = *found.Agent;
    return session.Read(
        Routes::Agent(document.id.value_or("")) + std::string(suffix),
        [&session, &document, print](std::string_view body) { return print(session, document, body); },
        shown);
}

// Builds the verb shared by the three views: one agent argument and an action that opens a session
// on the server and hands it to the given view. The view's return value becomes the action's
// result.
std::shared_ptr<cmdline::Command> ViewCommand(TreeOptions& options, Shell& shell, cmdline::SymbolText word,
                                              cmdline::SymbolText help, View view) {
    auto command = Verb::Named(word, help);
    auto agent = AgentCommands::AgentArgument();
    command->Add(agent);
    return CommandActions::OnServer(
        command, options, shell,
        [agent, view = std::move(view)](Session& session, const cmdline::ParseResult& parse) {
            // The value is looked up through the same argument object that was added to the
            // command, which is why the action captures it.
            return view(session, parse.GetValue(*agent));
        });
}

}  // namespace

std::shared_ptr<cmdline::Command> AgentCommands::DesiredView(TreeOptions& options, Shell& shell) {
    return ViewCommand(options, shell, "desired", "Print the deployments the agent should run.",
                       PrintDesired);
}

std::shared_ptr<cmdline::Command> AgentCommands::StatusView(TreeOptions& options, Shell& shell) {
    return ViewCommand(options, shell, "status", "Print what the agent last reported.", PrintStatus);
}

std::shared_ptr<cmdline::Command> AgentCommands::DiffView(TreeOptions& options, Shell& shell) {
    return ViewCommand(options, shell, "diff",
                       "Compare what the agent runs with its deployments (exits 1 when out of sync).",
                       PrintDiff);
}

// Gives code outside this source file access to Word, which is local to it, so that states are
// spelled the same everywhere.
std::string AgentCommands::StateWord(contracts::RuntimeState state) {
    return Word(state);
}

// The contract type named for redaction is the one PrintDesiredView parses the body as. The two
// have to change together.
int AgentCommands::PrintDesired(Session& session, std::string_view agent) {
    return ReadUnder(session, agent, "/desired", PrintDesiredView,
                     contracts::RedactAs<contracts::AgentDesiredView>);
}

int AgentCommands::PrintStatus(Session& session, std::string_view agent) {
    return ReadUnder(session, agent, "/status", PrintStatusView, contracts::RedactAs<AgentStatus>);
}

// Doesn't go through ReadUnder, because it needs the parsed rows after printing to choose the exit
// code. A failed lookup, request or print returns its own code first; only then does the
// comparison count.
int AgentCommands::PrintDiff(Session& session, std::string_view agent) {
    Found found = Find(session, agent);
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    const AgentDocument& document = *found.Agent;
    const ApiResponse reply =
        session.HubClient.Get(Routes::Agent(document.id.value_or("")) + "/diff", session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // Read before anything is printed: the exit code comes from the rows in every format, and a
    // reply that has none to read is refused whole.
    const auto diff = DuvranClient::Read<AgentDiff>(reply.Body);
    const int printed = session.PrintRead(
        reply,
        [&](std::string_view) {
            // The process IDs come from the last status stored in the agent document, not from the
            // diff reply. Without a spec or a last status this is null and the table simply shows
            // no process IDs.
            const AgentStatus* last =
                document.spec && document.spec->lastStatus ? &*document.spec->lastStatus : nullptr;
            WriteDiff(session, &diff, last, false);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<AgentDiff>);
    if (printed != ExitCodes::kSuccess) return printed;
    // No row list means nothing is out of step, so it counts as success.
    if (!diff.rows) return ExitCodes::kSuccess;
    for (const AgentDiffRow& row : contracts::Present(diff.rows)) {
        // An unset outcome also compares unequal to "in-sync", so a row without one makes the
        // command report a difference. One such row is enough, and the output has been printed in
        // full by then.
        if (row.outcome != "in-sync") return ExitCodes::kRefused;
    }
    return ExitCodes::kSuccess;
}

// Both pointers may be null: without a diff the table has no rows, and without a status the rows
// lack what only the agent's report can give. The deadline flag adds a heading here and a cell in
// each row below, and the two must stay in step.
void AgentCommands::WriteDiff(Session& session, const AgentDiff* diff, const AgentStatus* status,
                              bool withStopDeadline) {
    std::vector<std::string> columns{"deployment", "desired", "actual", "diff"};
    if (withStopDeadline) columns.emplace_back("stop deadline");
    Table table(std::move(columns));
    if (diff != nullptr && diff->rows) {
        const auto reported = ByDeployment(status);
        for (const AgentDiffRow& row : contracts::Present(diff->rows)) {
            // Stays null when the row has no UID or the status doesn't list that deployment, so
            // each use below has to allow for null.
            const RuntimeStatus* runtime = nullptr;
            if (row.deploymentUid) {
                if (auto found = reported.find(*row.deploymentUid); found != reported.end())
                    runtime = found->second;
            }
            std::string desired = Word(row.desiredState);
            if (row.desiredVersion && !row.desiredVersion->empty())
                desired = *row.desiredVersion + " " + desired;
            std::string actual = Word(row.actualState);
            // An absent runtime shows only its state, even if the row or the last status still
            // carries a version or a process ID. Otherwise version "1.4" and process 812 wrap the
            // state word, as in "1.4 <state> (pid 812)".
            if (row.actualState != contracts::RuntimeState::absent) {
                if (row.actualVersion && !row.actualVersion->empty())
                    actual = *row.actualVersion + " " + actual;
                if (runtime != nullptr && runtime->pid)
                    actual += " (pid " + std::to_string(*runtime->pid) + ")";
            }
            std::vector<std::string> cells{
                DeploymentCell(row.deploymentUid, row.environment, row.project, row.name), std::move(desired),
                std::move(actual), Outcome(row)};
            if (withStopDeadline) cells.push_back(StopDeadline(runtime));
            table.Add(std::move(cells));
        }
    }
    WriteTable(session, table);
}

std::string AgentCommands::DeploymentCell(const std::optional<std::string>& deploymentUid,
                                          const std::optional<std::string>& environment,
                                          const std::optional<std::string>& project,
                                          const std::optional<std::string>& name) {
    // The environment alone decides whether a deployment record is assumed. With it set, a missing
    // project or name only leaves an empty part in the path.
    if (!environment) return deploymentUid.value_or("") + " (no deployment record)";
    return Joined({&environment, &project, &name}, "/");
}

std::string AgentCommands::Outcome(const AgentDiffRow& row) {
    const bool hasDetail = row.detail && !row.detail->empty();
    // For an absent runtime the detail replaces the outcome altogether, so this has to come before
    // the two are joined below.
    if (row.actualState == contracts::RuntimeState::absent && hasDetail) return *row.detail;
    std::string outcome = row.outcome.value_or("");
    // Works on a copy: "in-sync" becomes "in sync" for display only, because PrintDiff compares
    // the row's own hyphenated text. Hyphens in the detail are left alone.
    for (char& c : outcome) {
        if (c == '-') c = ' ';
    }
    if (!hasDetail) return outcome;
    // A row without its outcome says what its detail says.
    return outcome.empty() ? *row.detail : outcome + ": " + *row.detail;
}

}  // namespace duvran::cli
