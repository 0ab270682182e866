/*
 * Checks the reading and writing of properties text and the classification of value source names.
 * Reading turns text into key, value and line entries; escaping goes the other way and must give
 * printable ASCII that reads back to the same pair. Text is expected as UTF-8, so Latin-1 file
 * content passes through text::FromLatin1 before it is read. The last test covers the source
 * names, which are plain strings split at a colon or matched by file suffix.
 */
#include "contracts/sources/PropertiesText.h"

#include <gtest/gtest.h>

#include "platform/text/Utf8.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

using Entries = std::vector<PropertyEntry>;

TEST(PropertiesText, ReadsEntriesAsTheLauncherDoes) {
    struct Case {
        const char* name;
        const char* text;
        Entries expected;
    };
    const Case cases[] = {
        {"comments, blank lines and white space only", "  # x\n!x\n\n \t\f\n", {}},
        {"hash inside a key", "a#b=c", {{"a#b", "c", 1}}},
        {"line breaks of every kind", "a=1\r\nb=2\rc=3\n", {{"a", "1", 1}, {"b", "2", 2}, {"c", "3", 3}}},
        {"the three separators",
         "k1 = v\nk2:v\nk3 v\nk4",
         {{"k1", "v", 1}, {"k2", "v", 2}, {"k3", "v", 3}, {"k4", "", 4}}},
        {"white space then one separator", "k \t: = v", {{"k", "= v", 1}}},
        {"escaped separator in a key", "a\\:b=c", {{"a:b", "c", 1}}},
        {"second separator is value", "key==x", {{"key", "=x", 1}}},
        {"continued value keeps its first line",
         "x=0\n\na=1\\\n   2\nb=3",
         {{"x", "0", 1}, {"a", "12", 3}, {"b", "3", 5}}},
        {"even backslashes do not continue", "a=b\\\\\nc=d", {{"a", "b\\", 1}, {"c", "d", 2}}},
        {"continuation into an empty line", "a=1\\\n\nb=2", {{"a", "1", 1}, {"b", "2", 3}}},
        {"continuation at the end of the text", "a=1\\", {{"a", "1", 1}}},
        {"lone backslash gathers nothing", "\\\r\n", {}},
        {"lone backslash then a comment", "\\\n# c\nb=2", {{"b", "2", 3}}},
        {"continued line starting with a hash", "a=1\\\n #2", {{"a", "1#2", 1}}},
        {"escapes", "k=\\t\\n\\r\\f\\=\\\\\\q", {{"k", "\t\n\r\f=\\q", 1}}},
        {"unicode escape", "key=\\u00e9", {{"key", "\xC3\xA9", 1}}},
        {"unicode escape without four digits", "key=\\u00g1", {{"key", "u00g1", 1}}},
        {"surrogate pair escape", "k=\\ud83d\\ude00", {{"k", "\xF0\x9F\x98\x80", 1}}},
        {"lone surrogate escape", "k=\\ud83dx", {{"k", "\xEF\xBF\xBDx", 1}}},
        {"escaped leading space of a value", "k=\\ \\ a", {{"k", "  a", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so a surplus entry, a changed order or a wrong line number
        // fails the case as well as a wrong text.
        EXPECT_EQ(PropertiesText::Read(c.text), c.expected);
    }
}

TEST(PropertiesText, KeysAreDistinctInFirstOrder) {
    // The repeated a keeps its first place and is listed once, although Read works with entries
    // rather than distinct keys.
    EXPECT_EQ(PropertiesText::Keys("a=1\nb=2\na=3"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(PropertiesText::Keys("").empty());
}

TEST(PropertiesText, EscapeWritesAsciiThatReadsBack) {
    // The second argument selects the key rules, under which a space or separator is escaped
    // wherever it stands. Under the value rules only leading spaces are, because a reader would
    // otherwise skip them as white space after the separator.
    EXPECT_EQ(PropertiesText::Escape("my key:x", true), "my\\ key\\:x");
    EXPECT_EQ(PropertiesText::Escape("  a b#c", false), "\\ \\ a b#c");
    EXPECT_EQ(PropertiesText::Escape("a=b!#", true), "a\\=b\\!\\#");
    EXPECT_EQ(PropertiesText::Escape("\xC3\xA9\t\\", false), "\\u00e9\\t\\\\");
    // U+1F600 does not fit in four hex digits, so it is written as the surrogate pair d83d, de00.
    EXPECT_EQ(PropertiesText::Escape("\xF0\x9F\x98\x80", false), "\\ud83d\\ude00");
    EXPECT_EQ(PropertiesText::Escape("", true), "");
    // Line applies the key rules to the first argument and the value rules to the second, and ends
    // with a line break.
    EXPECT_EQ(PropertiesText::Line("a b", " x"), "a\\ b=\\ x\n");

    const std::pair<const char*, const char*> pairs[] = {
        {"my key:x", "  a b#c"},
        {"emoji \xF0\x9F\x98\x80", "\xF0\x9F\x8E\x89 party \xE2\x82\xAC\t\n"},
        {"#!=:", "\\ trailing\\"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", " "},
    };
    for (const auto& [key, value] : pairs) {
        SCOPED_TRACE(key);
        std::string line = PropertiesText::Escape(key, true) + "=" + PropertiesText::Escape(value, false);
        // Bytes above 0x7E fail on either kind of char: a signed one is negative and falls below
        // 0x20, an unsigned one exceeds the upper bound.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << line;
        EXPECT_EQ(PropertiesText::Read(line), (Entries{{key, value, 1}}));
    }
}

TEST(PropertiesText, Latin1FilesBecomeUtf8) {
    // A Latin-1 byte is the code point of the same value, so E9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(text::FromLatin1("caf\xE9=\xFF"), "caf\xC3\xA9=\xC3\xBF");
    EXPECT_EQ(PropertiesText::Read(text::FromLatin1("k=\xE9")), (Entries{{"k", "\xC3\xA9", 1}}));

    // Every properties file of the corpus reads without loss of its keys' lines.
    for (const auto& path : testing::CorpusFiles("camel-routes", ".properties")) {
        SCOPED_TRACE(path.string());
        std::string text = text::FromLatin1(testing::ReadFile(path));
        // Lines count from 1, so starting at 0 lets the first entry pass. The strict comparison
        // then demands that no two entries report the same line and that none goes backwards.
        std::int32_t last = 0;
        for (const auto& entry : PropertiesText::Read(text)) {
            EXPECT_GT(entry.Line, last);
            last = entry.Line;
        }
    }
}

TEST(ValueSources, ReadsLevelsEnvironmentsAndFiles) {
    // The environment is what follows the colon, and the level keeps the colon:
    // "integration-secret:dev" gives "integration-secret:". A level with no environment after it,
    // as in "secret:", is no level.
    EXPECT_EQ(ValueSources::EnvironmentOf("secret:prod"), "prod");
    EXPECT_EQ(ValueSources::EnvironmentOf("integration-variable:default"), std::nullopt);
    EXPECT_EQ(ValueSources::EnvironmentOf("application.properties"), std::nullopt);
    EXPECT_EQ(ValueSources::LevelOf("secret:"), std::nullopt);
    EXPECT_EQ(ValueSources::LevelOf("integration-secret:dev"), "integration-secret:");
    EXPECT_EQ(ValueSources::LevelOf(""), std::nullopt);
    EXPECT_TRUE(ValueSources::IsIntegrationLevel("integration-variable:dev"));
    EXPECT_FALSE(ValueSources::IsIntegrationLevel("variable:dev"));
    EXPECT_TRUE(ValueSources::IsProjectLevel("dapr"));
    EXPECT_TRUE(ValueSources::IsProjectLevel("variable:dev"));
    EXPECT_FALSE(ValueSources::IsProjectLevel("integration-secret:dev"));
    // A file name needs something before the suffix, and the suffix is compared with its case.
    EXPECT_FALSE(ValueSources::IsIntegrationFile(".properties"));
    EXPECT_TRUE(ValueSources::IsIntegrationFile("x.properties"));
    EXPECT_FALSE(ValueSources::IsIntegrationFile("x.Properties"));
}

}  // namespace
}  // namespace duvran::contracts
