/*
 * Checks the arguments and options that Verb makes by running words through the parser. The
 * parsing tests build a lone command, keep the pointer to the argument or option, and use it after
 * the parse to fetch the value. The last test adds a small command to the root and runs whole
 * command lines in process, to show that a refused line ends with an error before the action runs.
 */
#include "cli/options/Verb.h"

#include <gtest/gtest.h>

#include "cli/base/Shell.h"
#include "platform/cmdline/Parser.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Words = std::vector<std::string>;

// Comparing the whole list of messages checks their number and order as well as their text.
std::vector<std::string> Messages(const cmdline::ParseResult& parse) {
    std::vector<std::string> messages;
    for (const auto& error : parse.Errors()) messages.push_back(error.Message);
    return messages;
}

TEST(Verb, NamedKeepsAliasesInOrder) {
    const auto command = Verb::Named("env", "Environments.", {"environment", "envs"});
    std::vector<std::string_view> aliases(command->Aliases().begin(), command->Aliases().end());
    EXPECT_EQ(aliases, (std::vector<std::string_view>{"environment", "envs"}));
    EXPECT_EQ(command->GetAction(), nullptr);
}

// Place::Name leaves a word that begins with a dash to be refused, unlike Place::Value in the next
// test. A missing name is no error and reads as "", the same as a refused one, so the errors have
// to be looked at too.
TEST(Verb, AnOptionalNameRefusesAnOptionLikeValue) {
    auto command = Verb::Named("c", "C.");
    auto argument = Verb::Optional("name", "The name.", Verb::Place::Name);
    command->Add(argument);
    struct Case {
        Words words;
        std::vector<std::string> errors;
        std::string value;
    } cases[] = {
        // The parser refuses the word in the argument's place, so the argument never takes it.
        {{"-x"}, {"Unrecognized command or argument '-x'."}, ""},
        {{"-"}, {"Unrecognized command or argument '-'."}, ""},
        {{"-1"}, {"Unrecognized command or argument '-1'."}, ""},
        {{}, {}, ""},
        {{"a-b"}, {}, "a-b"},
        // After "--" every word is taken as written.
        {{"--", "-x"}, {}, "-x"},
    };
    for (const auto& c : cases) {
        // One case has no words, and back() on an empty list is undefined.
        SCOPED_TRACE(c.words.empty() ? "none" : c.words.back());
        const auto parse = cmdline::Parser::Parse(*command, c.words);
        EXPECT_EQ(Messages(parse), c.errors);
        EXPECT_EQ(parse.GetValue(*argument), c.value);
    }
}

// Place::Value takes words with one leading dash, so "-1.5" is text, but "--x" is still refused.
TEST(Verb, AnOptionalValueTakesTextThatBeginsWithADash) {
    auto command = Verb::Named("c", "C.");
    auto argument = Verb::Optional("text", "The text.", Verb::Place::Value);
    command->Add(argument);
    for (const std::string word : {"-x", "-", "-1.5", "- text"}) {
        SCOPED_TRACE(word);
        const auto parse = cmdline::Parser::Parse(*command, {word});
        EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        EXPECT_EQ(parse.GetValue(*argument), word);
    }
    EXPECT_EQ(Messages(cmdline::Parser::Parse(*command, {"--x"})),
              std::vector<std::string>{"Unrecognized command or argument '--x'."});
}

TEST(Verb, WholeNumber) {
    auto command = Verb::Named("c", "C.");
    // The third text ends the refusal message, after "Give --limit ", so it has to read as the
    // rest of that sentence.
    auto limit = Verb::Number("--limit", "How many.", "the number of traces to list, at most 1,000");
    command->Add(limit);
    // Blanks, tabs and line ends around the number are dropped, one sign is allowed, and the rest
    // must be ASCII digits whose value fits 32 bits. So 2147483647 is read and 2147483648, one
    // more, is refused. "1,000" is refused even though the message writes the limit that way.
    struct Case {
        std::string word;
        std::optional<std::int32_t> value;
        bool refused;
    } cases[] = {
        {" 42 ", 42, false},
        {"+7", 7, false},
        {"-3", -3, false},
        {"\t9\r\n", 9, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483648LL, false},
        {"2147483648", {}, true},
        {"1,000", {}, true},
        {"1e3", {}, true},
        {"ten", {}, true},
        {"", {}, true},
        {"+-1", {}, true},
        {"\xD9\xA3", {}, true},  // an Arabic-Indic three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto parse = cmdline::Parser::Parse(*command, {"--limit", c.word});
        // Refused words are checked here too: they read as nullopt, the same as an option left
        // out, so the errors are what tells the two apart.
        EXPECT_EQ(parse.GetValue(*limit), c.value);
        if (c.refused) {
            EXPECT_EQ(Messages(parse),
                      (std::vector<std::string>{
                          "'" + c.word +
                          "' isn't a whole number. Give --limit the number of traces to list, at "
                          "most 1,000."}));
        } else {
            EXPECT_TRUE(parse.Errors().empty());
        }
    }
    const auto absent = cmdline::Parser::Parse(*command, {});
    EXPECT_TRUE(absent.Errors().empty());
    EXPECT_EQ(absent.GetValue(*limit), std::nullopt);
}

// "-s" and "--set" fill one list in the order typed, and one use can take several words. The
// option given with no word is an error.
TEST(Verb, ValuesAddUpAndNeedOne) {
    auto command = Verb::Named("c", "C.");
    auto set = Verb::Values("--set", "Overrides.", Verb::Place::Name, {"-s"});
    command->Add(set);
    const auto parse = cmdline::Parser::Parse(*command, {"--set", "a", "b", "-s", "c"});
    EXPECT_TRUE(parse.Errors().empty());
    EXPECT_EQ(parse.GetValue(*set), (Words{"a", "b", "c"}));
    EXPECT_EQ(Messages(cmdline::Parser::Parse(*command, {"--set"})),
              (std::vector<std::string>{"Required argument missing for option: '--set'."}));
}

// Unlike Values, this accepts none at all and reads it as an empty list.
TEST(Verb, ManyTakesAnyNumber) {
    auto command = Verb::Named("c", "C.");
    auto many = Verb::Many("names", "Names.", Verb::Place::Name);
    command->Add(many);
    EXPECT_TRUE(cmdline::Parser::Parse(*command, {}).GetValue(*many).empty());
    EXPECT_EQ(cmdline::Parser::Parse(*command, {"a", "b"}).GetValue(*many), (Words{"a", "b"}));
}

// A stand-in for a listing command: it says what it read, so a refused line shows it never ran.
void AddListing(cmdline::Command& root, TreeOptions&, Shell& shell) {
    auto listing = Verb::Named("listing", "List things.");
    auto name = Verb::Optional("name", "The name.", Verb::Place::Name);
    auto limit = Verb::Number("--limit", "How many.", "the number of traces to list, at most 1,000");
    listing->Add(name);
    listing->Add(limit);
    // The action holds its own copies of the pointers to name and limit for reading the parse. The
    // shell is held by reference and has to outlive the command.
    listing->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&shell, name, limit](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) {
            const auto value = parse.GetValue(*limit);
            shell.Out.WriteLine("ran " + parse.GetValue(*name) + " " +
                                (value ? std::to_string(*value) : "-"));
            return 0;
        }));
    root.Add(std::move(listing));
}

// A refused line exits with 2 and leaves the output empty; the action would have printed "ran". An
// absent limit prints as "-", so "ran x -" is a good run.
TEST(Verb, RefusalsEndTheRunBeforeTheAction) {
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string out;
        std::string firstError;
    } cases[] = {
        {{"listing", "x", "--limit", " 42 "}, 0, "ran x 42\n", ""},
        {{"listing", "x"}, 0, "ran x -\n", ""},
        {{"listing", "x", "--limit", "ten"},
         2,
         "",
         "error: 'ten' isn't a whole number. Give --limit the number of traces to list, at most 1,000."},
        {{"listing", "x", "--limit", "1,000"},
         2,
         "",
         "error: '1,000' isn't a whole number. Give --limit the number of traces to list, at most 1,000."},
        {{"listing", "-x"}, 2, "", "error: Unrecognized command or argument '-x'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        const auto run = testing::RunInProcess(c.words, AddListing);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        // Compare the first line alone, as more text may follow an error. With no error text, find
        // gives npos and substr gives the empty string, which the good cases expect.
        EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')), c.firstError);
    }
}

}  // namespace
}  // namespace duvran::cli
