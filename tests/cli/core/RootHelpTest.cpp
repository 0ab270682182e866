/*
 * Checks the root help text at a fixed width of 80 and at unlimited width, and then through the
 * parser. RootHelp::Text lays out the options first and then the commands under headings, and the
 * tests compare exact pieces of that text, spaces included. The headings come from a table of
 * their own, so one test ties that table to the command tree and another expects an exception when
 * the two disagree. The last test starts from the words a user types and ends at the same expected
 * text.
 */
#include "cli/core/RootHelp.h"

#include <gtest/gtest.h>

#include <set>

#include "cli/core/CommandTree.h"
#include "platform/cmdline/Parser.h"
#include "platform/console/ConsoleStreams.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

// The longest option label, "--env, --environment <env>", has 26 characters. With an indent of 2
// and a gap of 2, descriptions start after 30 characters. The output line reaches 75 at
// "[default:", and " table]" would make it 82, so the last word wraps to the description column.
// Help stands last here although it is the first option of the tree.
constexpr std::string_view kHeadAt80 =
    "Description:\n"
    "  The command line of the Duvran integration platform.\n"
    "\n"
    "Usage:\n"
    "  duvran [command] [options]\n"
    "\n"
    "Options:\n"
    "  --context <context>         The context to use instead of the current one.\n"
    "  --server <server>           The server to use instead of the context's.\n"
    "  --project <project>         The project to work in.\n"
    "  --env, --environment <env>  The environment to work in.\n"
    "  -o, --output <output>       Output format: table, json or yaml. [default:\n"
    "                              table]\n"
    "  --no-headers                Print a table without its header row.\n"
    "  -q                          Print names only.\n"
    "  --no-color                  Print without colour.\n"
    "  --version                   Print the CLI and server versions.\n"
    "  -?, -h, --help              Show help and usage information\n"
    "\n"
    "Getting started:\n";

TEST(RootHelp, OptionsBlockAt80Columns) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto text = RootHelp::Text(*tree.Root, 80);
    // Only the head is compared, up to the first heading. The command rows below it are checked at
    // unlimited width, where wrapping plays no part.
    EXPECT_EQ(text.substr(0, kHeadAt80.size()), kHeadAt80);
}

// One label column serves every heading: the longest label is that of env with its aliases.
std::string Row(std::string_view label, std::string_view description) {
    // "env, environment, environments, envs" is exactly 36 characters. A label must not be longer,
    // because the padding is an unsigned difference. Descriptions start after 2 + 36 + 2 = 40
    // characters, the same 40 spaces that the test below expects before a continued line.
    constexpr std::size_t kLabelWidth = 36;
    return "  " + std::string(label) + std::string(kLabelWidth - label.size(), ' ') + "  " +
           std::string(description) + "\n";
}

TEST(RootHelp, NothingWrapsWhenOutputIsRedirected) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto text = RootHelp::Text(*tree.Root, console::kUnlimitedWidth);
    // The options keep their narrower column of 26, apart from the 36 of the commands, and the
    // default now stays on the line that wrapped at 80.
    EXPECT_NE(
        text.find("\n  -o, --output <output>       Output format: table, json or yaml. [default: table]\n"),
        std::string::npos);
    // A line break inside a description still starts a line.
    EXPECT_NE(text.find(Row("variable", "Set variables. To delete one, run:") + std::string(40, ' ') +
                        "duvran delete variable\n"),
              std::string::npos);
}

TEST(RootHelp, HeadingsListEveryRootCommand) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::set<std::string_view> listed;
    for (const auto& heading : RootHelp::Headings())
        listed.insert(heading.Commands.begin(), heading.Commands.end());
    // This direction catches a command that was added to the tree but to no heading, which would
    // leave it out of the help. The name is streamed so that the failure says which one. The
    // opposite case, a heading that names an absent command, is the subject of the next test.
    for (const auto& command : tree.Root->Subcommands())
        EXPECT_TRUE(listed.contains(command->Name())) << command->Name();

    const auto text = RootHelp::Text(*tree.Root, console::kUnlimitedWidth);
    EXPECT_NE(text.find("\nGetting started:\n" +
                        Row("login <server-url>", "Log in to a server and make it the current context.")),
              std::string::npos);
    EXPECT_NE(text.find("\nConfiguration:\n" + Row("project", "Create and change projects.") +
                        Row("env, environment, environments, envs", "Create and change environments.")),
              std::string::npos);
    // The label joins alias and main name, here with the alias first, and then adds the argument.
    EXPECT_NE(text.find(Row("remove, undeploy <integrations>", "Remove deployments from an environment.")),
              std::string::npos);
    // Matching the end of the text fixes the last three headings, their rows and the closing blank
    // line. The order within a heading is its own: member follows apikey here, though the tree
    // adds member long before.
    EXPECT_TRUE(text.ends_with(
        "\nAgents:\n" + Row("agent", "Manage agents.") + "\nAccess:\n" +
        Row("user", "Create and change users.") + Row("apikey", "Create and revoke API keys.") +
        Row("member", "Add and remove project members.") + Row("role", "Create and change roles.") +
        Row("provider", "Create and change identity providers.") +
        Row("mapping", "Map identity provider claims to grants.") + "\nAdministration:\n" +
        Row("settings", "Show and change the installation's settings.") +
        Row("platform",
            "Read the hub's logs, figures and health, show its break-glass window, and set, "
            "list and delete platform secrets.") +
        Row("certificates", "Renew certificates, and manage DNS connections and certificate authorities.") +
        Row("audit", "Read the audit log.") +
        Row("forwarding",
            "Read and delete the telemetry forwarding document, and show what the forwarder "
            "runs. Set its secrets with 'duvran platform secret set <name>'.") +
        Row("notice", "Set, read and delete the notice at the top of every page of the admin UI.") + "\n"));
}

// This root has no subcommands, so the headings name commands that it lacks. Text throws instead
// of quietly leaving the rows out, which makes a renamed or removed command show up at once.
TEST(RootHelp, AHeadingWithoutItsCommandIsAFaultOfTheTree) {
    auto root = std::make_shared<cmdline::Command>("duvran", "Tool.");
    EXPECT_THROW(RootHelp::Text(*root, 80), std::logic_error);
}

TEST(RootHelp, TheHelpOptionShowsTheRootHelpOrTheCommandsOwn) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    for (const auto* word : {"--help", "-h", "/h", "-?", "/?"}) {
        SCOPED_TRACE(word);
        const auto parse = cmdline::Parser::Parse(*tree.Root, {word});
        // ASSERT stops the test here if the action is missing or of another type, because the next
        // lines call Invoke through it.
        ASSERT_NE(dynamic_cast<const RootHelp*>(parse.GetAction()), nullptr);
        console::StringWriter out;
        // The width of 80 must match the one kHeadAt80 was written for, since the wrapped default
        // depends on it.
        EXPECT_EQ(parse.GetAction()->Invoke(parse, {&out, nullptr, 80}), 0);
        EXPECT_TRUE(out.Text().starts_with(kHeadAt80));
    }
}

}  // namespace
}  // namespace duvran::cli
