// The JSON forms of traces and spans: pages of the trace list with their rows, and whole traces
// with their spans. Replies are read leniently and written back strictly, byte for byte.
#include <gtest/gtest.h>

#include <chrono>

#include "contracts/api/Traces.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// Written for a start, from or to that the input leaves out; it joins with the string pieces
// beside it in the macros and cases below.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// The counts and window of a page that gives none of them. They come after the items and before
// the retention in a written page, and a change in the record's order must be made here too.
#define PAGE_COUNTS R"("total":0,"failed":0,"from":")" ZERO_TIME R"(","to":")" ZERO_TIME R"(")"
// The members that a trace row is written with even when its input is empty. Commas before and
// after are left to the cases.
#define ROW_HEAD R"("start":")" ZERO_TIME R"(","durationMs":0,"spans":0,"failed":false,"underWay":false)"

// A page's counts, retention and cap are written with defaults and refuse null; keptFrom, items
// and failedBy may be null and are then left out. The keys of failedBy are data and keep the
// input's order.
TEST(TracePage, CountsRetentionAndTheFullStore) {
    const SpecCase cases[] = {
        {"nothing", "{}", "{" PAGE_COUNTS R"(,"retention":"0s","capReached":false})"},
        {"counts as text, the store full",
         R"({"Total":"42","failed":3,"retention":"8d","keptFrom":"2024-04-24T00:00:00Z","capReached":true,"failedBy":{"shop/orders":2,"duvran-apim":"1"},"zz":1})",
         R"({"total":42,"failed":3,"from":")" ZERO_TIME R"(","to":")" ZERO_TIME
         R"(","retention":"8d","keptFrom":"2024-04-24T00:00:00+00:00","capReached":true,"failedBy":{"shop/orders":2,"duvran-apim":1}})"},
        // Durations are written in the grammar's one form, so seven days come back as a week.
        {"seven days", R"({"retention":"7d"})", "{" PAGE_COUNTS R"(,"retention":"1w","capReached":false})"},
        {"no oldest trace", R"({"keptFrom":null,"items":null,"failedBy":null})",
         "{" PAGE_COUNTS R"(,"retention":"0s","capReached":false})"},
        {"a null cap", R"({"capReached":null})", nullptr},
        {"a null total", R"({"total":null})", nullptr},
        {"a total that is no number", R"({"total":"many"})", nullptr},
        {"a null retention", R"({"retention":null})", nullptr},
        {"a failed count that is text", R"({"failedBy":{"x":"one"}})", nullptr},
    };
    CheckSpecCases<TracePage>(cases);
    // The week in the written reply is only another spelling: the value read from 7d equals seven
    // days.
    EXPECT_EQ(DuvranJson::Read<TracePage>(R"({"retention":"7d"})", DuvranJson::Lenient).retention,
              std::chrono::days(7));
    // A number has no unit, so it is refused before the grammar looks at any text, with the
    // grammar's own sentence for that case.
    EXPECT_EQ(RefusalOf<TracePage>(R"({"retention":7})"), DurationGrammar::kWrittenAsText);
    // Text that the grammar can't read gets another sentence, which quotes the text and tells how
    // to write a duration. It is compared in full, so a change of wording in the grammar has to be
    // made here too.
    EXPECT_EQ(
        RefusalOf<TracePage>(R"({"retention":"a week"})"),
        "'a week' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, "
        "largest first, such as 1d for a day or 1h30m.");
}

// Rows are read inside a page, as the trace list sends them. The members about a gateway call and
// the place of the failure are optional: absent or null, they are left out of the row.
TEST(TraceRow, ReadsRowsOfAPage) {
    // The span count 2147483648 is one more than the largest signed 32-bit number and is refused.
    // Numbers given as text are taken, so "12.5" and "502" come back as 12.5 and 502. In failedIn
    // the member exists is written as false when the input doesn't give it.
    const SpecCase cases[] = {
        {"no call and no failure place written",
         R"({"items":[{"traceId":"4bf92f3577b34da6a3ce929d0e0e4736","start":"2024-05-01T12:15:00+02:00","durationMs":"12.5","spans":4,"failed":true,"underWay":false,"service":"shop/orders","services":{"shop/orders":3,"duvran-apim":1},"failedAt":"kafka:orders","error":"boom"}]})",
         R"({"items":[{"traceId":"4bf92f3577b34da6a3ce929d0e0e4736","start":"2024-05-01T12:15:00+02:00","durationMs":12.5,"spans":4,"failed":true,"underWay":false,"service":"shop/orders","services":{"shop/orders":3,"duvran-apim":1},"failedAt":"kafka:orders","error":"boom"}],)" PAGE_COUNTS
         R"(,"retention":"0s","capReached":false})"},
        {"a gateway call failed in an integration",
         R"({"items":[{"api":"shop/orders","apiVersion":"1.0.0","callOutcome":"upstream_error","callStatus":"502","failedIn":{"project":"p","name":"n"}}]})",
         R"({"items":[{)" ROW_HEAD
         R"(,"api":"shop/orders","apiVersion":"1.0.0","callOutcome":"upstream_error","callStatus":502,"failedIn":{"project":"p","name":"n","exists":false}}],)" PAGE_COUNTS
         R"(,"retention":"0s","capReached":false})"},
        {"null call members are absent",
         R"({"items":[{"callOutcome":null,"callStatus":null,"failedIn":null}]})",
         R"({"items":[{)" ROW_HEAD R"(}],)" PAGE_COUNTS R"(,"retention":"0s","capReached":false})"},
        {"a service count that is no count", R"({"items":[{"services":{"a":"x"}}]})", nullptr},
        {"a span count beyond 32 bits", R"({"items":[{"spans":2147483648}]})", nullptr},
        {"a null flag", R"({"items":[{"underWay":null}]})", nullptr},
    };
    CheckSpecCases<TracePage>(cases);

    const auto row =
        DuvranJson::Read<TraceRow>(R"({"services":{"shop/orders":3,"duvran-apim":1}})", DuvranJson::Lenient);
    ASSERT_TRUE(row.services);
    // The first service is the first one in the input. A map sorted by key would put duvran-apim
    // first and fail here.
    EXPECT_EQ(row.services->begin()->first, "shop/orders");
    EXPECT_EQ(row.callOutcome, std::nullopt);
    EXPECT_EQ(row.callStatus, std::nullopt);
    EXPECT_EQ(row.failedIn, std::nullopt);
    const auto failed =
        DuvranJson::Read<TraceRow>(R"({"failedIn":{"project":"p","name":"n"}})", DuvranJson::Lenient);
    ASSERT_TRUE(failed.failedIn);
    // Without word that the integration exists the row says it doesn't, so a reader mustn't take a
    // bare failedIn as proof that it is there.
    EXPECT_FALSE(failed.failedIn->exists);
}

// Rows are equal when they start at the same instant, here 12:15 at +02:00 and 10:15 in UTC,
// though each would be written with its own offset.
TEST(TraceRow, SameInstantAtAnotherOffsetIsEqual) {
    const auto a =
        DuvranJson::Read<TraceRow>(R"({"start":"2024-05-01T12:15:00+02:00"})", DuvranJson::Lenient);
    const auto b = DuvranJson::Read<TraceRow>(R"({"start":"2024-05-01T10:15:00Z"})", DuvranJson::Lenient);
    EXPECT_EQ(a, b);
}

// The members that a span is written with when its input gives none of them. There is no underWay
// or span count here, as these belong to the rows of the list.
#define SPAN_HEAD R"("start":")" ZERO_TIME R"(","durationMs":0,"failed":false)"

// The spans keep their attributes and events as names with text values. Names such as event_name
// and error.kind are data and stay as they are, and an event without members stays as {}. A value
// of another type, such as 5 or true, is refused and not turned into text.
TEST(TraceSpans, ReadsSpansWithTheirEvents) {
    // The counts hidden and leftOut stand after the spans and are written as 0 when absent. An
    // empty list of events is written back as [], so it stays apart from events that weren't
    // given. The fraction of a second in a start, .25, comes back with the digits it had.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"hidden":0,"leftOut":0})"},
        {"a capped trace",
         R"({"traceId":"t1","hidden":"1","LeftOut":12,"spans":[{"spanId":"s2","parentSpanId":"s1","name":"to kafka","kind":"client","start":"2024-05-01T10:15:00.25Z","durationMs":0.5,"failed":true,"statusMessage":"refused","scope":"camel","service":"shop/orders","project":"shop","environment":"dev","version":"1.0.0","agentId":"a1","integrationUid":"u1","attributes":{"camel.uri":"kafka:orders","op":"EVENT_SENT"},"events":[{"event_name":"error","message":"boom","error.kind":"IOException"},{}]}]})",
         R"({"traceId":"t1","spans":[{"spanId":"s2","parentSpanId":"s1","name":"to kafka","kind":"client","start":"2024-05-01T10:15:00.25+00:00","durationMs":0.5,"failed":true,"statusMessage":"refused","scope":"camel","service":"shop/orders","project":"shop","environment":"dev","version":"1.0.0","agentId":"a1","integrationUid":"u1","attributes":{"camel.uri":"kafka:orders","op":"EVENT_SENT"},"events":[{"event_name":"error","message":"boom","error.kind":"IOException"},{}]}],"hidden":1,"leftOut":12})"},
        {"no events", R"({"spans":[{"events":[]}]})",
         R"({"spans":[{)" SPAN_HEAD R"(,"events":[]}],"hidden":0,"leftOut":0})"},
        {"an event value that is no text", R"({"spans":[{"events":[{"message":5}]}]})", nullptr},
        {"an attribute that is no text", R"({"spans":[{"attributes":{"n":true}}]})", nullptr},
        {"events not a list", R"({"spans":[{"events":{"message":"x"}}]})", nullptr},
        {"a null hidden count", R"({"hidden":null})", nullptr},
    };
    CheckSpecCases<TraceSpans>(cases);
}

}  // namespace
}  // namespace duvran::contracts
