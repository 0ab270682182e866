/*
 * Checks date-times that carry an offset from UTC. Texts are parsed and written again to compare
 * the normal form, two offsets are compared by the moment they name, and a text without an offset
 * takes the local one. The last test sets a time zone of its own so that its results do not depend
 * on the machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/time/Iso8601.h"

namespace duvran {
namespace {

TEST(DateTimeOffsetTest, ReadsAndWritesTheJsonProfile) {
    struct Case {
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"2024-05-01T10:15:00+00:00", "2024-05-01T10:15:00+00:00"},
        {"2024-05-01T10:15Z", "2024-05-01T10:15:00+00:00"},
        {"2024-05-01T10:15:00.25+02:00", "2024-05-01T10:15:00.25+02:00"},
        {"2024-05-01T10:15:00.1234567890123456-14", "2024-05-01T10:15:00.1234567-14:00"},
        {"2024-05-01T23:30-00:30", "2024-05-01T23:30:00-00:30"},
        {"2024-02-29", "2024-02-29T00:00:00+00:00"},
        {"9999-12-31T23:59:59.9999999Z", "9999-12-31T23:59:59.9999999+00:00"},
        {"0001-01-01T00:00Z", "0001-01-01T00:00:00+00:00"},
        {"2023-02-29", nullptr},
        {"2024-05-01T", nullptr},
        {"2024-05-01t10:15Z", nullptr},
        {"2024-05-01T10:15z", nullptr},
        {"2024-05-01T10:15:00.Z", nullptr},
        {"2024-05-01T10:15:60Z", nullptr},
        {"2024-05-01T10:15+14:01", nullptr},
        {"2024-05-01T10:15+0200", nullptr},
        {"2024-05-01Z", nullptr},
        {"0001-01-01T00:00+00:01", nullptr},
        {"9999-12-31T23:59-00:01", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = ParseIsoDateTimeOffset(c.text);
        // Refusal also covers an offset beyond 14 hours and a moment that its offset pushes
        // outside the years 1 to 9999: 0001-01-01T00:00+00:01 lies one minute before the first.
        if (c.written == nullptr) {
            EXPECT_FALSE(read.has_value());
        } else {
            ASSERT_TRUE(read.has_value());
            // Writing normalises: Z becomes +00:00, missing seconds are added, and a fraction is
            // cut after seven digits.
            EXPECT_EQ(FormatIsoDateTimeOffset(*read), c.written);
        }
    }
}

TEST(DateTimeOffsetTest, EqualWhenTheyNameTheSameMoment) {
    // 12:15 at +02:00 is 10:15 UTC, so these are equal although their offsets differ.
    EXPECT_EQ(*ParseIsoDateTimeOffset("2024-05-01T12:15+02:00"), *ParseIsoDateTimeOffset("2024-05-01T10:15Z"));
    EXPECT_NE(*ParseIsoDateTimeOffset("2024-05-01T10:15+02:00"), *ParseIsoDateTimeOffset("2024-05-01T10:15Z"));
    EXPECT_EQ(DateTimeOffset{}.utc, kMinMoment);
}

// A text without an offset takes the machine's offset at that local time; a skipped or repeated
// hour takes the standard (smaller) offset.
TEST(DateTimeOffsetTest, TakesTheLocalOffsetWhenNoneIsGiven) {
    std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    // A POSIX rule that needs no time zone database. The sign is reversed, so CET-1 is one hour
    // ahead of UTC; summer time runs from the last Sunday in March to the last Sunday in October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the changed TZ.
    tzset();
    struct Case {
        const char* text;
        std::int32_t offset;
    } cases[] = {
        {"2024-01-15T12:00", 60},
        {"2024-07-15T12:00", 120},
        {"2024-03-31T02:30", 60},
        {"2024-10-27T02:30", 60},
        {"2024-10-27T03:30", 60},
        {"2024-10-27T01:30", 120},
    };
    // On 31 March 2024 the clock jumps from 02:00 to 03:00, so 02:30 does not exist; on 27 October
    // it goes back from 03:00 to 02:00, so 02:30 comes twice. Both take 60 minutes. 01:30 on that
    // October day is still plain summer time, 120.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = ParseIsoDateTimeOffset(c.text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->offsetMinutes, c.offset);
    }
    setenv("TZ", saved.c_str(), 1);
    tzset();
}

}  // namespace
}  // namespace duvran
