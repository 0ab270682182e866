/*
 * Parses command lines against the full command tree and checks what the shared options read back.
 * The fixture hangs a "probe" command with those options on the tree and hands out the same option
 * objects, so a test parses from the root and then asks CommonOptions for a value by object.
 * Besides values, the tests cover which lines count as writing, which command was reached, and the
 * wording of --env in help.
 */
#include "cli/options/CommonOptions.h"

#include <gtest/gtest.h>

#include "cli/core/CommandTree.h"
#include "cli/options/Verb.h"
#include "platform/cmdline/Parser.h"
#include "platform/console/ConsoleStreams.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Words = std::vector<std::string>;

// Members are built in the order they are declared, so shell_ has to stay above tree_, whose
// initializer calls it. The constructor body runs after them, which lets it use common() and
// number_.
class CommonOptionsTest : public ::testing::Test {
  protected:
    CommonOptionsTest() {
        // A command carrying the shared options, the way the groups that use them will add them.
        auto probe = Verb::Named("probe", "Probes.");
        // This has to stay the first argument added: ParseResults fetches it with
        // Arguments().front() and casts it to the type that Many makes.
        probe->Add(Verb::Many("names", "Names.", Verb::Place::Name));
        probe->Add(common().File);
        probe->Add(common().Labels);
        probe->Add(common().Yes);
        probe->Add(common().Reason);
        probe->Add(common().DryRun);
        probe->Add(common().OutDir);
        probe->Add(number_);
        probe->SetAction(std::make_shared<cmdline::FunctionAction>(
            [](const cmdline::ParseResult&, const cmdline::InvocationSettings&) { return 0; }));
        // Take the pointer before the move, which hands the command to the tree. probe_ owns
        // nothing and is good only while tree_ lives.
        probe_ = probe.get();
        tree_.Root->Add(std::move(probe));
    }

    CommonOptions& common() { return tree_.Options->Common; }
    cmdline::ParseResult Parse(const Words& words) { return cmdline::Parser::Parse(*tree_.Root, words); }

    testing::TestShell shell_;
    BuiltTree tree_ = CommandTree::Build(shell_.Shell());
    std::shared_ptr<Verb::NumberOption> number_ = Verb::Number("--limit", "How many.", "a number");
    cmdline::Command* probe_ = nullptr;
};

TEST_F(CommonOptionsTest, ParseResults) {
    // Fields a case leaves off at the end are empty, false or nullopt, and are still checked. So
    // "-yq" expects yes to be true and also no files, no environment and no output.
    struct Case {
        const char* name;
        Words words;
        Words files;
        bool yes;
        bool dryRun;
        std::optional<std::string> env;
        std::optional<std::string> output;
        std::optional<std::string> reason;
        Words names;
    } cases[] = {
        {"several files after one flag", {"probe", "-f", "a.yaml", "b.yaml"}, {"a.yaml", "b.yaml"}},
        {"one file per flag", {"probe", "-f", "a.yaml", "-f", "b.yaml"}, {"a.yaml", "b.yaml"}},
        {"bundled switches", {"probe", "-y", "--dry-run"}, {}, true, true},
        {"unbundled as typed", {"probe", "-yq"}, {}, true},
        {"--environment", {"probe", "--environment", "dev"}, {}, false, false, "dev"},
        {"--env", {"probe", "--env", "dev"}, {}, false, false, "dev"},
        {"--env=", {"probe", "--env=dev"}, {}, false, false, "dev"},
        {"a response-file word is just a word",
         {"probe", "@args.txt"},
         {},
         false,
         false,
         {},
         {},
         {},
         {"@args.txt"}},
        {"-o before the command", {"-o", "json", "probe"}, {}, false, false, {}, "json"},
        {"-o after the command", {"probe", "-o", "json"}, {}, false, false, {}, "json"},
        {"a value that names another option, joined to its flag",
         {"probe", "--reason=--yes"},
         {},
         false,
         false,
         {},
         {},
         "--yes"},
        {"a value that begins with a dash",
         {"probe", "--reason", "-hotfix", "-y"},
         {},
         true,
         false,
         {},
         {},
         "-hotfix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parse = Parse(c.words);
        EXPECT_TRUE(parse.Errors().empty());
        EXPECT_EQ(CommonOptions::Read(parse, *common().File), c.files);
        EXPECT_EQ(CommonOptions::Read(parse, *common().Yes), c.yes);
        EXPECT_EQ(CommonOptions::Read(parse, *common().DryRun), c.dryRun);
        EXPECT_EQ(CommonOptions::Read(parse, *common().Env), c.env);
        EXPECT_EQ(CommonOptions::Read(parse, *common().Output), c.output);
        EXPECT_EQ(CommonOptions::Read(parse, *common().Reason), c.reason);
        EXPECT_EQ(parse.GetValue(*static_cast<const Verb::TextsArgument*>(probe_->Arguments().front().get())),
                  c.names);
    }
    // -qy is -q -y exactly.
    EXPECT_EQ(Parse({"probe", "-qy"}).Tokens(), Parse({"probe", "-q", "-y"}).Tokens());
}

// ReadFlag keeps apart what Read folds together: with no --no-color on the line ReadFlag gives
// nullopt and Read gives false, while "--no-color=false" gives ReadFlag a real false.
TEST_F(CommonOptionsTest, ReadGivesValuesOnlyForOptionsOnTheLine) {
    const auto none = Parse({"probe"});
    EXPECT_EQ(CommonOptions::Read(none, *common().Output), std::nullopt);  // the default is not seen
    EXPECT_EQ(CommonOptions::ReadFlag(none, *common().NoColor), std::nullopt);
    EXPECT_FALSE(CommonOptions::Read(none, *common().NoColor));
    EXPECT_EQ(CommonOptions::Read(none, *number_), std::nullopt);
    EXPECT_TRUE(CommonOptions::Read(none, *common().Labels).empty());

    // " 42 " is one word with blanks around the digits and still reads as 42; "-l" takes both
    // words after it.
    const auto given = Parse({"probe", "--no-color=false", "--limit", " 42 ", "-d", "out", "-l", "a=b", "c"});
    EXPECT_TRUE(given.Errors().empty());
    EXPECT_EQ(CommonOptions::ReadFlag(given, *common().NoColor), false);
    EXPECT_EQ(CommonOptions::Read(given, *number_), 42);
    EXPECT_EQ(CommonOptions::Read(given, *common().OutDir), "out");
    EXPECT_EQ(CommonOptions::Read(given, *common().Labels), (Words{"a=b", "c"}));
    EXPECT_EQ(Parse({"probe", "--out", "x"}).Find(*common().OutDir)->IdentifierToken(), "--out");
}

// Carrying the Reason option is what makes a command count as writing, so adding that option to a
// command changes this answer.
TEST_F(CommonOptionsTest, WritesWhenTheCommandCarriesReasonAndHelpIsNotAsked) {
    EXPECT_TRUE(common().Writes(Parse({"probe"})));
    EXPECT_FALSE(common().Writes(Parse({"probe", "--help"})));
    EXPECT_FALSE(common().Writes(Parse({"metrics"})));
}

// -o stands before "get" here, yet the command reached is "integrations", two levels down.
// Addresses are compared, so it must be the very object in the tree.
TEST_F(CommonOptionsTest, ReachedIsTheInnermostCommand) {
    const auto parse = Parse({"-o", "json", "get", "integrations"});
    EXPECT_EQ(&CommonOptions::Reached(*parse.Find(*common().Output)).GetCommand(),
              parse.RootCommand().Subcommand("get")->Subcommand("integrations"));
}

TEST_F(CommonOptionsTest, TheHelpOfACommandShowsItsOwnWordingOfEnv) {
    common().DescribeEnv(*probe_, "Environments, comma-separated.");
    // The description beside --env in the help the line asks for.
    const auto envLine = [&](const Words& words) {
        const auto parse = Parse(words);
        console::StringWriter out;
        // With --help on the line, the action of the parse is the one that prints help. Unlimited
        // width keeps the description from wrapping, since a single line is cut out below.
        parse.GetAction()->Invoke(parse, {&out, nullptr, console::kUnlimitedWidth});
        const auto text = out.Text();
        const auto at = text.find("  --env, --environment <env>  ");
        if (at == std::string::npos) return std::string();
        const auto end = text.find('\n', at);
        const auto line = text.substr(at, end - at);
        // Skip the padding after the label, so the check does not depend on the column where
        // descriptions start.
        return line.substr(
            line.find_first_not_of(' ', std::string_view("  --env, --environment <env>").size()));
    };
    EXPECT_EQ(envLine({"probe", "--help"}), "Environments, comma-separated.");
    EXPECT_EQ(envLine({"metrics", "--help"}), "The environment to work in.");
    EXPECT_EQ(envLine({"--help"}), "The environment to work in.");
    // Asked again after two other helps, because the probe's wording must survive them.
    EXPECT_EQ(envLine({"probe", "--help"}), "Environments, comma-separated.");
}

}  // namespace
}  // namespace duvran::cli
