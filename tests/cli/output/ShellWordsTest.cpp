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
        {"C:\\work\\orders", "C:\\work\\orders"},
        {"--limit", "--limit"},
        {"1.4.0", "1.4.0"},
        {"user@example.com", "user@example.com"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"-x.y", "\"-x.y\""},
        {"@a", "\"@a\""},
        {"a\"b", "\"a\"\"b\""},
        {"a&b", "\"a&b\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // letters are ASCII letters only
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
