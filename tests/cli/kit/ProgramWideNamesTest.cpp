// An option means one thing on a command. Where a command's own option takes the name of an option
// that holds for the whole program (--server, --project, ...), the own one wins every token, so each
// such pair is resolved: the help shows the name once, with its meaning there, and given where the own
// option doesn't apply, the command refuses it before anything is sent and names the other ways to
// say what the program-wide option says. A command of the tree that shadows a name without a row
// here fails the test.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/core/CommandTree.h"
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

// "certificates dns add --server" for every pair of the built tree.
std::set<std::string> ShadowingPairs() {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::set<std::string> pairs;
    const auto walk = [&](const auto& self, const cmdline::Command& command,
                          const std::string& words) -> void {
        if (!words.empty()) {
            for (const std::string& name : Shadowed(command, *tree.Options)) pairs.insert(words + " " + name);
        }
        for (const auto& child : command.Subcommands())
            self(self, *child,
                 words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, *tree.Root, "");
    return pairs;
}

struct Resolved {
    const char* pair;  // the command's words and the shared name
    Words line;        // the command with the own option where it doesn't apply
    Words says;        // what the refusal names: the other ways to choose what the name chooses
};

const std::vector<Resolved>& Resolutions() {
    static const std::vector<Resolved> rows = {
        {"certificates dns add --server",
         {"certificates", "dns", "add", "n", "--provider", "cloudflare", "--zone", "example.com", "--secret",
          "t", "--server", "https://hub-b.example"},
         {"DUVRAN_SERVER", "--context"}},
        {"certificates dns set --server",
         {"certificates", "dns", "set", "n", "--provider", "hetzner", "--server", "https://hub-b.example"},
         {"DUVRAN_SERVER", "--context"}},
    };
    return rows;
}

TEST(ProgramWideNames, EveryShadowedNameHasItsResolution) {
    std::set<std::string> listed;
    for (const Resolved& row : Resolutions()) listed.insert(row.pair);
    EXPECT_EQ(ShadowingPairs(), listed);
    // The walk sees every command of the tree.
    EXPECT_TRUE(CommandsOfTheTree().contains("certificates dns add"));
}

TEST(ProgramWideNames, TheOwnOptionIsRefusedWhereItDoesNotApplyAndShownOnce) {
    for (const Resolved& row : Resolutions()) {
        SCOPED_TRACE(row.pair);
        const std::string pair = row.pair;
        const std::string name = pair.substr(pair.rfind(' ') + 1);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        const auto run = shell.Run(row.line);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(hub.Requests().empty()) << Sent(hub).front();
        for (const std::string& word : row.says)
            EXPECT_NE(run.Error.find(word), std::string::npos) << run.Error;

        Words help(row.line.begin(),
                   row.line.begin() + static_cast<std::ptrdiff_t>(std::count(pair.begin(), pair.end(), ' ')));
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
