// A usage refusal comes before the first request. Every command that talks to the hub runs whole
// with its good line and a word its place takes but no value of it is (a text with a blank, zero, a
// name with a blank, a file that isn't there), in each option of the command and in each argument,
// against a hub that answers its reads: a run that ends with exit 2 has sent nothing, but where the
// refusal is made of the stored record (listed below, each with the record that decides), or is the
// question that no terminal can answer.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using Words = std::vector<std::string>;

// The places whose refusal of such a word is made of what the hub stores, and what decides it.
const std::map<std::string, std::string> kStoredDecides = {
    {"certificates authority set --eab-key-id", "a new binding needs both parts; the stored one has one"},
    {"certificates authority set --eab-secret", "a new binding needs both parts; the stored one has one"},
    {"certificates dns set --server", "the stored connection's provider has no name server"},
    {"provider set --tenant", "the stored provider's kind takes no tenant"},
    {"subscription key --username", "the stored subscription's type takes no user name"},
    {"subscription rotate-key --username", "the stored subscription's type takes no user name"},
};

// Words a place of the kind takes that are no value of it.
Words NoValues(cmdline::Place kind) {
    switch (kind) {
        case cmdline::Place::Value:
        case cmdline::Place::Number:
            return {"x y", "0"};
        case cmdline::Place::Name:
            return {"Bad Name"};
        case cmdline::Place::Path:
        case cmdline::Place::Input:
        case cmdline::Place::Undeclared:
            break;
    }
    return {"missing.file"};
}

// The hub of the row: its reads answered, its writes taken as it takes them.
void Answer(TestHub& hub, const PrintingCommand& row) {
    AnswerReads(hub, row.reads);
    for (const auto& [target, body] : row.writes) {
        const std::size_t space = target.find(' ');
        const HubReply sent = HubReply::Json(200, body);
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [sent](const RecordedRequest&) { return sent; });
    }
    const HubReply answer = HubReply::Json(200, row.answer);
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [answer](const RecordedRequest&) { return answer; });
}

// Every command that prints a reply, and the forms of writing commands whose options make them read
// more before they write (--like, --all, ...).
std::vector<PrintingCommand> Rows() {
    std::vector<PrintingCommand> rows = PrintingCommands();
    std::set<std::string> writing;
    for (const WritingCommand& row : WritingCommands()) writing.insert(row.name);
    for (const WritingCommand& row : WritingInvocations()) {
        if (!writing.contains(row.name)) rows.push_back({row.name, row.words, row.reads, "{}"});
    }
    return rows;
}

TEST(UsageBeforeRequests, AUsageRefusalComesBeforeTheFirstRequest) {
    testing::TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    // Each option and argument of each command once, with the first row of the command that runs it,
    // and again in each form that reads more.
    std::set<std::tuple<const cmdline::Command*, const void*, std::string>> tried;
    std::set<std::string> writing;
    for (const WritingCommand& row : WritingCommands()) writing.insert(row.name);
    std::set<std::string> decided;
    std::size_t runs = 0;
    // One world for every run: each is a fresh shell's on a fresh hub that answers the row's reads.
    RowWorld world;
    for (const PrintingCommand& row : Rows()) {
        const std::string form = writing.contains(row.name) ? std::string() : row.name;
        const auto parse = cmdline::Parser::Parse(*tree.Root, row.words);
        if (!parse.Errors().empty()) continue;
        const cmdline::Command& command = parse.Innermost().GetCommand();
        std::string path;
        for (const auto& token : parse.Tokens()) {
            if (token.Kind != cmdline::TokenKind::Command) continue;
            path += (path.empty() ? "" : " ") + token.Text;
        }
        std::vector<std::pair<std::string, Words>> lines;
        const auto doubleDash = std::find(row.words.begin(), row.words.end(), "--");
        for (const auto& option : command.Options()) {
            if (option->Arity().Max == 0 || option->IsTruthValue()) continue;
            if (!tried.insert({&command, option.get(), form}).second) continue;
            for (const std::string& word : NoValues(option->GetPlace())) {
                Words words(row.words.begin(), doubleDash);
                words.insert(words.end(), {std::string(option->Name()), word});
                words.insert(words.end(), doubleDash, row.words.end());
                lines.emplace_back(path + " " + std::string(option->Name()), std::move(words));
            }
        }
        for (const auto& argument : command.Arguments()) {
            const auto* result = parse.Find(*argument);
            if (result == nullptr || result->Tokens().empty()) continue;
            if (!tried.insert({&command, argument.get(), form}).second) continue;
            const auto at = std::find(row.words.begin(), row.words.end(), result->Tokens().front());
            if (at == row.words.end()) continue;
            for (const std::string& word : NoValues(argument->GetPlace())) {
                Words words = row.words;
                words[static_cast<std::size_t>(at - row.words.begin())] = word;
                lines.emplace_back(path + " <" + std::string(argument->Name()) + ">", std::move(words));
            }
        }
        for (const auto& [place, words] : lines) {
            SCOPED_TRACE(row.name + ": " + ::testing::PrintToString(words));
            Answer(world.Fresh(), row);
            const auto run = world.Run(words);
            ++runs;
            const auto requests = world.Hub().Requests();
            if (run.ExitCode != ExitCodes::kUsage || requests.empty()) continue;
            if (run.Error.starts_with("error: Can't ask for confirmation: no terminal.")) continue;
            if (kStoredDecides.contains(place)) {
                decided.insert(place);
                continue;
            }
            ADD_FAILURE() << place << " refused after " << requests.front().method << " "
                          << requests.front().target << ": " << run.Error;
        }
    }
    EXPECT_GT(runs, 1000u);
    // Each place listed still decides by the stored record: a list that outlives its reason fails.
    std::set<std::string> listed;
    for (const auto& [place, why] : kStoredDecides) listed.insert(place);
    EXPECT_EQ(decided, listed);
}

}  // namespace
}  // namespace duvran::cli
