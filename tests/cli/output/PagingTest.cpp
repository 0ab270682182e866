// The command line made again of the words typed, for a suggestion: each word as the parser reads it
// back, and options added where the parser reads them as options, before a lone "--".
#include "cli/output/Paging.h"

#include <gtest/gtest.h>

#include "cli/base/CommandLines.h"
#include "cli/options/Verb.h"
#include "cli/resolution/EnvironmentResolution.h"
#include "cli/resolution/ProductionRule.h"
#include "platform/cmdline/Parser.h"
#include "support/BashWords.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Words = std::vector<std::string>;

// "remove <names...>" with a list of files, a switch and another program's options; "note <text>".
struct Tree {
    std::shared_ptr<cmdline::Command> root = Verb::Named("duvran", "");
    std::shared_ptr<cmdline::Command> remove = Verb::Named("remove", "");
    std::shared_ptr<Verb::TextsOption> file = Verb::Values("--file", "", Verb::Place::Input, {"-f"});
    std::shared_ptr<Verb::FlagOption> yes = Verb::Flag("--yes", "", {"-y"});
    std::shared_ptr<Verb::TextOption> before = Verb::Text("--before", "");
    std::shared_ptr<cmdline::Command> note = Verb::Named("note", "");
    std::shared_ptr<Verb::TextArgument> text = Verb::Required("text", "", Verb::Place::Value);
    std::shared_ptr<Verb::TextsOption> jvm = Verb::Values("--jvm", "", Verb::Place::Value);

    Tree() {
        remove->Add(Verb::Many("names", "", Verb::Place::Name));
        for (const auto& option : {file, jvm}) remove->Add(option);
        remove->Add(yes);
        remove->Add(before);
        remove->SetAction(std::make_shared<cmdline::FunctionAction>(
            [](const cmdline::ParseResult&, const cmdline::InvocationSettings&) { return 0; }));
        root->Add(remove);
        note->Add(text);
        note->Add(yes);
        note->Add(before);
        note->SetAction(remove->GetAction());
        root->Add(note);
    }

    cmdline::ParseResult Parse(const Words& words) const { return cmdline::Parser::Parse(*root, words); }
};

TEST(Paging, OptionsAddedToTheLineGoBeforeItsDoubleDash) {
    Tree tree;
    const Paging::Pair next[] = {{"--before", "7"}};
    const std::string_view drops[] = {"--before"};
    struct Case {
        const char* name;
        Words words;
        std::string again;      // with the pair added and --before dropped
        std::string confirmed;  // the typed line with -y
    } cases[] = {
        {"a line without '--'",
         {"remove", "a", "--before", "3"},
         "duvran remove a --before 7",
         "duvran remove a --before 3 -y"},
        {"after '--' every word is a name",
         {"remove", "a", "--before", "3", "--", "--x", "-y"},
         "duvran remove a --before 7 -- --x -y",
         "duvran remove a --before 3 -y -- --x -y"},
        {"a line that begins with '--'",
         {"remove", "--", "-y"},
         "duvran remove --before 7 -- -y",
         "duvran remove -y -- -y"},
        {"a '--' after '--' is a name",
         {"remove", "--", "--", "b"},
         "duvran remove --before 7 -- -- b",
         "duvran remove -y -- -- b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parse = tree.Parse(c.words);
        ASSERT_TRUE(parse.Errors().empty()) << parse.Errors().front().Message;
        EXPECT_EQ(Paging::Again(parse, next, drops), c.again);
        testing::TestShell shell;
        Paging::Keep(shell.Shell(), parse);
        EXPECT_EQ(shell.Shell().TypedLineWith("-y"), c.confirmed);
        // Read back, the line with -y has it as the option and the same names.
        const auto confirmed = tree.Parse(testing::BashWords(c.confirmed));
        EXPECT_TRUE(confirmed.Errors().empty());
        EXPECT_NE(confirmed.Find(*tree.yes), nullptr);
        EXPECT_EQ(
            confirmed.GetValue(*std::static_pointer_cast<Verb::TextsArgument>(tree.remove->Arguments()[0])),
            parse.GetValue(*std::static_pointer_cast<Verb::TextsArgument>(tree.remove->Arguments()[0])));
    }
}

// A value typed in the word of its option that on its own would be read otherwise (as an option, or
// refused) is written so again. Any other such value comes back as two words.
TEST(Paging, AValueJoinedToItsOptionStaysJoinedWhereItMust) {
    Tree tree;
    struct Case {
        const char* name;
        Words words;
        std::string again;
    } cases[] = {
        {"a file whose name begins with '-'",
         {"remove", "--file=-odd.yaml", "b.yaml"},
         "duvran remove \"--file=-odd.yaml\" b.yaml"},
        {"in the word of the short flag", {"remove", "-f-odd.yaml"}, "duvran remove \"-f=-odd.yaml\""},
        {"a value that names an option", {"remove", "--file=--yes"}, "duvran remove --file=--yes"},
        {"a slash word that names no option", {"remove", "--file=/?"}, "duvran remove --file \"/?\""},
        {"another program's option shaped like a long option of ours",
         {"remove", "--jvm", "-Xmx1g", "--jvm=--add-opens=a=b"},
         "duvran remove --jvm -Xmx1g --jvm=--add-opens=a=b"},
        {"another program's options, each joined",
         {"remove", "--jvm=-Xmx1g", "--jvm=--add-opens=a=b", "--jvm=--yes"},
         "duvran remove --jvm -Xmx1g --jvm=--add-opens=a=b --jvm=--yes"},
        {"a plain value comes back as two words",
         {"remove", "--file=a.yaml", "--before=3"},
         "duvran remove --file a.yaml --before 3"},
        {"a value written apart stays apart", {"remove", "--before", "-3"}, "duvran remove --before -3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parse = tree.Parse(c.words);
        ASSERT_TRUE(parse.Errors().empty()) << parse.Errors().front().Message;
        const std::string again = Paging::Again(parse);
        EXPECT_EQ(again, c.again);
        Words read = testing::BashWords(again);
        const auto back = tree.Parse(read);
        EXPECT_TRUE(back.Errors().empty());
        ASSERT_EQ(back.Tokens().size(), parse.Tokens().size());
        for (std::size_t index = 0; index < back.Tokens().size(); ++index) {
            EXPECT_EQ(back.Tokens()[index].Text, parse.Tokens()[index].Text);
            EXPECT_EQ(back.Tokens()[index].Kind, parse.Tokens()[index].Kind);
        }
    }
}

// A word refused where free text or a file is taken is given there as written: joined to its flag,
// or after "--" with the arguments after it and the options kept before it. The fix shows that line.
TEST(Paging, AWordRefusedWhereItIsTakenAsWrittenIsShownSo) {
    Tree tree;
    const auto refused = tree.Parse({"remove", "a", "--jvm", "-Xmx1g", "--dry-run", "-Xms1m", "--bogus"});
    ASSERT_EQ(refused.UnmatchedTokens(), (Words{"--dry-run", "--bogus"}));
    EXPECT_EQ(Paging::AsWritten(refused),
              (Fix{"To give each as a value of --jvm, join it to the flag with '=':",
                   "duvran remove a --jvm -Xmx1g --jvm=--dry-run -Xms1m --jvm=--bogus"}));
    const auto one =
        tree.Parse({"remove", "a", "--jvm", "-Xmx1g", "--add-opens=java.base/java.lang=ALL-UNNAMED"});
    EXPECT_EQ(Paging::AsWritten(one),
              (Fix{"To give '--add-opens=java.base/java.lang=ALL-UNNAMED' as a value of --jvm, join it to "
                   "the flag with '=':",
                   "duvran remove a --jvm -Xmx1g \"--jvm=--add-opens=java.base/java.lang=ALL-UNNAMED\""}));
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"remove", "a", "--file", "x", "-x.yaml"})),
              (Fix{"To give '-x.yaml' as a value of --file, join it to the flag with '=':",
                   "duvran remove a --file x \"--file=-x.yaml\""}));
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"remove", "a", "-f", "-x.yaml"})),
              (Fix{"To give '-x.yaml' as a value of --file, join it to the flag with '=':",
                   "duvran remove a \"-f=-x.yaml\""}));
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "--maintenance", "--before", "3", "-y"})),
              (Fix{"To give '--maintenance' as <text>, put it after '--':",
                   "duvran note --before 3 -y -- --maintenance"}));
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "--maintenance", "--", "-y"})), std::nullopt);
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "--before", "--x", "--y"})),
              (Fix{"To give each as the value or the argument it stands in, run:",
                   "duvran note --before=--x -- --y"}));
    // Refused as a name, it is given after "--" for the name's own grammar to read.
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"remove", "a", "--bogus", "--jvm", "-X", "--b"})),
              (Fix{"To give each as the value or the argument it stands in, run:",
                   "duvran remove a --jvm -X --jvm=--b -- --bogus"}));
    // A lone "-" where a name is due, or one word too many: no such fix.
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"remove", "-"})), std::nullopt);
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "a", "b"})), std::nullopt);
}

// The line that gives a word as written never skips the command's question: the confirmation the
// line held is left out, with its "true" or "false", so a command that asks before it writes asks;
// a value the option's own check refuses has no such line.
TEST(Paging, AWordGivenAsWrittenIsNeverConfirmedUnasked) {
    Tree tree;
    const auto* yes = tree.yes.get();
    const struct {
        Words words;
        std::optional<std::string> line;
    } cases[] = {
        {{"note", "--maintenance", "--before", "3", "-y"}, "duvran note --before 3 -- --maintenance"},
        {{"note", "-y", "--maintenance"}, "duvran note -- --maintenance"},
        {{"note", "--yes", "true", "--maintenance"}, "duvran note -- --maintenance"},
        {{"note", "--yes=true", "--maintenance"}, "duvran note -- --maintenance"},
        {{"remove", "a", "--jvm", "--x", "-y", "b"}, "duvran remove a --jvm=--x b"},
        {{"remove", "-y", "--x"}, "duvran remove -- --x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const auto fix = Paging::AsWritten(tree.Parse(c.words), yes);
        ASSERT_EQ(fix.has_value(), c.line.has_value());
        if (fix) {
            EXPECT_EQ(fix->Command, *c.line);
        }
    }

    // A format the option's check refuses: no line gives it.
    auto format = Verb::Text("--format", "");
    format->AddValidator([](cmdline::OptionResult& result) {
        if (result.Tokens().front() != "json") result.AddError("Unknown format.");
    });
    tree.note->Add(format);
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "a", "--format", "\xE2\x80\x94json"})), std::nullopt);
    EXPECT_EQ(Paging::AsWritten(tree.Parse({"note", "a", "--before", "\xE2\x80\x94json"})),
              (Fix{"To give '\xE2\x80\x94json' as the value of --before, join it to the flag with '=':",
                   "duvran note a \"--before=\xE2\x80\x94json\""}));
}

// A word that names an option of the command by its dashes is shown as that option, in its place,
// the rest of the line kept (the confirmation too: the user typed it); only where that line runs,
// and never for an option of another command.
TEST(Paging, AWordThatNamesAnOptionOfTheCommandIsShownAsIt) {
    Tree tree;
    const std::string em = "\xE2\x80\x94";
    const struct {
        Words words;
        std::optional<Fix> fix;
    } cases[] = {
        {{"note", "a", em + "yes"},
         Fix{"To use '" + em + "yes' as the option --yes, run:", "duvran note a --yes"}},
        {{"note", "a", "-yes=true"},
         Fix{"To use '-yes=true' as the option --yes, run:", "duvran note a --yes=true"}},
        {{"remove", "a", "-y", "-before", "3"},
         Fix{"To use '-before' as the option --before, run:", "duvran remove a -y --before 3"}},
        {{"remove", "a", "--jvm", "-X", em + "file", "x"},
         Fix{"To use '" + em + "file' as the option --file, run:", "duvran remove a --jvm -X --file x"}},
        {{"remove", "a", em + "yes", "-before", "3"},
         Fix{"To use them as the options --yes and --before, run:", "duvran remove a --yes --before 3"}},
        // Where the line so read doesn't run: a value left without it, an argument missing, the
        // option given again without a value of its own.
        {{"note", "a", "--before", em + "yes"}, std::nullopt},
        {{"note", em + "yes"}, std::nullopt},
        {{"note", "a", "--before", "3", em + "before"}, std::nullopt},
        {{"remove", "a", "--jvm", "-X", em + "jvm"}, std::nullopt},
        // An option of no command here, and a word that names none.
        {{"note", "a", em + "dry-run"}, std::nullopt},
        {{"note", "a", em + "x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Paging::AsOptions(tree.Parse(c.words)), c.fix);
    }
}

// The production rule's refusal suggests the typed line with the environment named: before "--" too.
TEST(CommandLines, TheProductionRulesLineNamesTheEnvironmentBeforeTheDoubleDash) {
    Tree tree;
    const auto parse = tree.Parse({"remove", "a", "--", "-y"});
    std::size_t optionsEnd = 0;
    const std::string typed = ProductionRule::Typed(parse, &optionsEnd);
    EXPECT_EQ(typed, "duvran remove a -- -y");
    const ResolvedEnvironment fromContext{{"prod", "context"}, false};
    const auto refused = EnvironmentResolution::TryUseForWrite(fromContext, true, typed, "--env", optionsEnd);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Fixes, (std::vector<Fix>{{"To go ahead, run:", "duvran remove a --env prod -- -y"}}));
}

TEST(CommandLines, WithOptionsPutsTheWordsAtTheEndOfTheOptions) {
    EXPECT_EQ(CommandLines::WithOptions("duvran a", std::string::npos, "-y"), "duvran a -y");
    EXPECT_EQ(CommandLines::WithOptions("duvran a -- b", 8, "-y"), "duvran a -y -- b");
    EXPECT_EQ(CommandLines::WithOptions("duvran a", 8, "-y"), "duvran a -y");
    EXPECT_EQ(CommandLines::WithOptions("duvran a -- b", 8, ""), "duvran a -- b");
}

}  // namespace
}  // namespace duvran::cli
