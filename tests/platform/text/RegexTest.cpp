#include "platform/text/Regex.h"

#include <gtest/gtest.h>

namespace duvran::text {
namespace {

TEST(Regex, NamedGroupsAndDuplicateNames) {
    Regex re(R"re(^\s*(?:value\s*=\s*)?"(?<name>[^"\\]*)"|\bvalue\s*=\s*"(?<name>[^"\\]*)")re");
    auto first = re.Find("\"a.b\"");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Group("name"), "a.b");
    auto second = re.Find("x, value = \"c\"");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Group("name"), "c");
    EXPECT_EQ(re.GroupNumbers("name").size(), 2u);
}

TEST(Regex, EndAnchorsAndUnicodeClasses) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
    } cases[] = {
        {R"(^[a-z]+\z)", "abc\n", false},  // \z is the very end
        {R"(^[a-z]+$)", "abc\n", true},    // $ also before one final line feed
        {R"(^\s$)", "\xE2\x80\x83", true}, // EM SPACE is white space
        {R"(^\d$)", "\xD9\xA3", true},     // ARABIC-INDIC DIGIT THREE is a digit
        {R"(^a.b$)", "a\xFF" "b", false},  // invalid UTF-8 is refused, not a crash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Regex(c.pattern).IsMatch(c.subject), c.matches);
    }
}

TEST(Regex, IgnoreCaseAndFindAll) {
    Regex re("ab", RegexFlags::IgnoreCase);
    auto all = re.FindAll("xAbyaBzab");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].Start(), 4u);
    EXPECT_EQ(Regex("").FindAll("h\xC3\xA9").size(), 3u);  // empty matches step whole characters
    EXPECT_THROW(Regex("("), std::invalid_argument);
}

}  // namespace
}  // namespace duvran::text
