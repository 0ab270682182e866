/*
 * Sends the typed text to the hub's search and prints the hits as a table, followed by a note on
 * what the hub matched but didn't return. Print works this out by counting the rows shown for each
 * kind and subtracting them from the hub's totals, so the rows must be gone through before the
 * totals.
 */
#include "cli/start/SearchCommands.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/SearchResult.h"

namespace duvran::cli {

namespace {

int Print(Session& call, const std::string& text, std::string_view body) {
    // The hub always sends both members; a reply without them reads as no hits and no counts.
    const auto result = DuvranClient::Read<contracts::SearchResult>(body);
    Table table({"TYPE", "NAME", "PROJECT", "DETAIL"});
    // Counted from zero, so this is the NAME column.
    table.NameColumn = 1;
    table.Empty = "No matches for '" + text + "'.";
    std::map<std::string, std::int64_t, std::less<>> shown;
    if (result.hits) {
        for (const auto& hit : contracts::Present(*result.hits)) {
            const std::string kind = hit.kind.value_or("");
            // Hits without a kind are counted under the empty string, the same key their TYPE cell
            // shows.
            ++shown[kind];
            table.Add({kind, hit.label.value_or(""), hit.project.value_or(""), hit.sublabel.value_or("")});
        }
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);

    std::map<std::string, std::int64_t> remaining;
    if (result.matched) {
        for (const auto& [kind, count] : *result.matched) {
            const auto seen = shown.find(kind);
            // With 12 matches of "api" and 10 rows shown, 2 remain; a kind with no rows keeps its
            // whole count. Zero or a negative difference is dropped, so a total lower than the
            // rows shown adds nothing to the note.
            const std::int64_t left = count - (seen == shown.end() ? 0 : seen->second);
            if (left > 0) remaining[kind] = left;
        }
    }
    if (remaining.empty()) return ExitCodes::kSuccess;
    std::string line = "More matches remain: ";
    bool first = true;
    // The map is ordered, so the kinds come out sorted by name whatever order the hub used.
    for (const auto& [kind, left] : remaining) {
        if (!first) line += ", ";
        first = false;
        line += std::to_string(left) + " of type '" + kind + "'";
    }
    call.Shell.Note(line + ". Type more of the name to narrow the search.");
    return ExitCodes::kSuccess;
}

}  // namespace

void SearchCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto search = Verb::Named("search", "Find projects, integrations, APIs and other things by name.");
    auto text =
        Verb::Required("text", "Two to a hundred characters of the name to find.", Verb::Place::Value);
    search->Add(text);
    root.Add(CommandActions::OnServer(
        std::move(search), options, shell, [text](Session& call, const cmdline::ParseResult& parse) {
            const std::string typed = parse.GetValue(*text);
            const std::vector<QueryPair> query{{"q", typed}};
            return call.Read(
                Routes::WithQuery("api/v1/search", query),
                [&call, &typed](std::string_view body) { return Print(call, typed, body); },
                contracts::RedactAs<contracts::SearchResult>);
        }));
}

}  // namespace duvran::cli
