/*
 * Checks that percent escapes become UTF-8 text while whatever is not a complete escape stays as
 * written.
 */
#include "platform/text/PercentEncoding.h"

#include <gtest/gtest.h>

namespace duvran::text {
namespace {

TEST(PercentDecode, DecodesEscapesAndLeavesTheRest) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string decoded;
    } cases[] = {
        {"plain", "abc", "abc"},
        {"either case of hex", "%2f%2F", "//"},
        {"plus stays", "a+b%2B", "a+b+"},
        {"UTF-8 bytes", "%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"a bad escape stays", "%zz%4", "%zz%4"},
        {"a lone percent at the end", "100%", "100%"},
        {"bytes that aren't UTF-8", "a%FFb",
         "a\xEF\xBF\xBD"
         "b"},
        {"an escaped percent is not decoded twice", "%2541", "%41"},
    };
    // Decoding is a single pass, so %2541 stops at %41. A decoded byte that is not UTF-8 becomes
    // U+FFFD, the bytes EF BF BD, and its neighbours are kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PercentDecode(c.text), c.decoded);
    }
}

}  // namespace
}  // namespace duvran::text
