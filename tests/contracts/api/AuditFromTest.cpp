// The request that chooses where audit forwarding starts, and the count the hub answers with.
#include <gtest/gtest.h>

#include <chrono>

#include "contracts/api/AuditFrom.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// Strict writes of the request and reads of the result are each compared as whole JSON texts, row
// by row.
TEST(AuditFromRequest, WritesOnlyWhatIsSet) {
    using namespace std::chrono;
    const DateTimeOffset quarterPast{Moment(sys_days(2024y / May / 1) + 10h + 15min), 0};
    // A false now is left out, so an empty request gives {}. With both members set both are
    // written: the type itself does not choose between them.
    const struct {
        const char* name;
        AuditFromRequest request;
        const char* json;
    } cases[] = {
        {"now", {.now = true}, R"({"now":true})"},
        {"a time", {.time = quarterPast}, R"({"time":"2024-05-01T10:15:00+00:00"})"},
        {"neither", {}, "{}"},
        {"both", {.time = quarterPast, .now = true}, R"({"time":"2024-05-01T10:15:00+00:00","now":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuvranJson::Write(c.request, DuvranJson::Strict), c.json);
    }
    // 12:15 at +02:00 is 10:15 at UTC, so the two requests are equal by instant although their
    // offsets differ.
    EXPECT_EQ(
        AuditFromRequest{.time = quarterPast},
        DuvranJson::Read<AuditFromRequest>(R"({"time":"2024-05-01T12:15:00+02:00"})", DuvranJson::Strict));
}

TEST(AuditFromResult, ReadsTheCount) {
    // A missing count becomes 0 and is written, whereas the rows for null and true have no output
    // text.
    const SpecCase cases[] = {
        {"count as text", R"({"count":"7"})", R"({"count":7})"},
        {"no count", "{}", R"({"count":0})"},
        {"other case", R"({"Count":3,"zz":1})", R"({"count":3})"},
        {"a null count", R"({"count":null})", nullptr},
        {"a count that is no number", R"({"count":true})", nullptr},
    };
    CheckSpecCases<AuditFromResult>(cases);
}

}  // namespace
}  // namespace duvran::contracts
