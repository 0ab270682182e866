/*
 * Builds the command tree from a test shell and pins the shape users see: the order of commands
 * and options, what hangs under two of the groups, and which aliases resolve. Each test makes its
 * own shell, calls CommandTree::Build, then walks the result from tree.Root. tree.Options gives
 * access to the flag objects the commands were built with, so a test can ask whether a command
 * carries a particular one. The small helpers turn commands and text into lists of names, and
 * those lists are compared whole, so a missing, extra or moved name fails.
 */
#include "cli/core/CommandTree.h"
#include "support/TestShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace duvran::cli {
namespace {

std::vector<std::string> NamesOf(const std::vector<std::shared_ptr<cmdline::Command>>& commands) {
    std::vector<std::string> names;
    for (const auto& command : commands) names.emplace_back(command->Name());
    return names;
}

// Splits at spaces and drops empty words. When no space is left, find returns npos and min turns
// that into the end of the text, so the last word is kept. For "a  b" the ends are 1, 2 and 4: the
// middle step has end equal to at and adds nothing, which leaves a and b.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Throws when the name is unknown, so a missing command fails the test with its name instead of
// dereferencing null. The reference points into the parent's tree, which must stay alive while it
// is used.
const cmdline::Command& Child(const cmdline::Command& parent, std::string_view name) {
    const auto* child = parent.Subcommand(name);
    if (child == nullptr) throw std::runtime_error("no " + std::string(name));
    return *child;
}

TEST(CommandTree, RootCommandsInTheOrderTheGroupsAddThem) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    // The list reads row by row, left to right. A new root command has to be entered at the place
    // where its group adds it, not at the end.
    EXPECT_EQ(
        NamesOf(tree.Root->Subcommands()),
        (std::vector<std::string>{
            "login",    "logout",   "context",      "whoami",   "completion",   "project",     "member",
            "role",     "env",      "init",         "validate", "apply",        "diff",        "run",
            "dev",      "kamelets", "status",       "logs",     "invoke",       "export",      "versions",
            "deploy",   "promote",  "rollback",     "stop",     "start",        "restart",     "undeploy",
            "variable", "secret",   "channel",      "events",   "entities",     "entitystore", "deadletters",
            "reader",   "api",      "subscription", "gateway",  "certificates", "agent",       "user",
            "apikey",   "provider", "mapping",      "audit",    "platform",     "settings",    "forwarding",
            "notice",   "problems", "metrics",      "traces",   "trace",        "activity",    "search",
            "rename",   "version",  "get",          "describe", "delete",       "create"}));
    EXPECT_EQ(tree.Root->Name(), "duvran");
    EXPECT_EQ(tree.Root->Description(), "The command line of the Duvran integration platform.");
}

TEST(CommandTree, RootOptionsHelpFirstThenTheRecursiveOnesThenVersion) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::vector<std::string> names;
    std::vector<std::string> recursive;
    for (const auto& option : tree.Root->Options()) {
        names.emplace_back(option->Name());
        if (option->Recursive()) recursive.emplace_back(option->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"--help", "--context", "--server", "--project", "--env",
                                               "--output", "--no-headers", "-q", "--no-color", "--version"}));
    // Nine of the ten options above are recursive. Only the number is compared, so a failure here
    // does not say which option changed.
    EXPECT_EQ(recursive.size(), 9u);
    EXPECT_TRUE(cmdline::IsHelpOption(*tree.Root->Options().front()));
}

TEST(CommandTree, GroupsHangWhereTheirNeighboursExpect) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    EXPECT_EQ(NamesOf(Child(*tree.Root, "platform").Subcommands()),
              (std::vector<std::string>{"logs", "metrics", "health", "breakglass", "secret", "authority"}));
    // The adjacent literals join into one text, so each line but the last needs its trailing
    // space. Without it two names would fuse, as in "rolesenvironments".
    EXPECT_EQ(NamesOf(Child(*tree.Root, "get").Subcommands()),
              // One line per group, in the order the tree adds the groups.
              Words("projects members roles "
                    "environments "
                    "integrations kamelets versions camel-lines "
                    "deployments fleet "
                    "variables secrets "
                    "channels eventsources eventsubscriptions streams entity-store-policies "
                    "readers "
                    "apis apiversions api-deployments subscriptions "
                    "gateways apim-instances "
                    "certificates "
                    "agents "
                    "users apikeys providers mappings "
                    "settings "
                    "forwarding "
                    "notice "
                    "record"));
    // Subcommand also finds a command by its alias, while Name still gives the main name:
    // environments leads to env, and remove to undeploy.
    EXPECT_EQ(Child(*tree.Root, "environments").Name(), "env");
    EXPECT_EQ(Child(*tree.Root, "remove").Name(), "undeploy");
    // CSV is accepted command by command: metrics takes it, and the integrations list under get
    // does not.
    EXPECT_TRUE(tree.Options->Common.AcceptsCsv(Child(*tree.Root, "metrics")));
    EXPECT_FALSE(tree.Options->Common.AcceptsCsv(Child(Child(*tree.Root, "get"), "integrations")));
    const auto& metrics = Child(*tree.Root, "metrics");
    EXPECT_TRUE(metrics.HasOption(*tree.Options->LogFlags.Since));
    EXPECT_EQ(metrics.Arguments().front(), tree.Options->MetricFlags.Integration);
}

TEST(CommandTree, EachBuildIsItsOwn) {
    testing::TestShell shell;
    const auto first = CommandTree::Build(shell.Shell());
    const auto second = CommandTree::Build(shell.Shell());
    // Both trees are alive here, so their roots cannot share an address by chance. The same shell
    // served both builds, which shows that the tree is not kept with the shell.
    EXPECT_NE(first.Root, second.Root);
    EXPECT_NE(first.Options->Common.Reason, second.Options->Common.Reason);
}

}  // namespace
}  // namespace duvran::cli
