/*
 * Pins the exact text of the command-line help, from the smallest pieces up to a whole page. The
 * first tests call the HelpLayout functions directly: wrapping text, joining a symbol's names,
 * laying out rows in two columns, and making an option's label and description. The last two build
 * small command trees and compare everything HelpAction::Text returns for a path from the root to
 * a leaf. Since whole strings are compared, a change in spacing, order or blank lines fails here.
 */
#include "platform/cmdline/HelpLayout.h"

#include <gtest/gtest.h>

#include "platform/cmdline/HelpAction.h"

namespace duvran::cmdline {
namespace {

// The width is inclusive: "one two" is 7 characters and stays whole at width 7. In the accented
// case each word is 2 characters but 4 bytes, so the line is 5 characters in 9 bytes and still
// fits width 5.
TEST(HelpLayout, Wrap) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits", "one two", 7, {"one two"}},
        {"breaks before the word that would pass the width", "one two three", 7, {"one two", "three"}},
        {"a word longer than the width stands alone, uncut",
         "a verylongword b",
         5,
         {"a", "verylongword", "b"}},
        {"runs of blanks are one", "  a   b  ", 10, {"a b"}},
        {"paragraphs at line feeds, an empty one kept", "a\n\nb", 10, {"a", "", "b"}},
        {"empty text is one empty line", "", 10, {""}},
        {"characters, not bytes, are counted",
         "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         5,
         {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelpLayout::Wrap(c.text, c.width), c.lines);
    }
}

// Names with one hyphen come before those with two, and within a group they are sorted, so the
// symbol's own name has no fixed place: "remove" precedes "undeploy". "/h" and "/?" are dropped
// where "-h" and "-?" say the same.
TEST(HelpLayout, Names) {
    struct Case {
        std::string name;
        std::vector<std::string> aliases;
        std::string shown;
    } cases[] = {
        {"--help", {"-h", "/h", "-?", "/?"}, "-?, -h, --help"},
        {"--output", {"-o"}, "-o, --output"},
        {"--env", {"--environment"}, "--env, --environment"},
        {"--out-dir", {"-d", "--out"}, "-d, --out, --out-dir"},
        {"env", {"environment", "envs", "environments"}, "env, environment, environments, envs"},
        {"undeploy", {"remove"}, "remove, undeploy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::vector<SymbolText> aliases(c.aliases.begin(), c.aliases.end());
        EXPECT_EQ(HelpLayout::Names(c.name, aliases), c.shown);
    }
}

TEST(HelpLayout, RowsPadLabelsWrapDescriptionsAndDropTrailingBlanks) {
    std::string out;
    // A row is a 2-blank indent, the label padded to 8 and a 2-blank gap, so descriptions start
    // after 12 columns and have 32 - 12 = 20 left; "one two three four" takes 18.
    HelpLayout::WriteRows(out, {{"-a", "short"}, {"--longer", ""}, {"-b", "one two three four"}}, 8, 32);
    EXPECT_EQ(out,
              "  -a        short\n"
              "  --longer\n"
              "  -b        one two three four\n");
    out.clear();
    // The description column never gets narrower than 20.
    HelpLayout::WriteRows(out, {{"-b", "one two three four five six"}}, 8, 10);
    // Here 10 - 12 would leave less than nothing, so the minimum of 20 applies: adding "five" to
    // the 18 characters would make 23, and it moves to a line indented by 12.
    EXPECT_EQ(out,
              "  -b        one two three four\n"
              "            five six\n");
}

TEST(HelpLayout, OptionLabelsAndDefaults) {
    // With no help name set, the placeholder is the option's name without its prefix, be it "--"
    // here or "/" in the last case.
    Option<std::string> output("--output", "Format.");
    output.AddAlias("-o");
    output.SetDefault([] { return std::string("table"); });
    EXPECT_EQ(HelpLayout::OptionLabel(output), "-o, --output <output>");
    EXPECT_EQ(HelpLayout::OptionDescription(output), "Format. [default: table]");

    output.SetHelpName("format");
    EXPECT_EQ(HelpLayout::OptionLabel(output), "-o, --output <format>");

    // A switch shows neither a placeholder nor its "false" default.
    Option<bool> flag("--all", "Every one.");
    flag.SetDefault([] { return std::string("false"); });
    EXPECT_EQ(HelpLayout::OptionLabel(flag), "--all");
    EXPECT_EQ(HelpLayout::OptionDescription(flag), "Every one.");

    // An empty default adds no "[default: ]" to the description.
    Option<std::string> emptyDefault("/x", "X.");
    emptyDefault.SetDefault([] { return std::string(); });
    EXPECT_EQ(HelpLayout::OptionLabel(emptyDefault), "/x <x>");
    EXPECT_EQ(HelpLayout::OptionDescription(emptyDefault), "X.");
}

TEST(HelpLayout, StandardHelpOfACommandWithArguments) {
    auto root = std::make_shared<Command>("tool", "A tool.");
    auto leaf =
        std::make_shared<Command>("copy", "Copy one thing to another place, keeping what was there before.");
    auto from = std::make_shared<Argument<std::string>>("from", "Where from.", kExactlyOne);
    auto to = std::make_shared<Argument<std::vector<std::string>>>("to", "Where to.", kZeroOrMore);
    to->SetHelpName("target");
    auto hidden = std::make_shared<Argument<std::string>>("secret", "Never shown.", kZeroOrOne);
    hidden->SetHidden(true);
    auto verbose = std::make_shared<Option<bool>>("--verbose", "Say more.");
    auto internal = std::make_shared<Option<bool>>("--internal", "Never shown.");
    internal->SetHidden(true);
    leaf->Add(from);
    leaf->Add(to);
    leaf->Add(hidden);
    leaf->Add(verbose);
    leaf->Add(internal);
    root->Add(leaf);
    // At width 40 the first description line takes 34 columns with its indent; "keeping" would
    // bring it to 42. Arity shapes the usage line: exactly one gives <from>, zero or more gives
    // [<target>...]. Hidden symbols appear neither there nor in the lists, and each list pads to
    // its own widest label.
    EXPECT_EQ(HelpAction::Text({root.get(), leaf.get()}, 40),
              "Description:\n"
              "  Copy one thing to another place,\n"
              "  keeping what was there before.\n"
              "\n"
              "Usage:\n"
              "  tool copy <from> [<target>...] [options]\n"
              "\n"
              "Arguments:\n"
              "  <from>    Where from.\n"
              "  <target>  Where to.\n"
              "\n"
              "Options:\n"
              "  --verbose  Say more.\n"
              "\n");
}

// The parser gives a name to a command's own option before a recursive one from above: a recursive
// option none of whose names can reach it from here is left out of the help, one with a name left is
// shown.
TEST(HelpLayout, ARecursiveOptionShadowedByAnOwnOneIsShownOnce) {
    auto root = std::make_shared<Command>("tool", "A tool.");
    auto server = std::make_shared<Option<std::string>>("--server", "The hub.");
    auto env = std::make_shared<Option<std::string>>("--env", "The environment.");
    // This second name is what keeps the root's option in the help, as the leaf takes only "--env"
    // from it.
    env->AddAlias("--environment");
    for (const auto& wide : {server, env}) {
        wide->SetRecursive(true);
        root->Add(wide);
    }
    auto leaf = std::make_shared<Command>("add", "Add.");
    leaf->Add(std::make_shared<Option<std::string>>("--server", "The name server."));
    leaf->Add(std::make_shared<Option<std::string>>("--env", "A variable."));
    root->Add(leaf);
    // The leaf's own options precede the inherited one, which is still listed with both its names,
    // the shadowed "--env" included.
    EXPECT_EQ(HelpAction::Text({root.get(), leaf.get()}, 80),
              "Description:\n"
              "  Add.\n"
              "\n"
              "Usage:\n"
              "  tool add [options]\n"
              "\n"
              "Options:\n"
              "  --server <server>           The name server.\n"
              "  --env <env>                 A variable.\n"
              "  --env, --environment <env>  The environment.\n"
              "\n");
}

}  // namespace
}  // namespace duvran::cmdline
