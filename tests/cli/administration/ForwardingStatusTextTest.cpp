// The forwarding status text: counters over the hour, the fullest queue, the last error told by the
// collector's log lines, the revision words, and the whole text of several forwarders.
#include "cli/administration/ForwardingStatusText.h"

#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/kit/Arguments.h"

namespace duvran::cli {
namespace {

using contracts::ForwardingCounter;
using contracts::ForwardingState;
using contracts::ForwardingStatus;

// Builds an exporter counter of component A unless told otherwise. Empty minutes leave the field
// unset, so a case written with {} tests a counter that has no samples at all, not one with an
// empty list.
ForwardingCounter Counter(std::string signal, std::string measure, double value,
                          std::vector<double> minutes = {}, std::string component = "A") {
    ForwardingCounter counter;
    counter.kind = "exporter";
    counter.component = std::move(component);
    counter.signal = std::move(signal);
    counter.measure = std::move(measure);
    counter.value = value;
    if (!minutes.empty()) counter.minutes = std::move(minutes);
    return counter;
}

// Gives count samples that start at from itself: Rising(60, 0, 5) runs from 0 to 295, one step
// short of the value 300 used with it.
std::vector<double> Rising(std::size_t count, double from, double step) {
    std::vector<double> samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back(from + step * static_cast<double>(i));
    return samples;
}

// Rise adds up the steps between the minute samples and a last step from the newest sample to the
// current value.
TEST(ForwardingStatusText, RiseCountsGrowthAndResetsOverTheHour) {
    struct Case {
        const char* name;
        std::vector<double> minutes;
        double value;
        double rise;
    };
    // For {10, 12, 3, 5} and 7 the sum is 10 + 2 + 3 + 2 + 2 = 19: the first sample counts because
    // the hour isn't full, and the drop from 12 to 3 is a reset that adds the new value 3. Sixty
    // samples fill the hour, so counting starts from the first one: 300 - 0. Thirty samples from
    // 100 to 245 give 100 + 145 + 5 = 250.
    const Case cases[] = {
        {"a reset counts the new value", {10, 12, 3, 5}, 7, 19},
        {"a whole hour starts from its first sample", Rising(60, 0, 5), 300, 300},
        {"a younger counter counts its first sample", Rising(30, 100, 5), 100 + 29 * 5 + 5, 250},
        {"no samples: the value alone", {}, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison of doubles works here because the samples, steps and sums are whole
        // numbers.
        EXPECT_EQ(ForwardingStatusText::Rise(Counter("logs", "sent", c.value, c.minutes)), c.rise);
    }
}

TEST(ForwardingStatusText, HourRoundsHalvesToEvenAndGroupsDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // 2.5 and 3.5 are both ties and go to the even neighbour, 2 and 4. 1e30 doesn't fit a 64-bit
    // integer and is told as the largest one instead of overflowing.
    const Case cases[] = {{2.5, "2"}, {3.5, "4"}, {12345.2, "12,345"}, {1e30, "9,223,372,036,854,775,807"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto counter = Counter("logs", "sent", c.value);
        // Has a different measure, so its 9 must not show up in the hour's "sent" number.
        const auto other = Counter("logs", "failed", 9);
        EXPECT_EQ(ForwardingStatusText::Hour({&counter, &other}, "sent"), c.text);
    }
    // Without any counters the cell is "0", not empty.
    EXPECT_EQ(ForwardingStatusText::Hour({}, "sent"), "0");
}

// A queue is a waiting counter and a capacity counter of the same signal, and its share is waiting
// divided by capacity. The lists hold pointers, so the counters are named locals that outlive the
// calls.
TEST(ForwardingStatusText, FullestTakesTheQueueWithTheHighestShare) {
    const auto logsWaiting = Counter("logs", "waiting", 10);
    const auto logsCapacity = Counter("logs", "capacity", 100);
    const auto tracesWaiting = Counter("traces", "waiting", 5);
    const auto tracesCapacity = Counter("traces", "capacity", 0);
    const auto metricsWaiting = Counter("metrics", "waiting", 2.5);
    const auto metricsCapacity = Counter("metrics", "capacity", 25);
    const auto lonely = Counter("traces", "waiting", 99);
    // The logs queue is at 10/100. The traces queue has records waiting and a capacity of 0, which
    // ranks as fuller and must not fail on the division.
    EXPECT_EQ(ForwardingStatusText::Fullest({&logsWaiting, &logsCapacity, &tracesWaiting, &tracesCapacity}),
              "5/0");
    // Equal shares keep their order; halves round away from zero.
    EXPECT_EQ(ForwardingStatusText::Fullest({&metricsWaiting, &metricsCapacity, &logsWaiting, &logsCapacity}),
              "3/25");
    // A waiting counter without its capacity makes no queue, so there is no answer even with 99
    // waiting.
    EXPECT_EQ(ForwardingStatusText::Fullest({&lonely}), std::nullopt);
}

TEST(ForwardingStatusText, LastErrorIsTheNewestLineOfThatComponent) {
    // The lines run from oldest to newest. A's last line has no error and is passed over, so the
    // fourth line decides, in spite of its leading spaces. Plain text is skipped, and so is C's
    // line, because text follows its JSON object.
    const std::vector<std::string> lines = {
        R"({"otelcol.component.id":"A","msg":"old","error":"e1","ts":"2026-09-01T10:00:00Z"})",
        "plain text",
        R"({"otelcol.component.id":"B","msg":"b","error":"eb"})",
        R"(  {"otelcol.component.id":"A","msg":"Exporting failed","error":"refused","ts":"2026-09-01T10:05:30Z"})",
        R"({"otelcol.component.id":"C","error":"no ts"} trailing)",
        R"({"otelcol.component.id":"A","msg":"no error"})",
    };
    // The time is cut to the minute, 10:05:30 becoming 10:05. B's line has no ts, so its text
    // below starts with the message.
    EXPECT_EQ(ForwardingStatusText::LastError("A", lines), "2026-09-01 10:05 UTC Exporting failed: refused");
    EXPECT_EQ(ForwardingStatusText::LastError("B", lines), "b: eb");
    EXPECT_EQ(ForwardingStatusText::LastError("C", lines), std::nullopt);
    EXPECT_EQ(ForwardingStatusText::LastError("D", lines), std::nullopt);
    // Lines that were never reported are treated like lines without an error.
    EXPECT_EQ(ForwardingStatusText::LastError("A", std::nullopt), std::nullopt);

    struct Case {
        const char* name;
        const char* line;
        std::optional<std::string> error;
    };
    // A missing msg leaves its place empty, so the text starts with ": ". An object error is
    // written again without spaces, {"code": 5} becoming {"code":5}. A bad ts costs the time but
    // not the error. An id of the wrong type or an array at the top gives no error text, and
    // neither may throw, since these lines can hold anything.
    const Case cases[] = {
        {"an object error as compact JSON", R"({"otelcol.component.id":"A","msg":"m","error":{"code": 5}})",
         R"(m: {"code":5})"},
        {"no msg", R"({"otelcol.component.id":"A","error":"x"})", ": x"},
        {"a time without an offset is UTC",
         R"({"otelcol.component.id":"A","error":"x","ts":"2026-09-01T10:05:30"})",
         "2026-09-01 10:05 UTC : x"},
        {"an unreadable time is left out", R"({"otelcol.component.id":"A","error":"x","ts":"soon"})", ": x"},
        {"a component id that is no string", R"({"otelcol.component.id":1,"error":"x"})", std::nullopt},
        {"an array", R"([{"otelcol.component.id":"A","error":"x"}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line comes first and the component second, the reverse of LastError.
        EXPECT_EQ(ForwardingStatusText::ErrorOf(c.line, "A"), c.error);
    }
}

// The applied revision is 7 throughout, so a case with 6 is a forwarder that lags behind and a
// case with 7 is one that is up to date.
TEST(ForwardingStatusText, RunsTellsTheRevisionAgainstTheAppliedOne) {
    const Moment since = *Arguments::Date("2026-09-01T10:00:00Z");
    struct Case {
        std::optional<std::int64_t> revision;
        ForwardingState state;
        std::string words;
    };
    const std::string sinceText = "2026-09-01 10:00 UTC";
    // The state is weighed before the revision for idle, starting and stopped: idle with revision
    // 7 still reads as not started. fellBack matters only while the revisions differ; on revision
    // 7 it reads as plain running. The value 9 is outside the known states and falls through to
    // the running words, so a state this client doesn't know still gets a text.
    const Case cases[] = {
        {std::nullopt, ForwardingState::running, "no revision started yet"},
        {7, ForwardingState::idle, "no revision started yet"},
        {7, ForwardingState::starting, "starting revision 7"},
        {6, ForwardingState::fellBack, "running revision 6: revision 7 didn't start or kept stopping"},
        {7, ForwardingState::fellBack, "running revision 7 since " + sinceText},
        {6, ForwardingState::stopped, "stopped: revision 6 exited or didn't start"},
        {7, ForwardingState::running, "running revision 7 since " + sinceText},
        {6, ForwardingState::running, "running revision 6, behind applied revision 7"},
        {6, static_cast<ForwardingState>(9), "running revision 6, behind applied revision 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        ForwardingStatus status;
        status.revision = c.revision;
        status.state = c.state;
        // Set in every case, so the texts without a time show that Runs leaves it out there and
        // not that it was missing.
        status.since = DateTimeOffset{since, 0};
        EXPECT_EQ(ForwardingStatusText::Runs(status, 7), c.words);
    }
}

TEST(ForwardingStatusText, ComposesEachForwarderWithItsExportersAndLines) {
    // In the raw string the \n of the collector text is still two characters; reading the JSON
    // turns it into the line breaks that the YAML needs.
    const auto document = DuvranClient::Read<contracts::Document<contracts::TelemetryForwardingSpec>>(
        R"({"kind":"telemetry-forwarding","updatedBy":"alice","updatedAt":"2026-09-01T10:00:00Z",)"
        R"("spec":{"revision":7,"audit":{"exporters":["siem"]},)"
        R"("collector":"service:\n  pipelines:\n    logs:\n      receivers: [otlp/duvran]\n      exporters: [otlphttp]\n"}})");
    // The forwarders come as b and a, and otlphttp comes before debug, to show that the text sorts
    // both by name. The receiver counter is there to be left out of the exporter table. Forwarder
    // a has no counters, lines or since.
    const auto reply = DuvranClient::Read<contracts::ForwardingStatusReply>(
        R"({"collector":"0.98.0","auditWaiting":3,"forwarders":[)"
        R"({"name":"b","status":{"revision":7,"state":"running","since":"2026-09-01T10:01:00Z",)"
        R"("lastLines":["{\"otelcol.component.id\":\"otlphttp\",\"msg\":\"failed\",\"error\":\"503\"}","\u001b[31mred"],)"
        R"("counters":[{"kind":"exporter","component":"otlphttp","signal":"logs","measure":"sent","value":30,"minutes":[10,20]},)"
        R"({"kind":"exporter","component":"otlphttp","signal":"traces","measure":"waiting","value":8},)"
        R"({"kind":"exporter","component":"otlphttp","signal":"traces","measure":"capacity","value":1000},)"
        R"({"kind":"exporter","component":"debug","signal":"logs","measure":"failed","value":1},)"
        R"({"kind":"receiver","component":"otlp/duvran","signal":"logs","measure":"sent","value":1}]}},)"
        R"({"name":"a","status":{"revision":6,"state":"running"}}]})");

    // The destinations come from the document and stand once, in the first block. Sent is 10 + (20
    // - 10) + (30 - 20) = 30. otlphttp lists traces as a signal although it has just queue
    // counters there, 8 of 1000. Without counters, a gets no table.
    const std::string head =
        "Forwarding   running revision 6, behind applied revision 7 (applied by alice at "
        "2026-09-01 10:00 UTC)\n"
        "Collector    otelcol-contrib 0.98.0 on a\n"
        "Logs         otlphttp\n"
        "Metrics      not forwarded\n"
        "Traces       not forwarded\n"
        "Audit        siem   (3 waiting)\n"
        "\n"
        "Forwarding   running revision 7 since 2026-09-01 10:01 UTC (applied by alice at "
        "2026-09-01 10:00 UTC)\n"
        "Collector    otelcol-contrib 0.98.0 on b\n"
        "\n"
        "EXPORTER   SIGNALS       SENT (1 H)   FAILED (1 H)   NOT QUEUED (1 H)   WAITING   LAST ERROR\n"
        "debug      logs          0            1              0                  -         -\n"
        "otlphttp   logs,traces   30           0              0                  8/1000    failed: 503\n";
    EXPECT_EQ(ForwardingStatusText::Compose(document, reply, false), head);
    // The flag appends the last lines of each forwarder, with a heading even for a, which has
    // none. The escape character is printed as the four characters \x1b, so that a log line can't
    // colour or steer the terminal.
    EXPECT_EQ(ForwardingStatusText::Compose(document, reply, true),
              head +
                  "\nLAST LINES   a\n\nLAST LINES   b\n"
                  "{\"otelcol.component.id\":\"otlphttp\",\"msg\":\"failed\",\"error\":\"503\"}\n"
                  "\\x1b[31mred\n");
}

// The document has no updatedBy and the reply no auditWaiting, so "applied by" and the waiting
// count are missing from the text.
TEST(ForwardingStatusText, SaysWhenNoForwarderHasReported) {
    const auto document = DuvranClient::Read<contracts::Document<contracts::TelemetryForwardingSpec>>(
        R"({"spec":{"revision":7}})");
    const std::string expected =
        "Forwarding   revision 7 applied, forwarder hasn't reported\n"
        "Collector    otelcol-contrib 0.98.0\n"
        "Logs         not forwarded\nMetrics      not forwarded\n"
        "Traces       not forwarded\nAudit        not forwarded\n";
    // An empty list and a missing one must read the same. Asking for the last lines adds nothing,
    // as there is no forwarder to head them.
    for (const char* reply : {R"({"collector":"0.98.0","forwarders":[]})", R"({"collector":"0.98.0"})"}) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(ForwardingStatusText::Compose(
                      document, DuvranClient::Read<contracts::ForwardingStatusReply>(reply), true),
                  expected);
    }
}

}  // namespace
}  // namespace duvran::cli
