#include "cli/output/Cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/output/ByteSizes.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

constexpr double kKiB = 1024.0;
constexpr double kMiB = kKiB * 1024;
constexpr double kGiB = kMiB * 1024;
constexpr double kTiB = kGiB * 1024;

TEST(ByteSizes, UnitsAndNumbers) {
    struct Case {
        double count;
        const char* text;
    } cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {1023, "1023 B"},
        {1023.996, "1 KiB"},  // 1023.996 rounds to 1024.00: the next unit
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {1.125 * kKiB, "1.13 KiB"},  // a half is printed away from zero
        {1.005 * kKiB, "1.01 KiB"},
        {1048575, "1 MiB"},
        {5 * kGiB, "5 GiB"},
        {3000 * kTiB, "3000 TiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ByteSizes::Of(c.count), c.text);
    }
}

TEST(ByteSizes, ShareDropsTheUsedUnitWhenItIsTheTotals) {
    EXPECT_EQ(ByteSizes::Share(512 * kMiB, 2 * kGiB), "512 MiB of 2 GiB");
    EXPECT_EQ(ByteSizes::Share(1.5 * kGiB, 2 * kGiB), "1.5 of 2 GiB");
    EXPECT_EQ(ByteSizes::Share(3 * kGiB, 2 * kGiB), "3 of 2 GiB");
}

TEST(Cells, TimesAreWrittenInUtc) {
    Moment moment = *ParseIsoMoment("2026-03-04T05:06:07.0891234+02:00");
    EXPECT_EQ(Cells::Time(moment), "2026-03-04 03:06 UTC");
    EXPECT_EQ(Cells::Second(moment), "2026-03-04 03:06:07 UTC");
    EXPECT_EQ(Cells::Day(moment), "2026-03-04");
    EXPECT_EQ(Cells::Millisecond(moment), "2026-03-04 03:06:07.089 UTC");
    EXPECT_EQ(Cells::Clock(moment), "03:06:07.089 UTC");
    EXPECT_EQ(Cells::Time(std::nullopt), "");
    EXPECT_EQ(Cells::Clock(std::nullopt), "-");
    EXPECT_EQ(Cells::Day(*ParseIsoMoment("1969-12-31T23:59:59Z")), "1969-12-31");
}

TEST(Cells, AgoCutsToWholeUnits) {
    Moment now = *ParseIsoMoment("2026-01-10T12:00:00Z");
    struct Case {
        const char* name;
        Ticks age;
        const char* text;
    } cases[] = {
        {"59.9 seconds", std::chrono::milliseconds(59'900), "59s ago"},
        {"a minute", std::chrono::seconds(60), "1m ago"},
        {"90 minutes", std::chrono::minutes(90), "1h ago"},
        {"47 hours", std::chrono::hours(47), "1d ago"},
        {"in the future", -std::chrono::hours(1), "0s ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cells::Ago(now - c.age, now), c.text);
        EXPECT_EQ(Cells::Ago(DateTimeOffset{now - c.age, 60}, now), c.text);
    }
    // A hub's date-time that was never set has no age.
    EXPECT_EQ(Cells::Ago(DateTimeOffset{}, now), "");
    EXPECT_EQ(Cells::Ago(DateTimeOffset{kMinMoment + Ticks{1}}, now), Cells::Ago(kMinMoment + Ticks{1}, now));
}

TEST(Cells, SmallTexts) {
    EXPECT_EQ(Cells::Revision("\"42\""), "42");
    EXPECT_EQ(Cells::Revision("W/\"42\""), "W/\"42");
    EXPECT_EQ(Cells::Revision("42"), "42");
    EXPECT_EQ(Cells::Revision(""), "-");
    EXPECT_EQ(Cells::Revision(std::nullopt), "-");
    EXPECT_EQ(Cells::ShortCommit("abcdef1"), "abcdef1");
    EXPECT_EQ(Cells::ShortCommit("abcdef12"), "abcdef1");
    EXPECT_EQ(Cells::ShortCommit(std::nullopt), "");
    EXPECT_EQ(Cells::Capitalized("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(Cells::Capitalized(""), "");
    EXPECT_EQ(Cells::Word("Running"), "running");
    EXPECT_EQ(Cells::Number(-1), "-1");
    EXPECT_EQ(Cells::Number(4242), "4242");
    EXPECT_EQ(Cells::Number(std::nullopt), "");

    std::vector<std::string> none;
    std::vector<std::string> two = {"dev", "prod"};
    EXPECT_EQ(Cells::Scope(two), "dev, prod");
    EXPECT_EQ(Cells::Scope(none), "all");
    EXPECT_EQ(Cells::GrantScope(two, none), "dev, prod");
    EXPECT_EQ(Cells::GrantScope(none, two), "none");
    EXPECT_EQ(Cells::GrantScope(none, none), "all");
}

// An empty item keeps its separators wherever it stands, so that a joined key or CSV line
// still says how many items there were.
TEST(CellsTest, JoinedPutsTheSeparatorBetweenEveryTwoItems) {
    struct Case {
        std::vector<std::string> items;
        std::string_view separator;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ", ", ""},
        {{"a"}, ", ", "a"},
        {{"a", "b", "c"}, ", ", "a, b, c"},
        {{"", "a"}, ", ", ", a"},
        {{"a", ""}, ",", "a,"},
        {{"", ""}, " ", " "},
        {{"a", "b"}, std::string_view("\0", 1), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Cells::Joined(c.items, c.separator), c.expected);
    }
    EXPECT_EQ(Cells::Joined(std::vector<std::string>{"", "x"}), ", x");
}

}  // namespace
}  // namespace duvran::cli
