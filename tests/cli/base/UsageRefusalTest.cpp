/*
 * Checks what a user gets for a command line that can't be run: the message, the command path in
 * the hint and the exit code. The tests parse words against the program's command tree, to which
 * AddWriter and AddEmptyGroup add commands of their own; these have to be called before the words
 * that name them are parsed. RefusalOf hands a failed parse to UsageRefusal::Of and the resulting
 * error to a shell's Fail, and Printed builds the text that must come out. Some tests call the
 * functions of UsageRefusal directly instead, or invoke the action of a line that asks for help.
 */
#include "cli/base/UsageRefusal.h"

#include <gtest/gtest.h>

#include "cli/core/CommandTree.h"
#include "cli/options/Verb.h"
#include "platform/cmdline/Parser.h"
#include "platform/console/ConsoleStreams.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Words = std::vector<std::string>;

// A line as the run treats it before any action: refused when it did not parse or reached
// nothing to run.
struct Refused {
    int exitCode;
    // All that the shell wrote to its error stream, line breaks included, so a comparison also
    // notices extra lines.
    std::string printed;
};

// Gives nothing for a line that may run. Otherwise the parse becomes an error, a shell prints it,
// and the caller gets the exit code with the text, so the tests compare what reaches the user and
// not the fields of the error.
std::optional<Refused> RefusalOf(const cmdline::ParseResult& parse) {
    // A line passes when both halves hold. An error refuses it even if an action was found, and a
    // missing action refuses it even if no error was recorded.
    if (parse.Errors().empty() && parse.GetAction() != nullptr) return std::nullopt;
    // A shell apart from the fixture's shell_, so its error text holds this one refusal and
    // nothing printed earlier.
    testing::TestShell printer;
    // Fail both writes the error and returns the exit code, so it has to run before
    // printer.Error() is read.
    const int code = printer.Shell().Fail(UsageRefusal::Of(parse));
    return Refused{code, printer.Error()};
}

// The path brings its own trailing space: "get integrations " gives "duvran get integrations
// --help". For the program alone it is empty, and the line reads "duvran --help".
std::string Printed(std::string_view message, std::string_view path) {
    return "error: " + std::string(message) + "\n       To see options, run:\n         duvran " +
           std::string(path) + "--help\n";
}

// GoogleTest makes a new fixture for each test, so a command added to the tree in one test isn't
// there in the next.
class UsageRefusalTest : public ::testing::Test {
  protected:
    // Must stay above tree_: members are initialised in the order of their declaration, and Build
    // is given this shell.
    testing::TestShell shell_;
    BuiltTree tree_ = CommandTree::Build(shell_.Shell());

    // The words are the arguments after the program's name, already split, so an empty list stands
    // for the program typed alone.
    cmdline::ParseResult Parse(const Words& words) { return cmdline::Parser::Parse(*tree_.Root, words); }

    // A command that carries the write options, as the groups that write will add.
    cmdline::Command& AddWriter() {
        auto writer = Verb::Named("writer", "Writes.");
        writer->Add(Verb::Optional("name", "The name.", Verb::Place::Name));
        // Taken from the options the tree was built with, so a writer line meets the tree's own
        // --reason and --yes and not lookalikes made for the test.
        writer->Add(tree_.Options->Common.Reason);
        writer->Add(tree_.Options->Common.Yes);
        // Gives 'writer' something to run, so a refused writer line owes its refusal to its words
        // and not to a missing action.
        writer->SetAction(std::make_shared<cmdline::FunctionAction>(
            [](const cmdline::ParseResult&, const cmdline::InvocationSettings&) { return 0; }));
        // Taken before the move, after which writer no longer holds the command. The command
        // itself stays in place under the tree, so callers can go on adding to it through the
        // reference.
        auto& added = *writer;
        tree_.Root->Add(std::move(writer));
        return added;
    }
    // A group that has no subcommands yet: every group of the tree has some now.
    cmdline::Command& AddEmptyGroup() {
        // Gets neither an action nor a subcommand, which is the state the 'tools' row of Refusals
        // needs. A test that wants subcommands adds them through the returned reference.
        auto group = Verb::Named("tools", "Tools.");
        auto& added = *group;
        tree_.Root->Add(std::move(group));
        return added;
    }
};

// The rows pin which rule words the message. A format is judged by the command the line reaches,
// wherever it was typed: "-o csv get integrations" is refused with table, json or yaml on offer,
// while "metrics -o xml" is offered csv as well. A group that has subcommands suggests one of
// them, and an empty group says that a command is required.
TEST_F(UsageRefusalTest, Refusals) {
    // The rows for 'writer' and 'tools' depend on these two calls, since the tree has neither
    // command by itself.
    AddWriter();
    AddEmptyGroup();
    struct Case {
        const char* name;
        Words words;
        // Goes without the leading "error: ", which Printed adds. Of several unknown words it
        // names the first: "x --bogus" gives a message about 'x' and no line about '--bogus', as
        // the whole text is compared.
        std::string message;
        // The commands the line reached, each followed by a space; options and unknown words are
        // left out of it.
        std::string path;
    } cases[] = {
        {"a generic verb alone",
         {"get"},
         "Choose the kind to list, such as 'duvran get integrations'.",
         "get "},
        {"a format in the wrong case",
         {"get", "integrations", "-o", "JSON"},
         "Unknown output format 'JSON'. Use table, json or yaml.",
         "get integrations "},
        {"csv where the command does not take it",
         {"get", "integrations", "-o", "csv"},
         "Unknown output format 'csv'. Use table, json or yaml.",
         "get integrations "},
        {"a format the csv command does not take either",
         {"metrics", "-o", "xml"},
         "Unknown output format 'xml'. Use table, json or yaml, or csv with --name or --query.",
         "metrics "},
        {"the format given before the command is checked against it",
         {"-o", "csv", "get", "integrations"},
         "Unknown output format 'csv'. Use table, json or yaml.",
         "get integrations "},
        {"an unknown option",
         {"get", "integrations", "--bogus"},
         "Unrecognized command or argument '--bogus'.",
         "get integrations "},
        {"the first unknown word of several",
         {"get", "integrations", "x", "--bogus"},
         "Unrecognized command or argument 'x'.",
         "get integrations "},
        {"the program alone", {}, "Required command was not provided.", ""},
        {"an option at the end without its value",
         {"get", "integrations", "--project"},
         "Option '--project' needs a value.",
         "get integrations "},
        {"a short alias is named as typed",
         {"get", "integrations", "-o"},
         "Option '-o' needs a value.",
         "get integrations "},
        {"an option-like argument", {"writer", "-x"}, "Unrecognized command or argument '-x'.", "writer "},
        {"a lone dash as the argument", {"writer", "-"}, "Unrecognized command or argument '-'.", "writer "},
        {"a group without subcommands yet", {"tools"}, "Required command was not provided.", "tools "},
        {"a group with subcommands and no action",
         {"platform"},
         "Choose the command to run, such as 'duvran platform logs'.",
         "platform "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = RefusalOf(Parse(c.words));
        // ASSERT and not EXPECT, because the next lines read the optional. The first row that is
        // wrongly accepted therefore ends the test, and the rows after it don't run.
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->exitCode, 2);
        EXPECT_EQ(refused->printed, Printed(c.message, c.path));
    }
}

// Neighbours of the refused lines that must give no error. metrics takes csv with the option on
// either side of the command, and --help lifts the complaint about --bogus. The '=' ties --yes to
// --reason as its value although it looks like an option, and a word that starts with '@' passes
// as an argument.
TEST_F(UsageRefusalTest, AcceptedLines) {
    AddWriter();
    for (const auto& words :
         {Words{"metrics", "-o", "csv"}, Words{"-o", "csv", "metrics"}, Words{"get", "--bogus", "--help"},
          Words{"writer", "a-b", "--reason=--yes"}, Words{"writer", "@args.txt"}}) {
        const auto parse = Parse(words);
        EXPECT_TRUE(parse.Errors().empty()) << words.front();
    }
}

// The counterpart of the empty group in Refusals: with subcommands to offer, the message changes
// from "Required command was not provided." to a suggestion.
TEST_F(UsageRefusalTest, AGroupOffersItsFirstVisibleSubcommandOnceItHasOne) {
    auto& tools = AddEmptyGroup();
    auto hidden = Verb::Named("debug", "Hidden.");
    // 'debug' is added first and would be the suggestion if hidden commands counted, so the
    // expected 'reset' shows that it was passed over.
    hidden->SetHidden(true);
    tools.Add(std::move(hidden));
    tools.Add(Verb::Named("reset", "Move a tool."));
    tools.Add(Verb::Named("show", "Show a tool."));
    // 'tools' still has no action of its own, so the line is refused although the group now has
    // subcommands.
    const auto refused = RefusalOf(Parse({"tools"}));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->printed,
              Printed("Choose the command to run, such as 'duvran tools reset'.", "tools "));
}

// The unknown word comes before --help, and help still wins: the action found is the one that
// prints the help of 'get', and it ends with 0 and not with a usage error.
TEST_F(UsageRefusalTest, HelpAfterAnUnknownWordShowsTheCommandsHelp) {
    const auto parse = Parse({"get", "--bogus", "--help"});
    // Has to stop the test when it fails, as the action is dereferenced below.
    ASSERT_NE(parse.GetAction(), nullptr);
    console::StringWriter out;
    // Unlimited width keeps each description on one line, so the expected text doesn't depend on a
    // terminal. The help goes to the first stream.
    EXPECT_EQ(parse.GetAction()->Invoke(parse, {&out, nullptr, console::kUnlimitedWidth}), 0);
    // The start and the end are compared apart, which leaves the option list between them free to
    // change.
    EXPECT_TRUE(
        out.Text().starts_with("Description:\n  List things of one kind.\n\nUsage:\n  duvran get [command] "
                               "[options]\n\nOptions:\n"));
    // The whole list, in order, up to the closing empty line: adding, renaming or moving a
    // subcommand of 'get' means changing this text too. The longest entry, 'env' with its aliases
    // at 36 characters, sets the column where the descriptions begin.
    EXPECT_TRUE(out.Text().ends_with(
        "\nCommands:\n"
        "  projects                              List projects.\n"
        "  members <project>                     List the members of a project.\n"
        "  roles                                 List the roles with their verbs.\n"
        "  env, environment, environments, envs  List the environments in order, with their "
        "budgets, gateways and agents.\n"
        "  integrations                          List the integrations of a project.\n"
        "  kamelets                              List the kamelets a project may use.\n"
        "  versions <integration>                List an integration's published versions, newest first.\n"
        "  camel-lines                           List the Camel lines an integration may be built on.\n"
        "  deployments                           List the deployments of an environment.\n"
        "  fleet                                 List deployments with what their agents run.\n"
        "  variables <project>                   List the variables of a project and its integrations.\n"
        "  secrets <project>                     List the secrets of a project and its integrations, without "
        "values.\n"
        "  channels, eventchannels               List a project's event channels with their publishers and "
        "readers.\n"
        "  eventsources                          List the event sources of a project.\n"
        "  eventsubscriptions                    List the event subscriptions of a project.\n"
        "  streams                               List an environment's streams and entity store buckets with "
        "their usage and limits.\n"
        "  entity-store-policies                 List an environment's entity types with their policies and "
        "usage.\n"
        "  readers <channel>                     List the reads of the integrations deployed in an "
        "environment "
        "and how far each has come with its events.\n"
        "  apis                                  List the APIs of a project.\n"
        "  apiversions <api>                     List the versions of one API.\n"
        "  api-deployment, api-deployments       List a project's API deployments, in every "
        "environment unless --env is given.\n"
        "  subscriptions                         List a project's subscriptions with their calls of the last "
        "day.\n"
        "  gateway, gateways                     List the gateways.\n"
        "  apim-instance, apim-instances         List the APIM instances, with their entrances and the "
        "gateway revisions they serve.\n"
        "  certificate, certificates             List certificates.\n"
        "  agents                                List the agents with their status and last sync.\n"
        "  users                                 List users.\n"
        "  apikeys                               List API keys.\n"
        "  providers                             List the identity providers.\n"
        "  mappings                              List claim mappings with their IDs.\n"
        "  settings                              Show the installation's settings.\n"
        "  forwarding                            Print the telemetry forwarding document as a file you "
        "can apply.\n"
        "  notice                                Print the notice at the top of every page of the admin UI.\n"
        "  record <id>                           Print a record's kind and address from its "
        "ID.\n\n"));
}

// An alias is turned into the command's main name: 'environments' was typed, and both the path and
// the help command say 'env'. The path ends in a space so that it can be put before "--help", and
// it is empty when no command was named.
TEST_F(UsageRefusalTest, PathAndHelpFix) {
    const auto parse = Parse({"environments", "--bogus"});
    EXPECT_EQ(UsageRefusal::Path(parse), "env ");
    EXPECT_EQ(UsageRefusal::Help(parse), (Fix{"To see options, run:", "duvran env --help"}));
    EXPECT_EQ(UsageRefusal::Path(Parse({})), "");
}

// This line breaks two rules at once: 'ten' isn't a number and --reason is given twice. The first
// error becomes the message and the second moves to Extra, so neither is lost.
TEST_F(UsageRefusalTest, NoRuleLeavesTheFirstMessageWithTheOthersAsExtraLines) {
    auto& writer = AddWriter();
    // The last text finishes the sentence of the refusal: "Give --limit " is followed by it and a
    // full stop.
    auto number = Verb::Number("--limit", "How many.", "the number of things, at most 10");
    writer.Add(number);
    // Calls Of directly, because Message and Extra are checked as separate fields and not as
    // printed text.
    const auto error =
        UsageRefusal::Of(Parse({"writer", "--limit", "ten", "--reason", "a", "--reason", "b"}));
    EXPECT_EQ(error.Message, "'ten' isn't a whole number. Give --limit the number of things, at most 10.");
    EXPECT_EQ(error.Extra,
              (std::vector<std::string>{"Option '--reason' expects a single argument but 2 were provided."}));
}

}  // namespace
}  // namespace duvran::cli
