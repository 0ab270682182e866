/*
 * Runs date texts through ParseHttpDate and compares each accepted one, written back by
 * FormatIsoMoment, with the expected moment in UTC; a row without a moment must give an empty
 * result.
 */
#include "platform/http/HttpDate.h"

#include <gtest/gtest.h>

#include "platform/time/Iso8601.h"

namespace duvran::http {
namespace {

TEST(HttpDate, ReadsTheThreeFormsAndNothingElse) {
    struct Case {
        const char* text;
        const char* moment;  // nullptr: not a date
    };
    // Two-digit years land in either century: 94 reads as 1994 and 30 as 2030. The calendar is
    // checked as well, so 29 Feb passes in 2024 but not in 2023.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z"},
        {"  Wed, 21 Oct 2015 07:28:00 GMT ", "2015-10-21T07:28:00Z"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
        {"Tuesday, 01-Jan-30 00:00:00 GMT", "2030-01-01T00:00:00Z"},
        {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37Z"},
        {"Thu Feb 29 12:00:00 2024", "2024-02-29T12:00:00Z"},
        {"Thu, 29 Feb 2024 23:59:59 GMT", "2024-02-29T23:59:59Z"},
        {"Fri, 29 Feb 2023 00:00:00 GMT", nullptr},
        {"Sun, 06 Nov 1994 08:49:37 UTC", nullptr},
        {"Sun, 6 Nov 1994 08:49:37 GMT", nullptr},
        {"Sun, 06 Nov 1994 24:00:00 GMT", nullptr},
        {"Sun, 31 Apr 1994 08:49:37 GMT", nullptr},
        {"2015-10-21T07:28:00Z", nullptr},
        {"120", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = ParseHttpDate(c.text);
        if (!c.moment) {
            EXPECT_FALSE(date.has_value());
        } else {
            // Dereferencing an empty optional is undefined, so this must stop the test first.
            ASSERT_TRUE(date.has_value());
            EXPECT_EQ(FormatIsoMoment(*date), c.moment);
        }
    }
}

}  // namespace
}  // namespace duvran::http
