#include "cli/output/ShellWords.h"

#include <gtest/gtest.h>

#include <vector>

namespace duvran::cli {
namespace {

TEST(ShellWords, WordsStayBareOnlyWhenNothingInThemNeedsQuoting) {
    struct Case {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"duvran", "duvran"},
        {"a=b:c", "a=b:c"},
        {"--limit", "--limit"},
        {"1.4.0", "1.4.0"},
        {"user@example.com", "user@example.com"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"-x.y", "\"-x.y\""},
        {"@a", "\"@a\""},
        {"a&b", "\"a&b\""},
        {"it's", "\"it's\""},
        {"a;b|c>d<e*f?g~h#i(j)k{l}m[n]", "\"a;b|c>d<e*f?g~h#i(j)k{l}m[n]\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // letters are ASCII letters only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ShellWords::Word(c.word), c.quoted);
    }
}

// A shell expands $, `, \, ! and " even between double quotes: such a word goes between single
// quotes, where nothing is expanded, and a single quote in it closes them, is escaped, and reopens
// them.
TEST(ShellWords, WordsAShellWouldExpandGoBetweenSingleQuotes) {
    struct Case {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"$(id)", R"('$(id)')"},   {"`id`", R"('`id`')"},  {R"(C:\work\orders)", R"('C:\work\orders')"},
        {"hi!", R"('hi!')"},       {R"(a"b)", R"('a"b')"}, {"$HOME's", R"('$HOME'\''s')"},
        {"'$'", R"(''\''$'\''')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ShellWords::Word(c.word), c.quoted);
    }
}

TEST(ShellWords, LineJoinsQuotedWordsAndSkipsMissingOnes) {
    EXPECT_EQ(ShellWords::Line({"duvran", "secret", "delete", "a b"}), "duvran secret delete \"a b\"");
    std::vector<std::optional<std::string>> words = {"duvran", std::nullopt, "get", ""};
    EXPECT_EQ(ShellWords::Line(words), "duvran get \"\"");
}

}  // namespace
}  // namespace duvran::cli
