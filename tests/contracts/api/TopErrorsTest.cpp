// The top error lines of a log window.
#include <gtest/gtest.h>

#include "contracts/api/TopErrors.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// The zero time as it is written for from, to and last when the input doesn't give them.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// The two ends of a window that wasn't given. It has no braces and no comma after it, so each case
// adds what its reply needs.
#define WINDOW R"("from":")" ZERO_TIME R"(","to":")" ZERO_TIME R"(")"

// A row's count, last and messageShortened have defaults (0, the zero time and false) and refuse
// null, while an absent message or route is left out.
TEST(TopErrors, ReadsTheRows) {
    // The count 9223372036854775808 is one more than the largest signed 64-bit number, and must be
    // refused, not wrapped to a negative one.
    const SpecCase cases[] = {
        {"nothing", "{}", "{" WINDOW "}"},
        {"no rows", R"({"rows":[]})", "{" WINDOW R"(,"rows":[]})"},
        {"a count as text, no last line", R"({"rows":[{"exception":"java.io.IOException","count":"1234"}]})",
         "{" WINDOW R"(,"rows":[{"exception":"java.io.IOException","count":1234,"last":")" ZERO_TIME
         R"(","messageShortened":false}]})"},
        {"a shortened message",
         R"({"From":"2024-05-01T09:00:00Z","to":"2024-05-01T10:00:00Z","rows":[{"Message":"boom...","route":"r1","last":"2024-05-01T11:59:00+02:00","messageShortened":true,"zz":1}]})",
         R"({"from":"2024-05-01T09:00:00+00:00","to":"2024-05-01T10:00:00+00:00","rows":[{"message":"boom...","route":"r1","count":0,"last":"2024-05-01T11:59:00+02:00","messageShortened":true}]})"},
        {"a count beyond 64 bits", R"({"rows":[{"count":9223372036854775808}]})", nullptr},
        {"a null count", R"({"rows":[{"count":null}]})", nullptr},
        {"a null last", R"({"rows":[{"last":null}]})", nullptr},
        {"shortened as text", R"({"rows":[{"messageShortened":"yes"}]})", nullptr},
    };
    CheckSpecCases<TopErrors>(cases);
}

// Times compare by instant: 12:00 at +02:00 is 10:00 in UTC. The offset still shows when the row
// is written.
TEST(TopError, SameInstantAtAnotherOffsetIsEqual) {
    EXPECT_EQ(DuvranJson::Read<TopError>(R"({"last":"2024-05-01T12:00:00+02:00"})", DuvranJson::Lenient),
              DuvranJson::Read<TopError>(R"({"last":"2024-05-01T10:00:00Z"})", DuvranJson::Lenient));
}

}  // namespace
}  // namespace duvran::contracts
