/*
 * Covers a notice in both directions and the status that says whether it is showing. The spec
 * table starts from JSON text, the set command's table starts from records built in code, and the
 * status table goes through a whole stored document before the status record is taken from it.
 * Together they fix the default level, the spelling of moments and the difference between no
 * status and one that is not showing.
 */
#include "contracts/specs/NoticeSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"
#include "StatusCases.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {
namespace {

TEST(NoticeSpec, ReadsAndWritesBack) {
    // Levels are read by number or by name in any case, so 1 and "WARN" both write "warn", but
    // null is refused because a level can't be absent. Moments keep their offset: Z is written as
    // +00:00 and -05:00 is not turned into UTC.
    const SpecCase cases[] = {
        {"text alone shows at the info level", R"({"text":"t"})", R"({"text":"t","level":"info"})"},
        {"level as its number", R"({"text":"t","level":1})", R"({"text":"t","level":"warn"})"},
        {"null level fails", R"({"level":null})", nullptr},
        {"a word that names no level fails", R"({"level":"error"})", nullptr},
        {"window with offsets kept",
         R"({"until":"2024-05-02T00:00:00-05:00","from":"2024-05-01T10:15:00Z","level":"WARN","text":""})",
         R"({"text":"","level":"warn","from":"2024-05-01T10:15:00+00:00","until":"2024-05-02T00:00:00-05:00"})"},
        {"null window reads absent", R"({"from":null,"until":null,"text":null})", R"({"level":"info"})"},
        {"a window that is no moment fails", R"({"from":"soon"})", nullptr},
        {"unknown member", R"({"text":"t","zz":{"a":1.50}})", R"({"text":"t","level":"info"})",
         R"({"text":"t","level":"info","zz":{"a":1.50}})"},
    };
    CheckSpecCases<NoticeSpec>(cases);
}

// The set command builds the spec from its options and sends it whole.
TEST(NoticeSpec, WrittenAsTheSetCommandSendsIt) {
    const auto tenFifteen = ParseIsoDateTimeOffset("2024-05-01T10:15:00Z");
    // The table below dereferences the parsed moment, so the test must stop here if parsing
    // failed.
    ASSERT_TRUE(tenFifteen);
    struct Case {
        const char* name;
        NoticeSpec spec;
        const char* body;
    } cases[] = {
        {"text only", {.text = "Maintenance tonight"}, R"({"text":"Maintenance tonight","level":"info"})"},
        {"no text given", {.text = ""}, R"({"text":"","level":"info"})"},
        {"from a moment",
         {.text = "t", .level = NoticeLevel::warn, .from = *tenFifteen},
         R"({"text":"t","level":"warn","from":"2024-05-01T10:15:00+00:00"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuvranJson::Write(c.spec, DuvranJson::Strict), c.body);
    }
}

TEST(NoticeStatus, ShowingOnlyWhenTheStatusSaysSo) {
    // An empty status object still gives a record, with showing false. A missing status or one
    // that is plain text gives none, which the null in the last column stands for. Member names
    // match in any case, and zz is not written back.
    const StatusCase cases[] = {
        {"empty status object", R"({"status":{}})", R"({"showing":false})"},
        {"showing", R"({"status":{"Showing":true,"zz":1}})", R"({"showing":true})"},
        {"not showing", R"({"status":{"showing":false}})", R"({"showing":false})"},
        {"no status", R"({"spec":{"text":"t"}})", nullptr},
        {"text status", R"({"status":"showing"})", nullptr},
    };
    CheckStatusCases<NoticeStatus, NoticeSpec>(cases);
    EXPECT_THROW(
        DuvranJson::Read<Document<NoticeSpec>>(R"({"status":{"showing":null}})", DuvranJson::Lenient),
        json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
