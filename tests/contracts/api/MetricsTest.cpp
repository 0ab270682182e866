// The JSON forms of the metric records: summaries with their rows, charts with their series,
// metadata and names. Replies are read leniently; the summary, which the integration metrics
// report writes back, is written strictly and compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>

#include "contracts/api/Metrics.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// Has no braces, so a case can add further members inside the same object. Both ends of the window
// are written even when the reply gave none.
#define ZERO_WINDOW R"("from":")" ZERO_TIME R"(","to":")" ZERO_TIME R"(")"

// Member names are matched without regard to case, but the keys of values are data: Messages and
// messages stay two entries in the order they came. Find needs the exact key and gives a null
// pointer for MESSAGES, so its result may be dereferenced only where the key is known to be there.
TEST(MetricSummary, KeepsTheKeysOfItsFiguresAsTheyCame) {
    constexpr const char* kReply =
        R"({"values":{"Messages":"12.5","messages":3},"keptFrom":null,"rows":[{"name":"r"}]})";
    const auto summary = DuvranJson::Read<MetricSummary>(kReply, DuvranJson::Lenient);
    EXPECT_EQ(summary.keptFrom, std::nullopt);
    ASSERT_TRUE(summary.values);
    ASSERT_EQ(summary.values->size(), 2u);
    EXPECT_EQ(summary.values->begin()->first, "Messages");
    EXPECT_EQ(*summary.values->Find("messages"), 3.0);
    EXPECT_EQ(*summary.values->Find("Messages"), 12.5);
    EXPECT_EQ(summary.values->Find("MESSAGES"), nullptr);
    // The text "12.5" goes out as a number, the null keptFrom is left out, and the row gains
    // exists as false because that flag has no absent state.
    EXPECT_EQ(DuvranJson::Write(summary, DuvranJson::Strict),
              "{" ZERO_WINDOW
              R"(,"values":{"Messages":12.5,"messages":3},"rows":[{"name":"r","exists":false}]})");
}

// The offset of a time is kept, and Z is written as +00:00. Figures are compared as written text,
// so the form of a double matters: "1.5E3" becomes 1500 and 1e-7 becomes 1E-07. A null map is the
// same as no map, but a null figure inside one fails the read, while an empty labels object is
// kept.
TEST(MetricSummary, ReadsTheReplyAndWritesItBack) {
    const SpecCase cases[] = {
        {"nothing", "{}", "{" ZERO_WINDOW "}"},
        {"a window with offsets and labels",
         R"({"To":"2024-05-01T12:00:00+02:00","from":"2024-05-01T09:00:00Z","keptFrom":"2024-04-01T00:00:00Z","labels":{"busiest_subscription":"shop/web"},"zz":1})",
         R"({"from":"2024-05-01T09:00:00+00:00","to":"2024-05-01T12:00:00+02:00","keptFrom":"2024-04-01T00:00:00+00:00","labels":{"busiest_subscription":"shop/web"}})"},
        {"doubles written back as the numbers read",
         R"({"values":{"cpu":0.1,"memory":"1.5E3","last_message":1714557300,"ratio":1e-7}})",
         "{" ZERO_WINDOW R"(,"values":{"cpu":0.1,"memory":1500,"last_message":1714557300,"ratio":1E-07}})"},
        {"a row of every member",
         R"({"rows":[{"project":"shop","name":"orders","uid":"u1","exists":true,"version":"1.0.0","api":{"kind":"api","name":"orders"},"environment":"dev","environmentUid":"e1","values":{"calls":4},"labels":{"route":"r1"},"activity":{"times":[1,2],"values":[3,4]},"memory":{"labels":{}}}]})",
         "{" ZERO_WINDOW
         R"(,"rows":[{"project":"shop","name":"orders","uid":"u1","exists":true,"version":"1.0.0","api":{"kind":"api","name":"orders"},"environment":"dev","environmentUid":"e1","values":{"calls":4},"labels":{"route":"r1"},"activity":{"times":[1,2],"values":[3,4]},"memory":{"labels":{}}}]})"},
        {"null maps and rows are absent", R"({"values":null,"labels":null,"rows":null})",
         "{" ZERO_WINDOW "}"},
        {"a figure that is no number", R"({"values":{"messages":"many"}})", nullptr},
        {"a null figure", R"({"values":{"messages":null}})", nullptr},
        {"a label that is no text", R"({"labels":{"state":1}})", nullptr},
        {"exists as a number", R"({"rows":[{"exists":1}]})", nullptr},
        {"a time that is no date", R"({"from":"yesterday"})", nullptr},
        {"a null time", R"({"to":null})", nullptr},
    };
    CheckSpecCases<MetricSummary>(cases);
}

// A step is held as a length of time: 1h30m is 60 + 30 = 90 minutes, and "0" needs no unit. A
// number and null are both refused with the message that durations are written as text; "5x" is
// text but has no known unit, so it gets the message that quotes it.
TEST(MetricChart, StepsAreDurationText) {
    const auto chart = DuvranJson::Read<MetricChart>(R"({"step":"1h30m"})", DuvranJson::Lenient);
    EXPECT_EQ(chart.step, std::chrono::minutes(90));
    EXPECT_EQ(DuvranJson::Read<MetricChart>(R"({"step":"0"})", DuvranJson::Lenient).step, Ticks::zero());
    EXPECT_EQ(RefusalOf<MetricChart>(R"({"step":300})"), DurationGrammar::kWrittenAsText);
    EXPECT_EQ(RefusalOf<MetricChart>(R"({"step":"5x"})"),
              "'5x' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, "
              "largest "
              "first, such as 1d for a day or 1h30m.");
    EXPECT_EQ(RefusalOf<MetricChart>(R"({"step":null})"), DurationGrammar::kWrittenAsText);
}

// Times are whole numbers and may come as text, so 1.5 is refused as a time while "2.5" is
// accepted as a value. Five times beside four values are neither cut nor filled up, so a reader of
// a series must not assume equal lengths. Labels keep the order of the reply, route before agent.
TEST(MetricChart, ReadsItsSeries) {
    const SpecCase cases[] = {
        {"no series", R"({"series":[],"step":"5m"})", "{" ZERO_WINDOW R"(,"step":"5m","series":[]})"},
        {"a series with labels in their order",
         R"({"name":"messages","unit":"messages","step":"5m","series":[{"labels":{"route":"r2","agent":"a1"},"ids":{"agent":"x"},"times":["1714557300",1714557600],"values":[1,"2.5"]}]})",
         R"({"name":"messages","unit":"messages","from":")" ZERO_TIME R"(","to":")" ZERO_TIME
         R"(","step":"5m","series":[{"labels":{"route":"r2","agent":"a1"},"ids":{"agent":"x"},"times":[1714557300,1714557600],"values":[1,2.5]}]})"},
        {"unpaired times kept as they came",
         R"({"step":"1m","series":[{"times":[1,2,3,4,5],"values":[1,2,3,4]}]})",
         "{" ZERO_WINDOW R"(,"step":"1m","series":[{"times":[1,2,3,4,5],"values":[1,2,3,4]}]})"},
        {"a null value", R"({"series":[{"values":[1,null]}]})", nullptr},
        {"a null time", R"({"series":[{"times":[null]}]})", nullptr},
        {"a time with a fraction", R"({"series":[{"times":[1.5]}]})", nullptr},
        {"series not a list", R"({"series":{}})", nullptr},
    };
    CheckSpecCases<MetricChart>(cases);
    // An empty list is present and empty, which is not the same as a missing one.
    const auto empty = DuvranJson::Read<MetricChart>(R"({"series":[]})", DuvranJson::Lenient);
    ASSERT_TRUE(empty.series);
    EXPECT_TRUE(empty.series->empty());
}

// The reply is a bare array whose elements are optional. Its order is kept, b before a, with no
// sorting by name. The second entry shows that description, type and unit may be missing and are
// then left out, not written as null.
TEST(MetricMetadata, ReadsAnArrayInReplyOrder) {
    const auto metrics = DuvranJson::Read<std::vector<std::optional<MetricMetadata>>>(
        R"([{"name":"b","type":"counter","unit":"messages","description":"d","zz":1},{"Name":"a"}])",
        DuvranJson::Lenient);
    EXPECT_EQ(DuvranJson::Write(metrics, DuvranJson::Strict),
              R"([{"name":"b","type":"counter","unit":"messages","description":"d"},{"name":"a"}])");
}

// A missing list is written as no member at all, and one element that is not text fails the whole
// read.
TEST(MetricNames, ReadsTheNames) {
    const SpecCase cases[] = {
        {"names", R"({"names":["camel_exchanges_total","jvm_memory"]})",
         R"({"names":["camel_exchanges_total","jvm_memory"]})"},
        {"none", "{}", "{}"},
        {"a name that is no text", R"({"names":[1]})", nullptr},
    };
    CheckSpecCases<MetricNames>(cases);
}

}  // namespace
}  // namespace duvran::contracts
