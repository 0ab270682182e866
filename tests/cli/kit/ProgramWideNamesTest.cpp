// An option means one thing on a command. Where a command's own option takes the name of an option
// that holds for the whole program (--server, --project, ...), the own one wins every token, so each
// such pair is resolved: the help shows the name once, with its meaning there, and given where the own
// option doesn't apply, the command refuses it before anything is sent and names the other ways to
// say what the program-wide option says. A command of the tree that shadows a name without a row
// here fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The names of the command's own options that a program-wide option also has.
std::set<std::string> Shadowed(const cmdline::Command& command, const TreeOptions& options) {
    std::set<std::string> names;
    for (const auto& wide : options.Common.Recursive()) {
        std::vector<std::string_view> all{wide->Name()};
        for (const auto& alias : wide->Aliases()) all.push_back(alias);
        for (const auto& own : command.Options()) {
            if (own == wide) continue;
            for (std::string_view name : all) {
                if (own->HasName(name)) names.insert(std::string(name));
            }
        }
    }
    return names;
}

struct Resolved {
    const char* command;  // its words in the tree
    const char* name;     // the name its own option shares
    Words line;           // the command with the own option where it doesn't apply
    Words says;           // what the refusal names: the other ways to choose what the name chooses
};

const std::vector<Resolved>& Resolutions() {
    static const std::vector<Resolved> rows = {
        {"certificates dns add",
         "--server",
         {"certificates", "dns", "add", "n", "--provider", "cloudflare", "--zone", "example.com", "--secret",
          "t", "--server", "https://hub-b.example"},
         {"DUVRAN_SERVER", "--context"}},
        {"certificates dns set",
         "--server",
         {"certificates", "dns", "set", "n", "--provider", "hetzner", "--server", "https://hub-b.example"},
         {"DUVRAN_SERVER", "--context"}},
    };
    return rows;
}

TEST(ProgramWideNames, EveryShadowedNameHasItsResolution) {
    std::multiset<std::string> names;
    const std::set<std::string> found =
        CommandsOfTheTree([&names](const cmdline::Command& command, const TreeOptions& options) {
            const std::set<std::string> shadowed = Shadowed(command, options);
            names.insert(shadowed.begin(), shadowed.end());
            return !shadowed.empty();
        });
    std::set<std::string> commands;
    std::multiset<std::string> resolved;
    for (const Resolved& row : Resolutions()) {
        commands.insert(row.command);
        resolved.insert(row.name);
    }
    EXPECT_EQ(found, commands);
    EXPECT_EQ(names, resolved);
}

TEST(ProgramWideNames, TheOwnOptionIsRefusedWhereItDoesNotApplyAndShownOnce) {
    for (const Resolved& row : Resolutions()) {
        SCOPED_TRACE(row.command);
        const std::string command = row.command;
        const std::string name = row.name;
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        const auto run = shell.Run(row.line);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(hub.Requests().empty()) << Sent(hub).front();
        for (const std::string& word : row.says)
            EXPECT_NE(run.Error.find(word), std::string::npos) << run.Error;

        // The command's own words, then --help.
        const auto words = 1 + std::count(command.begin(), command.end(), ' ');
        Words help(row.line.begin(), row.line.begin() + words);
        help.push_back("--help");
        const auto shown = shell.Run(help);
        std::size_t rows = 0;
        for (std::size_t at = shown.Out.find("\n  " + name + " "); at != std::string::npos;
             at = shown.Out.find("\n  " + name + " ", at + 1))
            ++rows;
        EXPECT_EQ(rows, 1u) << shown.Out;
    }
}

}  // namespace
}  // namespace duvran::cli
