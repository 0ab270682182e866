#include "platform/cmdline/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/cmdline/HelpAction.h"
#include "platform/console/ConsoleStreams.h"

namespace duvran::cmdline {
namespace {

using Words = std::vector<std::string>;

std::shared_ptr<const Action> Returns(int code) {
    return std::make_shared<FunctionAction>(
        [code](const ParseResult&, const InvocationSettings&) { return code; });
}

// A small tree shaped like the program's: recursive options on the root, a group without an
// action, and leaves with arguments and options of every kind.
struct Tree {
    std::shared_ptr<Command> root = std::make_shared<Command>("tool", "A tool.");
    std::shared_ptr<Option<bool>> help = std::make_shared<Option<bool>>("--help", "Show help.");
    std::shared_ptr<Option<std::string>> output =
        std::make_shared<Option<std::string>>("--output", "Format.");
    std::shared_ptr<Option<bool>> quiet = std::make_shared<Option<bool>>("-q", "Quiet.");
    std::shared_ptr<Option<bool>> noColor = std::make_shared<Option<bool>>("--no-color", "No colour.");
    std::shared_ptr<Option<bool>> rootOnly = std::make_shared<Option<bool>>("--version", "Version.");
    std::shared_ptr<Option<bool>> yes = std::make_shared<Option<bool>>("--yes", "Yes.");
    std::shared_ptr<Option<std::string>> reason = std::make_shared<Option<std::string>>("--reason", "Why.");
    std::shared_ptr<Option<std::vector<std::string>>> file =
        std::make_shared<Option<std::vector<std::string>>>("--file", "Files.");
    std::shared_ptr<Option<std::optional<int>>> limit =
        std::make_shared<Option<std::optional<int>>>("--limit", "N.");
    std::shared_ptr<Argument<std::string>> from =
        std::make_shared<Argument<std::string>>("from", "From.", kExactlyOne);
    std::shared_ptr<Argument<std::string>> to =
        std::make_shared<Argument<std::string>>("to", "To.", kExactlyOne);
    std::shared_ptr<Argument<std::vector<std::string>>> rest =
        std::make_shared<Argument<std::vector<std::string>>>("rest", "Rest.", kZeroOrMore);
    std::shared_ptr<Command> group = std::make_shared<Command>("group", "A group.");
    std::shared_ptr<Command> copy = std::make_shared<Command>("copy", "Copy.");
    std::shared_ptr<Command> list = std::make_shared<Command>("list", "List.");

    Tree() {
        help->AddAlias("-h");
        help->AddAlias("/?");
        help->SetArity(kZero);
        help->SetRecursive(true);
        help->SetAction(std::make_shared<HelpAction>());
        for (auto value : {output, reason}) value->SetPlace(Place::Value);
        limit->SetPlace(Place::Value);
        file->SetPlace(Place::Input);
        for (auto name : {from, to}) name->SetPlace(Place::Name);
        rest->SetPlace(Place::Name);
        output->AddAlias("-o");
        output->SetRecursive(true);
        quiet->SetRecursive(true);
        noColor->SetRecursive(true);
        yes->AddAlias("-y");
        file->AddAlias("-f");
        limit->SetParser([](OptionResult& result) -> std::optional<int> {
            if (result.Tokens().front() == "ten") {
                result.AddError("'ten' isn't a number.");
                return std::nullopt;
            }
            return std::stoi(result.Tokens().front());
        });
        for (auto option : {help, quiet, noColor, rootOnly}) root->Add(std::shared_ptr<OptionBase>(option));
        root->Add(output);
        copy->Add(from);
        copy->Add(to);
        copy->Add(yes);
        copy->Add(reason);
        copy->Add(file);
        copy->SetAction(Returns(0));
        list->Add(rest);
        list->Add(limit);
        list->AddAlias("ls");
        list->SetAction(Returns(0));
        group->Add(copy);
        group->Add(list);
        root->Add(group);
    }

    ParseResult Parse(const Words& words) const { return Parser::Parse(*root, words); }
};

std::vector<std::string> Messages(const ParseResult& parse) {
    std::vector<std::string> messages;
    for (const auto& error : parse.Errors()) messages.push_back(error.Message);
    return messages;
}

TEST(Parser, TokensKeepTheLineInOrderWithKinds) {
    Tree tree;
    const auto parse = tree.Parse({"group", "ls", "--output=json", "-q", "-h", "x", "--", "-y", "@args.txt"});
    const std::vector<Token> expected{
        {"group", TokenKind::Command},      {"ls", TokenKind::Command},    {"--output", TokenKind::Option},
        {"json", TokenKind::Argument},      {"-q", TokenKind::Option},     {"-h", TokenKind::Option},
        {"x", TokenKind::Argument},         {"--", TokenKind::DoubleDash}, {"-y", TokenKind::Argument},
        {"@args.txt", TokenKind::Argument},
    };
    EXPECT_EQ(parse.Tokens(), expected);
    EXPECT_EQ(parse.GetValue(*tree.rest), (std::vector<std::string>{"x", "-y", "@args.txt"}));
    EXPECT_EQ(parse.Find(*tree.output)->IdentifierToken(), "--output");
}

TEST(Parser, ValuesAndErrors) {
    struct Case {
        const char* name;
        Words words;
        std::vector<std::string> errors;
    } cases[] = {
        {"a group without its subcommand", {"group"}, {"Required command was not provided."}},
        {"the root alone", {}, {"Required command was not provided."}},
        {"unmatched words come last, one each",
         {"group", "copy", "a", "b", "c", "--bogus", "--limit", "1"},
         {"Unrecognized command or argument 'c'.", "Unrecognized command or argument '--bogus'.",
          "Unrecognized command or argument '--limit'.", "Unrecognized command or argument '1'."}},
        {"a missing argument", {"group", "copy", "a"}, {"Required argument missing for command: 'copy'."}},
        {"an option without its value",
         {"group", "copy", "a", "b", "--reason"},
         {"Required argument missing for option: '--reason'."}},
        {"a single-value option given twice",
         {"group", "copy", "a", "b", "--reason", "x", "--reason", "y"},
         {"Option '--reason' expects a single argument but 2 were provided."}},
        {"a truth value that is neither",
         {"group", "copy", "a", "b", "--yes=maybe"},
         {"Cannot parse argument 'maybe' for option '--yes' as true or false."}},
        {"a custom parser's refusal", {"group", "list", "--limit", "ten"}, {"'ten' isn't a number."}},
        {"a root option that is not recursive is not valid below",
         {"group", "copy", "a", "b", "--version"},
         {"Unrecognized command or argument '--version'."}},
        {"the required-command error comes first",
         {"group", "--bogus"},
         {"Required command was not provided.", "Unrecognized command or argument '--bogus'."}},
        {"help clears every error", {"group", "--bogus", "--help"}, {}},
    };
    Tree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Messages(tree.Parse(c.words)), c.errors);
    }
}

// The value of an option of one value is free text: any word but one that names an option of the
// command, which is that option, and one shaped like a long option, which is refused in its place.
TEST(Parser, AnOptionOfOneValueTakesTextButNoOption) {
    struct Case {
        const char* name;
        Words words;  // after "group copy a b --reason"
        std::vector<std::string> reason;
        std::vector<std::string> errors;
        bool yes = false;
    } cases[] = {
        {"a text that begins with a dash", {"-hotfix"}, {"-hotfix"}, {}},
        {"a negative number", {"-1.5"}, {"-1.5"}, {}},
        {"a lone dash", {"-"}, {"-"}, {}},
        {"a text with blanks", {"--not an option"}, {"--not an option"}, {}},
        {"a text after three dashes", {"---"}, {"---"}, {}},
        {"the option's value joined, whatever it is", {"=--yes"}, {"--yes"}, {}},
        {"an option of the command",
         {"--yes"},
         {},
         {"Required argument missing for option: '--reason'."},
         true},
        {"the short form of an option of the command",
         {"-y"},
         {},
         {"Required argument missing for option: '--reason'."},
         true},
        {"a bundle of switches of the command",
         {"-qy"},
         {},
         {"Required argument missing for option: '--reason'."},
         true},
        {"the end of the options", {"--"}, {}, {"Required argument missing for option: '--reason'."}},
        {"a word shaped like an option the command lacks",
         {"--dryrun"},
         {},
         {"Unrecognized command or argument '--dryrun'."}},
        {"its place is done after a refused word",
         {"--dryrun", "c"},
         {},
         {"Unrecognized command or argument '--dryrun'.", "Unrecognized command or argument 'c'."}},
    };
    Tree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words words{"group", "copy", "a", "b"};
        if (c.words.front().starts_with("=")) {
            words.push_back("--reason" + c.words.front());
        } else {
            words.push_back("--reason");
            words.insert(words.end(), c.words.begin(), c.words.end());
        }
        const auto parse = tree.Parse(words);
        EXPECT_EQ(Messages(parse), c.errors);
        ASSERT_NE(parse.Find(*tree.reason), nullptr);
        EXPECT_EQ(parse.Find(*tree.reason)->Tokens(), c.reason);
        EXPECT_EQ(parse.Find(*tree.yes) != nullptr, c.yes);
    }
    const auto refused = tree.Parse({"group", "copy", "a", "b", "--reason", "--dryrun"});
    EXPECT_EQ(refused.UnmatchedWords(),
              (std::vector<UnmatchedWord>{{"--dryrun", 5, tree.reason.get(), nullptr, true}}));
}

TEST(Parser, TruthValues) {
    struct Case {
        const char* name;
        Words words;
        bool value;
        std::vector<std::string> unmatched;
    } cases[] = {
        {"alone", {"--no-color"}, true, {}},
        {"followed by false", {"--no-color", "false"}, false, {}},
        {"followed by TRUE", {"--no-color", "TRUE"}, true, {}},
        {"with =false", {"--no-color=false"}, false, {}},
        {"a following word that is no truth value stays a word", {"--no-color", "maybe"}, true, {"maybe"}},
    };
    Tree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto words = c.words;
        words.insert(words.begin(), {"group", "list"});
        words.insert(words.end(), "--");  // keeps the list's words apart from the option's
        const auto parse = tree.Parse(words);
        EXPECT_EQ(parse.GetValue(*tree.noColor), c.value);
        EXPECT_EQ(parse.GetValue(*tree.rest), c.unmatched);
    }
}

TEST(Parser, ListsTakeSeveralWordsAndAddUpOverRepeats) {
    Tree tree;
    for (const auto& words : {Words{"group", "copy", "a", "b", "-f", "x", "y"},
                              Words{"group", "copy", "a", "b", "-f", "x", "-f", "y"},
                              Words{"group", "copy", "-f", "x", "y", "-y", "a", "b"}}) {
        const auto parse = tree.Parse(words);
        EXPECT_TRUE(parse.Errors().empty()) << words.size();
        EXPECT_EQ(parse.GetValue(*tree.file), (std::vector<std::string>{"x", "y"}));
    }
}

// A list never takes a word of its own that begins with "--": a command without such an option
// refuses it rather than taking it for a file.
TEST(Parser, ListsLeaveWordsThatBeginWithTwoDashesToTheOptions) {
    struct Case {
        const char* name;
        Words words;  // after "group copy a b"
        std::vector<std::string> files;
        std::vector<std::string> errors;
        bool yes;
    } cases[] = {
        {"an option the command lacks, after a value",
         {"-f", "x.pem", "--bogus"},
         {"x.pem"},
         {"Unrecognized command or argument '--bogus'."},
         false},
        {"an option the command lacks, in place of the value",
         {"-f", "--bogus"},
         {},
         {"Unrecognized command or argument '--bogus'."},
         false},
        {"an option the command has, in place of the value",
         {"--file", "--yes"},
         {},
         {"Required argument missing for option: '--file'."},
         true},
        {"the end of the options, in place of the value",
         {"--file", "--"},
         {},
         {"Required argument missing for option: '--file'."},
         false},
        {"a value written after '='", {"--file=--odd", "x"}, {"--odd", "x"}, {}, false},
        {"a value written in the word of the short flag", {"-f-odd", "x"}, {"-odd", "x"}, {}, false},
        {"a lone dash is standard input", {"-f", "-", "x"}, {"-", "x"}, {}, false},
        {"a single-dash word the command lacks, after a value",
         {"-f", "x.pem", "-z"},
         {"x.pem"},
         {"Unrecognized command or argument '-z'."},
         false},
        {"a negative number, where the list takes no numbers",
         {"-f", "x.pem", "-1"},
         {"x.pem"},
         {"Unrecognized command or argument '-1'."},
         false},
        {"the short form of an option the command has, after a value",
         {"-f", "x.pem", "-y"},
         {"x.pem"},
         {},
         true},
        {"the short form of an option the command has, in place of the value",
         {"-f", "-y"},
         {},
         {"Required argument missing for option: '-f'."},
         true},
        {"a bundle of options the command has ends the list", {"-f", "x.pem", "-qy"}, {"x.pem"}, {}, true},
        {"the list goes on after a refused word",
         {"-f", "x.pem", "-z", "y.pem"},
         {"x.pem", "y.pem"},
         {"Unrecognized command or argument '-z'."},
         false},
    };
    Tree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words words{"group", "copy", "a", "b"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        EXPECT_EQ(Messages(parse), c.errors);
        if (c.errors.empty()) {
            EXPECT_EQ(parse.GetValue(*tree.file), c.files);
        } else if (const auto* file = parse.Find(*tree.file)) {
            EXPECT_EQ(file->Tokens(), c.files);
        }
        EXPECT_EQ(parse.Find(*tree.yes) != nullptr, c.yes);
    }
}

// A list of numbers takes a negative number, and any other word but one shaped like a long option,
// for the command to refuse in its own words.
TEST(Parser, AListOfNumbersTakesNegativeNumbers) {
    Tree tree;
    auto seq = std::make_shared<Option<std::vector<std::string>>>("--seq", "Numbers.");
    seq->SetPlace(Place::Number);
    tree.copy->Add(seq);
    const auto parse = tree.Parse({"group", "copy", "a", "b", "--seq", "-1", "2", "-30"});
    EXPECT_EQ(Messages(parse), std::vector<std::string>{});
    EXPECT_EQ(parse.GetValue(*seq), (std::vector<std::string>{"-1", "2", "-30"}));
    EXPECT_EQ(tree.Parse({"group", "copy", "a", "b", "--seq", "1", "-1x"}).GetValue(*seq),
              (std::vector<std::string>{"1", "-1x"}));
    EXPECT_EQ(Messages(tree.Parse({"group", "copy", "a", "b", "--seq", "1", "--x"})),
              std::vector<std::string>{"Unrecognized command or argument '--x'."});
}

// An argument of names takes no word that begins with "-" and names no option: a mistyped option is
// never one more name, nor is a lone "-". After "--" every word is an argument, taken as written.
TEST(Parser, AnArgumentOfSeveralWordsTakesNoWordThatLooksLikeAnOption) {
    struct Case {
        const char* name;
        Words words;  // after "group list"
        std::vector<std::string> rest;
        std::vector<std::string> errors;
    } cases[] = {
        {"a long word after a name",
         {"a", "--dryrun"},
         {"a"},
         {"Unrecognized command or argument '--dryrun'."}},
        {"a short word before a name", {"-z", "a"}, {"a"}, {"Unrecognized command or argument '-z'."}},
        {"a word with '=' the command lacks",
         {"a", "--x=1"},
         {"a"},
         {"Unrecognized command or argument '--x=1'."}},
        {"a bundle with a letter the command lacks",
         {"a", "-qx"},
         {"a"},
         {"Unrecognized command or argument '-qx'."}},
        {"one error each, in the order typed",
         {"--b", "a", "-c"},
         {"a"},
         {"Unrecognized command or argument '--b'.", "Unrecognized command or argument '-c'."}},
        {"after '--' they are names", {"a", "--", "--x", "-y", "-"}, {"a", "--x", "-y", "-"}, {}},
        {"a lone dash", {"a", "-"}, {"a"}, {"Unrecognized command or argument '-'."}},
        {"a negative number", {"a", "-5"}, {"a"}, {"Unrecognized command or argument '-5'."}},
        {"an option of the command stands anywhere", {"a", "-q", "b"}, {"a", "b"}, {}},
    };
    Tree tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words words{"group", "list"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        EXPECT_EQ(Messages(parse), c.errors);
        const auto* rest = parse.Find(*tree.rest);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->Tokens(), c.rest);
    }
}

// Unmatched words come in the order typed, each with its token and, when it was refused among a
// list's values, that list.
TEST(Parser, UnmatchedWordsSayWhereTheyStand) {
    Tree tree;
    const auto parse = tree.Parse({"group", "copy", "a", "b", "c", "-f", "x", "--bogus", "d"});
    EXPECT_EQ(parse.UnmatchedTokens(), (std::vector<std::string>{"c", "--bogus"}));
    EXPECT_EQ(
        parse.UnmatchedWords(),
        (std::vector<UnmatchedWord>{{"c", 4, nullptr}, {"--bogus", 7, tree.file.get(), nullptr, true}}));
    EXPECT_EQ(parse.Find(*tree.file)->Tokens(), (Words{"x", "d"}));
}

// A list of free text (another program's options) takes the words that begin with "-" and name no
// option of the command, but for one shaped like a long option, which is refused wherever it stands;
// the flag joined to it by "=" gives it.
TEST(Parser, AListOfTextTakesDashedWordsButNotTheCommandsOwn) {
    struct Case {
        const char* name;
        Words words;  // after "group copy a b"
        std::vector<std::string> values;
        bool yes;
        std::vector<std::string> errors = {};
    } cases[] = {
        {"single-dash words",
         {"--jvm", "-Xmx1g", "-Xms256m", "-Dx=1", "-z"},
         {"-Xmx1g", "-Xms256m", "-Dx=1", "-z"},
         false},
        {"a double-dash word first after the flag is refused, and the list goes on",
         {"--jvm", "--enable-preview", "-Xmx2g"},
         {"-Xmx2g"},
         false,
         {"Unrecognized command or argument '--enable-preview'."}},
        {"a bundle that takes a value is text", {"--jvm", "-Xmx1g", "-hotfix"}, {"-Xmx1g", "-hotfix"}, false},
        {"a later double-dash word is refused",
         {"--jvm", "-Xmx1g", "--dry-run"},
         {"-Xmx1g"},
         false,
         {"Unrecognized command or argument '--dry-run'."}},
        {"a double-dash word joined to the flag",
         {"--jvm", "-Xmx1g", "--jvm=--add-opens=java.base/java.lang=ALL-UNNAMED"},
         {"-Xmx1g", "--add-opens=java.base/java.lang=ALL-UNNAMED"},
         false},
        {"an option of the command after a value", {"--jvm", "-Xmx1g", "--yes"}, {"-Xmx1g"}, true},
        {"the short form of an option of the command after a value",
         {"--jvm", "-Xmx1g", "-y"},
         {"-Xmx1g"},
         true},
        {"an option of the command written with '='", {"--jvm", "-Xmx1g", "--reason=r"}, {"-Xmx1g"}, false},
        {"an option of the command in place of the value",
         {"--jvm", "--yes"},
         {},
         true,
         {"Required argument missing for option: '--jvm'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        auto jvm = std::make_shared<Option<std::vector<std::string>>>("--jvm", "JVM options.");
        jvm->SetPlace(Place::Value);
        tree.copy->Add(jvm);
        Words words{"group", "copy", "a", "b"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        EXPECT_EQ(Messages(parse), c.errors);
        EXPECT_EQ(parse.Find(*jvm)->Tokens(), c.values);
        EXPECT_EQ(parse.Find(*tree.yes) != nullptr, c.yes);
        for (const auto& word : parse.UnmatchedWords()) EXPECT_EQ(word.Among, jvm.get());
    }
}

TEST(Parser, BundlesAndSplits) {
    Tree tree;
    const auto bundled = tree.Parse({"group", "list", "-qo", "json"});
    EXPECT_TRUE(bundled.Errors().empty());
    EXPECT_TRUE(bundled.GetValue(*tree.quiet));
    EXPECT_EQ(bundled.GetValue(*tree.output), "json");

    const auto valueInTheWord = tree.Parse({"group", "list", "-qojson"});
    EXPECT_EQ(valueInTheWord.GetValue(*tree.output), "json");

    // The help is no letter of a bundle: it runs only standing as a word.
    const auto help = tree.Parse({"group", "list", "-qh"});
    EXPECT_EQ(help.UnmatchedTokens(), (std::vector<std::string>{"-qh"}));
    EXPECT_NE(help.GetAction(), tree.help->GetAction().get());
    EXPECT_EQ(help.Find(*tree.quiet), nullptr);

    // An unknown letter leaves the whole word alone: the command that has no such option refuses it.
    const auto unknown = tree.Parse({"group", "copy", "a", "b", "-qx"});
    EXPECT_EQ(unknown.UnmatchedTokens(), (std::vector<std::string>{"-qx"}));
    EXPECT_EQ(unknown.Find(*tree.quiet), nullptr);

    // A word of one hyphen that names an option is that option's slip, never the first letter's
    // option with the rest of the word as its value: "-output" is no "-o utput", "-file" no "-f ile",
    // nor with a value joined to it; a word of letters that names no option is still read by them.
    const struct {
        Words words;  // after "group copy a b"
        Words unmatched;
        std::optional<std::string> output;
    } letters[] = {
        {{"-output"}, {"-output"}, std::nullopt},
        {{"-file"}, {"-file"}, std::nullopt},
        {{"-output=json"}, {"-output=json"}, std::nullopt},
        {{"-reason=x"}, {"-reason=x"}, std::nullopt},
        {{"-f", "x", "-file"}, {"-file"}, std::nullopt},
        {{"-ojson"}, {}, "json"},
        {{"-qoutputs"}, {}, "utputs"},
        {{"-oreason"}, {}, "reason"},
        {{"-qy"}, {}, std::nullopt},
    };
    for (const auto& c : letters) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Words words{"group", "copy", "a", "b"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        EXPECT_EQ(parse.UnmatchedTokens(), c.unmatched);
        EXPECT_EQ(parse.Find(*tree.output) != nullptr, c.output.has_value());
        if (c.output) {
            EXPECT_EQ(parse.GetValue(*tree.output), *c.output);
        }
        EXPECT_EQ(parse.Find(*tree.file) != nullptr, c.words.front() == "-f");
    }

    // '=' splits only when the text before it names an option.
    const auto notAnOption = tree.Parse({"group", "list", "a=b", "--", "--x=1"});
    EXPECT_EQ(notAnOption.GetValue(*tree.rest), (std::vector<std::string>{"a=b", "--x=1"}));

    // A value in the word of its option that would be read otherwise on its own is marked so.
    const auto joined = tree.Parse({"group", "copy", "a", "b", "-ojson", "--reason=--yes", "-f-x", "--file=y",
                                    "--file=--yes", "--yes=true", "--help=copy"});
    std::vector<std::pair<std::string, bool>> marks;
    for (const auto& token : joined.Tokens()) {
        if (token.Kind == TokenKind::Argument) marks.emplace_back(token.Text, token.StaysJoined);
    }
    EXPECT_EQ(marks, (std::vector<std::pair<std::string, bool>>{{"a", false},
                                                                {"b", false},
                                                                {"json", false},
                                                                {"--yes", true},
                                                                {"-x", true},
                                                                {"y", false},
                                                                {"--yes", true},
                                                                {"true", false},
                                                                {"copy", false}}));
}

TEST(Parser, RecursiveOptionsAreValidBelowAndKeepOneResult) {
    Tree tree;
    const auto before = tree.Parse({"-o", "json", "group", "list"});
    const auto after = tree.Parse({"group", "list", "-o", "json"});
    EXPECT_TRUE(before.Errors().empty());
    EXPECT_EQ(before.GetValue(*tree.output), "json");
    EXPECT_EQ(after.GetValue(*tree.output), "json");
    EXPECT_EQ(before.Find(*tree.output)->Parent(), &before.RootCommandResult());
    EXPECT_EQ(after.Find(*tree.output)->Parent(), &after.Innermost());
}

TEST(Parser, ValidatorsSeeTheWholeParse) {
    Tree tree;
    tree.output->AddValidator([](OptionResult& result) {
        const SymbolResult* at = &result;
        while (at->Parent() != nullptr) at = at->Parent();
        const auto* root = static_cast<const CommandResult*>(at);
        result.AddError("reached " + std::to_string(root->Children().size()));
    });
    const auto parse = tree.Parse({"-o", "json", "group"});
    ASSERT_EQ(parse.Errors().size(), 2u);
    EXPECT_EQ(parse.Errors()[1].Message, "reached 2");  // the option and the group
    EXPECT_EQ(parse.Errors()[1].Result, parse.Find(*tree.output));
}

TEST(Parser, TheActionIsTheFirstOptionActionElseTheCommand) {
    Tree tree;
    EXPECT_EQ(tree.Parse({"group", "copy", "a", "b"}).GetAction(), tree.copy->GetAction().get());
    EXPECT_EQ(tree.Parse({"group", "copy", "/?"}).GetAction(), tree.help->GetAction().get());
    EXPECT_EQ(tree.Parse({"group"}).GetAction(), nullptr);
}

TEST(Parser, ArgumentsTakeWhatTheyMayLeavingEnoughForTheLaterOnes) {
    auto command = std::make_shared<Command>("c", "");
    auto many = std::make_shared<Argument<std::vector<std::string>>>("many", "", kZeroOrMore);
    auto last = std::make_shared<Argument<std::string>>("last", "", kExactlyOne);
    command->Add(many);
    command->Add(last);
    const auto parse = Parser::Parse(*command, {"a", "b", "c"});
    EXPECT_TRUE(parse.Errors().empty());
    EXPECT_EQ(parse.GetValue(*many), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parse.GetValue(*last), "c");
}

// A command that sets a value: a name, then free text, with a switch and a reason of free text,
// under a root with the help, -q and -o.
struct ValueTree {
    std::shared_ptr<Command> root = std::make_shared<Command>("tool", "A tool.");
    std::shared_ptr<Option<bool>> help = std::make_shared<Option<bool>>("--help", "Show help.");
    std::shared_ptr<Option<bool>> quiet = std::make_shared<Option<bool>>("-q", "Quiet.");
    std::shared_ptr<Option<std::string>> output =
        std::make_shared<Option<std::string>>("--output", "Format.");
    std::shared_ptr<Command> set = std::make_shared<Command>("set", "Set.");
    std::shared_ptr<Argument<std::string>> target =
        std::make_shared<Argument<std::string>>("target", "Target.", kExactlyOne);
    std::shared_ptr<Argument<std::string>> value =
        std::make_shared<Argument<std::string>>("value", "Value.", kExactlyOne);
    std::shared_ptr<Option<bool>> yes = std::make_shared<Option<bool>>("--yes", "Yes.");
    std::shared_ptr<Option<std::string>> reason = std::make_shared<Option<std::string>>("--reason", "Why.");

    ValueTree() {
        help->AddAlias("-h");
        help->AddAlias("-?");
        help->SetArity(kZero);
        help->SetRecursive(true);
        help->SetAction(std::make_shared<HelpAction>());
        quiet->SetRecursive(true);
        output->AddAlias("-o");
        output->SetRecursive(true);
        output->SetPlace(Place::Value);
        yes->AddAlias("-y");
        reason->SetPlace(Place::Value);
        target->SetPlace(Place::Name);
        value->SetPlace(Place::Value);
        for (auto option : {help, quiet}) root->Add(std::shared_ptr<OptionBase>(option));
        root->Add(output);
        set->Add(target);
        set->Add(value);
        set->Add(yes);
        set->Add(reason);
        set->SetAction(Returns(0));
        root->Add(set);
    }
    ParseResult Parse(const Words& words) const { return Parser::Parse(*root, words); }
};

// Where a value argument is due, a word of the command's letters is that value, whole: never the
// help, never an output format. A word that is exactly an option stays that option, and where a name
// is due, or no argument, the letters are the options they name.
TEST(Parser, AWordOfLettersWhereAValueIsDueIsThatValue) {
    ValueTree tree;
    struct Case {
        const char* name;
        Words words;  // after "set"
        std::string target;
        std::string value;
        std::vector<const OptionBase*> options;  // given on the line
        bool help = false;
    } const cases[] = {
        {"a help letter first", {"a", "-hotfix"}, "a", "-hotfix", {}},
        {"an option of a value first", {"a", "-ops"}, "a", "-ops", {}},
        {"letters that are all switches", {"a", "-qy"}, "a", "-qy", {}},
        {"a switch and then the help", {"a", "-qh"}, "a", "-qh", {}},
        {"after the switches", {"-y", "a", "-qy"}, "a", "-qy", {tree.yes.get()}},
        {"where the name is due the letters are switches",
         {"-qy", "a", "b"},
         "a",
         "b",
         {tree.quiet.get(), tree.yes.get()}},
        {"after the arguments the letters are switches",
         {"a", "b", "-qy"},
         "a",
         "b",
         {tree.quiet.get(), tree.yes.get()}},
        {"a switch standing as a word", {"a", "b", "-y"}, "a", "b", {tree.yes.get()}},
        {"the help standing as a word", {"a", "b", "-h"}, "a", "b", {tree.help.get()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words words{"set"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        if (!c.help) {
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        }
        EXPECT_EQ(parse.GetAction() == tree.help->GetAction().get(), c.help);
        EXPECT_EQ(parse.GetValue(*tree.target), c.target);
        EXPECT_EQ(parse.GetValue(*tree.value), c.value);
        for (const OptionBase* option : {static_cast<const OptionBase*>(tree.quiet.get()),
                                         static_cast<const OptionBase*>(tree.yes.get()),
                                         static_cast<const OptionBase*>(tree.help.get())}) {
            const bool given = std::find(c.options.begin(), c.options.end(), option) != c.options.end();
            EXPECT_EQ(parse.Find(*option) != nullptr, given) << option->Name();
        }
    }
}

// A value takes no word that is an option's name after one hyphen or after typographic dashes, as
// documents and chat print "--": it is refused there, and given as written it is taken. Every other
// word that merely begins with dashes or with an option's name is the value.
TEST(Parser, AValueTakesNoDashedFormOfAnOptionsName) {
    ValueTree tree;
    const std::string enDash = "\xE2\x80\x93", emDash = "\xE2\x80\x94", minus = "\xE2\x88\x92",
                      hyphen = "\xE2\x80\x90";
    struct Case {
        Words words;          // after "set"
        std::string refused;  // none: the line parses
    } const cases[] = {
        {{"a", "-reason"}, "-reason"},
        {{"a", enDash + "reason"}, enDash + "reason"},
        {{"a", emDash + emDash + "yes"}, emDash + emDash + "yes"},
        {{"a", minus + "y"}, minus + "y"},
        {{"a", hyphen + "output"}, hyphen + "output"},
        {{"a", "b", "--reason", "-yes"}, "-yes"},
        {{"a", "b", "--reason", enDash + "yes"}, enDash + "yes"},
        {{"a", "b", "--reason", "-help"}, "-help"},
        // A typographic dash and a letter are a long option's shape, as two hyphens are.
        {{"a", "b", "--reason", emDash + "yesterday"}, emDash + "yesterday"},
        {{"a", enDash + "dryrun"}, enDash + "dryrun"},
        // What merely begins so is a value.
        {{"a", "-reasons"}, ""},
        {{"a", "-re"}, ""},
        {{"a", enDash}, ""},
        {{"a", minus + "5"}, ""},
        {{"a", enDash + " reason"}, ""},
        {{"a", "- yes"}, ""},
        {{"a", "b", "--reason", "-hotfix"}, ""},
        {{"a", "b", "--reason", emDash + " yesterday"}, ""},
        {{"a", enDash + " see ticket 42"}, ""},
        // A name with a value joined to it names the option as much.
        {{"a", "-reason=why"}, "-reason=why"},
        {{"a", "b", "--reason", "-yes=true"}, "-yes=true"},
        {{"a", "b", "--reason", enDash + "yes=true"}, enDash + "yes=true"},
        // Another program's options with values are values.
        {{"a", "-Dkey=value"}, ""},
        {{"a", "b", "--reason", "-Dyes=true"}, ""},
        {{"a", "b", "--reason", "-=yes"}, ""},
        {{"a", "-XX:MaxRAMPercentage=75"}, ""},
        // Given as written, the value is the word.
        {{"a", "b", "--reason=-yes"}, ""},
        {{"a", "--", "-reason"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Words words{"set"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto parse = tree.Parse(words);
        if (c.refused.empty()) {
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(parse.UnmatchedWords().size(), 1u) << ::testing::PrintToString(Messages(parse));
        const UnmatchedWord& word = parse.UnmatchedWords().front();
        EXPECT_EQ(word.Text, c.refused);
        EXPECT_TRUE(word.TakenAsWritten);
        EXPECT_TRUE(word.Among == tree.reason.get() || word.In == tree.value.get());
    }
}

// A name refused where it stands is taken given as written when it is of one piece, for the name's
// own grammar to read: a resource name may begin with hyphens, and a slip for an option is shown the
// line that gives it as typed too. A lone "-" (standard input) and a word with a blank are no name.
TEST(Parser, ARefusedNameIsTakenAsWrittenWhenItIsOfOnePiece) {
    ValueTree tree;
    const struct {
        std::string word;
        bool asWritten;
    } cases[] = {
        {"-x", true},      {"-5", true},      {"-bob@example.com", true},
        {"-hotfix", true}, {"---", true},     {"--x", true},
        {"-yes", true},    {"-reason", true}, {"\xE2\x80\x94yes", true},
        {"-", false},      {"-x y", false},   {"-x\ty", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto parse = tree.Parse({"set", c.word, "b"});
        ASSERT_EQ(parse.UnmatchedWords().size(), 1u);
        EXPECT_EQ(parse.UnmatchedWords().front().In, tree.target.get());
        EXPECT_EQ(parse.UnmatchedWords().front().TakenAsWritten, c.asWritten);
    }
}

// A command with a place of every kind, under a root with the help in each of its spellings, and a
// sibling whose option the first command lacks.
struct KindsTree {
    std::shared_ptr<Command> root = std::make_shared<Command>("tool", "A tool.");
    std::shared_ptr<Option<bool>> help = std::make_shared<Option<bool>>("--help", "Show help.");
    std::shared_ptr<Option<bool>> quiet = std::make_shared<Option<bool>>("-q", "Quiet.");
    std::shared_ptr<Option<std::string>> output =
        std::make_shared<Option<std::string>>("--output", "Format.");
    std::shared_ptr<Command> put = std::make_shared<Command>("put", "Put.");
    std::shared_ptr<Command> pull = std::make_shared<Command>("pull", "Pull.");
    std::shared_ptr<Command> plan = std::make_shared<Command>("plan", "Plan.");
    std::shared_ptr<Command> say = std::make_shared<Command>("say", "Say.");
    std::shared_ptr<Argument<std::string>> text =
        std::make_shared<Argument<std::string>>("text", "Text.", kExactlyOne);
    std::shared_ptr<Argument<std::string>> name =
        std::make_shared<Argument<std::string>>("name", "Name.", kExactlyOne);
    std::shared_ptr<Argument<std::string>> value =
        std::make_shared<Argument<std::string>>("value", "Value.", kExactlyOne);
    std::shared_ptr<Argument<std::string>> directory =
        std::make_shared<Argument<std::string>>("directory", "Folder.", kExactlyOne);
    std::shared_ptr<Option<bool>> yes = std::make_shared<Option<bool>>("--yes", "Yes.");
    std::shared_ptr<Option<std::string>> reason = std::make_shared<Option<std::string>>("--reason", "Why.");
    std::shared_ptr<Option<std::string>> limit = std::make_shared<Option<std::string>>("--limit", "N.");
    std::shared_ptr<Option<std::string>> dir = std::make_shared<Option<std::string>>("--dir", "Folder.");
    std::shared_ptr<Option<std::vector<std::string>>> grant =
        std::make_shared<Option<std::vector<std::string>>>("--grant", "Grants.");
    std::shared_ptr<Option<std::vector<std::string>>> jvm =
        std::make_shared<Option<std::vector<std::string>>>("--jvm", "Java options.");
    std::shared_ptr<Option<std::vector<std::string>>> file =
        std::make_shared<Option<std::vector<std::string>>>("--file", "Files.");
    std::shared_ptr<Option<bool>> dryRun = std::make_shared<Option<bool>>("--dry-run", "Dry run.");

    KindsTree() {
        help->AddAlias("-h");
        help->AddAlias("/h");
        help->AddAlias("-?");
        help->AddAlias("/?");
        help->SetArity(kZero);
        help->SetRecursive(true);
        help->SetAction(std::make_shared<HelpAction>());
        quiet->SetRecursive(true);
        output->AddAlias("-o");
        output->SetRecursive(true);
        output->SetPlace(Place::Value);
        yes->AddAlias("-y");
        file->AddAlias("-f");
        name->SetPlace(Place::Name);
        value->SetPlace(Place::Value);
        directory->SetPlace(Place::Path);
        reason->SetPlace(Place::Value);
        limit->SetPlace(Place::Number);
        dir->SetPlace(Place::Path);
        grant->SetPlace(Place::Name);
        jvm->SetPlace(Place::Value);
        file->SetPlace(Place::Input);
        for (auto option : {help, quiet}) root->Add(std::shared_ptr<OptionBase>(option));
        root->Add(output);
        put->Add(name);
        put->Add(value);
        for (auto option : {yes}) put->Add(std::shared_ptr<OptionBase>(option));
        for (auto option : {reason, limit, dir}) put->Add(std::shared_ptr<OptionBase>(option));
        for (auto option : {grant, jvm, file}) put->Add(std::shared_ptr<OptionBase>(option));
        pull->Add(directory);
        plan->Add(dryRun);
        text->SetPlace(Place::Value);
        say->Add(text);
        for (auto command : {put, pull, plan, say}) {
            command->SetAction(Returns(0));
            root->Add(command);
        }
    }
    ParseResult Parse(const Words& words) const { return Parser::Parse(*root, words); }
};

// A place of the kinds tree: the line with "{}" where the word goes, the line that gives the word
// as written, and the option or argument the word stands in.
struct KindPlace {
    const char* name;
    Place kind;
    Words line;
    Words asWritten;
    const OptionBase* option = nullptr;
    const ArgumentBase* argument = nullptr;
    bool valueDue = true;  // the word stands where a value is due, not where an option may too
};

std::vector<KindPlace> KindPlaces(const KindsTree& t) {
    return {
        {"<name>", Place::Name, {"put", "{}", "v"}, {"put", "--", "{}", "v"}, nullptr, t.name.get(), false},
        {"<value>", Place::Value, {"put", "n", "{}"}, {"put", "n", "--", "{}"}, nullptr, t.value.get()},
        {"<directory>", Place::Path, {"pull", "{}"}, {"pull", "--", "{}"}, nullptr, t.directory.get(), false},
        {"--reason",
         Place::Value,
         {"put", "n", "v", "--reason", "{}"},
         {"put", "n", "v", "--reason={}"},
         t.reason.get()},
        {"--limit",
         Place::Number,
         {"put", "n", "v", "--limit", "{}"},
         {"put", "n", "v", "--limit={}"},
         t.limit.get()},
        {"--dir", Place::Path, {"put", "n", "v", "--dir", "{}"}, {"put", "n", "v", "--dir={}"}, t.dir.get()},
        {"--grant",
         Place::Name,
         {"put", "n", "v", "--grant", "{}"},
         {"put", "n", "v", "--grant={}"},
         t.grant.get()},
        {"--grant after a value",
         Place::Name,
         {"put", "n", "v", "--grant", "g", "{}"},
         {"put", "n", "v", "--grant", "g", "--grant={}"},
         t.grant.get(),
         nullptr,
         false},
        {"--jvm", Place::Value, {"put", "n", "v", "--jvm", "{}"}, {"put", "n", "v", "--jvm={}"}, t.jvm.get()},
        {"--jvm after a value",
         Place::Value,
         {"put", "n", "v", "--jvm", "-Xmx1g", "{}"},
         {"put", "n", "v", "--jvm", "-Xmx1g", "--jvm={}"},
         t.jvm.get(),
         nullptr,
         false},
        {"--file", Place::Input, {"put", "n", "v", "-f", "{}"}, {"put", "n", "v", "-f={}"}, t.file.get()},
        {"--file after a value",
         Place::Input,
         {"put", "n", "v", "-f", "x", "{}"},
         {"put", "n", "v", "-f", "x", "-f={}"},
         t.file.get(),
         nullptr,
         false},
    };
}

Words Put(Words line, const std::string& word) {
    for (auto& each : line) {
        if (const auto at = each.find("{}"); at != std::string::npos) each.replace(at, 2, word);
    }
    return line;
}

const Words kTypographicDashes = {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x92", "\xE2\x80\x93",
                                  "\xE2\x80\x94", "\xE2\x80\x95", "\xE2\x88\x92"};

// Every place kind reads a word by one test of its shape: a word that names an option of the
// program, the command's or another's, by any dash, and one shaped like a long option (two hyphens,
// or a typographic dash, and a letter) is refused there, with the line that gives it as written
// where the place takes it so; every other word is read by the place's kind alone.
TEST(Parser, EveryKindOfPlaceRefusesAnOptionsNameByAnyDash) {
    KindsTree tree;
    // How each kind takes the word, in the order Value, Number, Name, Path, Input: taken, refused
    // with a form that gives it, or refused as a slip no form gives.
    struct Case {
        std::string word;
        const char* takes;
    };
    std::vector<Case> cases;
    Words spellings = {"-", "--"};
    for (const auto& dash : kTypographicDashes) spellings.insert(spellings.end(), {dash, dash + dash});
    spellings.push_back("-" + kTypographicDashes[3]);
    for (const auto& spelling : spellings) {
        // A name of another command's option, of the command's own, of the root's, and the help's
        // (whose "?" no long option's shape holds).
        for (const std::string name : {"dry-run", "reason", "o", "q", "help", "h", "?"}) {
            // The options themselves, typed as they are.
            const std::string typed = spelling + name;
            if (typed == "--reason" || typed == "--help" || typed == "-o" || typed == "-q" || typed == "-h" ||
                typed == "-?")
                continue;
            cases.push_back({spelling + name, "RSRRR"});
        }
    }
    for (const char* slip : {"--dryrun", "--x"}) cases.push_back({slip, "RSRRR"});
    for (const auto& dash : kTypographicDashes) {
        cases.push_back({dash + "dryrun", "RSRRR"});
        cases.push_back({dash + "x", "RSRRR"});
        // A dash, a blank and words; a dash and a number; a dash alone: texts, but where a name or a
        // file is due as much a slip as the same word begun with a hyphen.
        cases.push_back({dash + " see ticket 42", "TTSRR"});
        cases.push_back({dash + "5", "TTRRR"});
        cases.push_back({dash, "TTRRR"});
        // An option's name with a value joined to it.
        cases.push_back({dash + "reason=x", "RSRRR"});
    }
    for (const char* joined : {"-reason=x", "-dry-run=true", "-output=json", "--dry-run=true"})
        cases.push_back({joined, "RSRRR"});
    const std::vector<Case> more = {
        {"/x", "TTTTT"},
        {"-dry-runs", "TTRRR"},
        {"-x", "TTRRR"},
        {"---", "TTRRR"},
        {"-", "TTSRT"},
        {"- text", "TTSRR"},
        {"\xE2\x80\x94\xC3\x9C"
         "bersicht",
         "TTRRR"},
        {"-Dkey=value", "TTRRR"},
        {"-=x", "TTRRR"},
        {"--not an option", "TTSRR"},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    const auto column = [](Place kind) {
        switch (kind) {
            case Place::Value:
                return 0;
            case Place::Number:
                return 1;
            case Place::Name:
                return 2;
            case Place::Path:
                return 3;
            case Place::Input:
                return 4;
            case Place::Undeclared:
                break;
        }
        return -1;
    };
    for (const KindPlace& at : KindPlaces(tree)) {
        for (const Case& c : cases) {
            const char takes = c.takes[column(at.kind)];
            const Words line = Put(at.line, c.word);
            SCOPED_TRACE(std::string(at.name) + " " + ::testing::PrintToString(line) + " " + takes);
            const auto parse = tree.Parse(line);
            EXPECT_NE(parse.GetAction(), tree.help->GetAction().get());
            const SymbolResult* result = at.option != nullptr
                                             ? static_cast<const SymbolResult*>(parse.Find(*at.option))
                                             : parse.Find(*at.argument);
            ASSERT_NE(result, nullptr);
            const auto& taken = result->Tokens();
            const bool holds = std::find(taken.begin(), taken.end(), c.word) != taken.end();
            if (takes == 'T') {
                EXPECT_TRUE(holds);
                EXPECT_EQ(Messages(parse), std::vector<std::string>{});
                continue;
            }
            EXPECT_FALSE(holds);
            ASSERT_EQ(parse.UnmatchedWords().size(), 1u) << ::testing::PrintToString(Messages(parse));
            const UnmatchedWord& word = parse.UnmatchedWords().front();
            EXPECT_EQ(word.Text, c.word);
            EXPECT_EQ(word.Among, at.option);
            EXPECT_EQ(word.In, at.argument);
            EXPECT_EQ(word.TakenAsWritten, takes == 'R');
            // Given as written, the place takes it where it says so.
            if (takes == 'R') {
                const auto written = tree.Parse(Put(at.asWritten, c.word));
                EXPECT_EQ(Messages(written), std::vector<std::string>{});
                const SymbolResult* given = at.option != nullptr
                                                ? static_cast<const SymbolResult*>(written.Find(*at.option))
                                                : written.Find(*at.argument);
                ASSERT_NE(given, nullptr);
                EXPECT_NE(std::find(given->Tokens().begin(), given->Tokens().end(), c.word),
                          given->Tokens().end());
            }
        }
    }
}

// The option of the command reached that a word names by its dashes, as every place refuses it: the
// command's own or a recursive one above it, in the spelling the option has for that name, with what
// follows an "=" kept; none for an option of another command or a word that names none.
TEST(Parser, AWordNamesTheOptionOfTheCommandItNames) {
    KindsTree tree;
    const std::string em = "\xE2\x80\x94", minus = "\xE2\x88\x92";
    const struct {
        std::string word;
        const OptionBase* option;
        std::string spelling;
        std::string rest;
    } cases[] = {
        {em + "reason", tree.reason.get(), "--reason", ""},
        {"-reason=why", tree.reason.get(), "--reason", "=why"},
        {minus + "y", tree.yes.get(), "-y", ""},
        {"-yes", tree.yes.get(), "--yes", ""},
        {em + em + "f", tree.file.get(), "-f", ""},
        {em + "o=json", tree.output.get(), "-o", "=json"},
        {"-output", tree.output.get(), "--output", ""},
        {"/h", tree.help.get(), "/h", ""},
        {em + "?", tree.help.get(), "-?", ""},
        {"-" + em + "grant", tree.grant.get(), "--grant", ""},
        // Another command's option, one that is none, a word of no option's shape.
        {em + "dry-run", nullptr, "", ""},
        {"-x", nullptr, "", ""},
        {"---reason", nullptr, "", ""},
        {"reason", nullptr, "", ""},
        {"-=reason", nullptr, "", ""},
        {"-", nullptr, "", ""},
    };
    const auto parse = tree.Parse({"put", "n", "v"});
    ASSERT_EQ(Messages(parse), std::vector<std::string>{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto named = Parser::OptionNamedBy(parse.Innermost(), c.word);
        ASSERT_EQ(named.has_value(), c.option != nullptr);
        if (!named) continue;
        EXPECT_EQ(named->Option, c.option);
        EXPECT_EQ(named->Spelling, c.spelling);
        EXPECT_EQ(named->Rest, c.rest);
    }
    // The command that has it, reached.
    const auto plan = tree.Parse({"plan"});
    EXPECT_EQ(Parser::OptionNamedBy(plan.Innermost(), em + "dry-run")->Option, tree.dryRun.get());
}

// The help runs for a help word standing where an option may stand; where a value is due (an
// option's first value, an argument of free text after an argument word) it is that value's slip,
// refused like any name of an option, and the line does not parse. Right after the command, before
// its arguments, it is the help even where the first is free text: the line each refusal suggests.
TEST(Parser, TheHelpRunsOnlyWhereAnOptionMayStand) {
    KindsTree tree;
    const Action* help = tree.help->GetAction().get();
    for (const std::string word : {"-h", "--help", "-?", "/h", "/?"}) {
        for (const KindPlace& at : KindPlaces(tree)) {
            const Words line = Put(at.line, word);
            SCOPED_TRACE(std::string(at.name) + " " + ::testing::PrintToString(line));
            const auto parse = tree.Parse(line);
            if (!at.valueDue) {
                EXPECT_EQ(parse.GetAction(), help);
                continue;
            }
            EXPECT_NE(parse.GetAction(), help);
            EXPECT_EQ(parse.UnmatchedTokens(), Words{word});
            EXPECT_FALSE(parse.Errors().empty());
        }
        for (const Words& line : {Words{"put", word}, Words{"put", "n", "v", word}, Words{word, "put"},
                                  Words{"put", "n", "v", "--yes", word}, Words{"pull", "d", word},
                                  Words{"plan", word}, Words{"say", word}, Words{word}}) {
            SCOPED_TRACE(::testing::PrintToString(line));
            const auto parse = tree.Parse(line);
            EXPECT_EQ(parse.GetAction(), help);
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        }
    }
}

TEST(Parser, HelpWritesTheInnermostCommandsHelp) {
    Tree tree;
    const auto parse = tree.Parse({"group", "--bogus", "-h"});
    console::StringWriter out;
    ASSERT_NE(parse.GetAction(), nullptr);
    EXPECT_EQ(parse.GetAction()->Invoke(parse, {&out, nullptr, 80}), 0);
    EXPECT_EQ(out.Text(),
              "Description:\n"
              "  A group.\n"
              "\n"
              "Usage:\n"
              "  tool group [command] [options]\n"
              "\n"
              "Options:\n"
              "  -q                     Quiet.\n"
              "  --no-color             No colour.\n"
              "  -o, --output <output>  Format.\n"
              "  -h, --help, /?         Show help.\n"
              "\n"
              "Commands:\n"
              "  copy <from> <to>  Copy.\n"
              "  list, ls <rest>   List.\n"
              "\n");
}

}  // namespace
}  // namespace duvran::cmdline
