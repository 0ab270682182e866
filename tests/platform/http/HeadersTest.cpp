/*
 * Checks header lookup and the rules for what may stand in a field. Names are matched whatever
 * their case, a repeated name keeps its values in the order they were added, and the name check is
 * stricter than the value check.
 */
#include "platform/http/Headers.h"

#include <gtest/gtest.h>

namespace duvran::http {
namespace {

TEST(Headers, NamesCompareWithoutCaseAndValuesKeepTheirOrder) {
    Headers headers;
    headers.emplace("Link", "<a>; rel=next");
    headers.emplace("content-type", "application/json");
    headers.emplace("LINK", "<b>; rel=prev");
    EXPECT_EQ(FirstValue(headers, "Content-Type"), "application/json");
    EXPECT_EQ(FirstValue(headers, "link"), "<a>; rel=next");
    EXPECT_EQ(headers.count("Link"), 2u);
    EXPECT_EQ(FirstValue(headers, "ETag"), std::nullopt);
}

TEST(Headers, FieldChecks) {
    struct Case {
        const char* name;
        std::string_view text;
        bool isName;
        bool isValue;
    };
    // The NUL row passes its length of 3, because a string_view made from a bare char pointer ends
    // at the first zero byte and would hold just "a".
    const Case cases[] = {
        {"token", "Duvran-Reason", true, true},
        {"symbols", "x!#$%&'*+-.^_`|~1", true, true},
        {"empty", "", false, true},
        {"space", "a b", false, true},
        {"colon", "a:b", false, true},
        {"CR", "a\rb", false, false},
        {"LF", "a\nb", false, false},
        {"NUL", std::string_view("a\0b", 3), false, false},
        {"non-ASCII", "d\xC3\xA9", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFieldName(c.text), c.isName);
        EXPECT_EQ(IsFieldValue(c.text), c.isValue);
    }
}

}  // namespace
}  // namespace duvran::http
