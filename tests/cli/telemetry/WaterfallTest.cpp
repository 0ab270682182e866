/*
 * Tests how the spans of a trace are ordered into a tree, drawn as a step table and searched for
 * the step that explains a failure. Traces are read from JSON and either drawn into a TestShell,
 * with output and error text compared, or passed to the single functions of Waterfall. The
 * functions that word one step or find the failure need the index over the same spans. Damaged
 * traces with repeated ids or parent loops run under a time limit, since the danger there is a
 * walk without an end.
 */
#include "cli/telemetry/Waterfall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "cli/client/DuvranClient.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using contracts::SpanRow;
using contracts::TraceSpans;

constexpr const char* kId = "0af7651916cd43dd8448eb211c80319c";

TraceSpans Trace(std::string_view json) {
    return DuvranClient::Read<TraceSpans>(json);
}

// Root R received by route orders, children C1 and C2 with equal starts (C2 later in the reply) and
// G under C1; R and C1 failed, C1 on a call whose error event says why.
constexpr std::string_view kTree = R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[
    {"spanId":"R","service":"shop/orders","project":"shop","environment":"dev","name":"orders",
     "start":"2026-01-05T10:00:00Z","durationMs":1500,"failed":true,
     "attributes":{"op":"EVENT_RECEIVED","camel.uri":"rest:get:/orders:/%7Bid%7D","camel.route.id":"orders"}},
    {"spanId":"C1","parentSpanId":"R","service":"shop/orders","project":"shop","environment":"dev","name":"to",
     "start":"2026-01-05T10:00:00.100Z","durationMs":1200,"failed":true,"statusMessage":"Read timed out...",
     "attributes":{"op":"EVENT_SENT","camel.uri":"http://h/x"},
     "events":[{"event_name":"log","message":"first"},
               {"event_name":"error","message":"Read timed out...  ","error.kind":"Exception"}]},
    {"spanId":"C2","parentSpanId":"R","service":"shop/orders","project":"shop","environment":"dev","name":"log-3",
     "start":"2026-01-05T10:00:00.100Z","durationMs":5,"attributes":{"op":"EVENT_PROCESS"}},
    {"spanId":"G","parentSpanId":"C1","service":"shop/orders","project":"shop","environment":"dev","name":"GET",
     "kind":"client","start":"2026-01-05T10:00:00.150Z","durationMs":900,
     "attributes":{"http.request.method":"GET","server.address":"h"}}
]})";

// The two streams are kept apart because the drawing goes to the output and the log commands to
// the error stream.
struct Drawn {
    std::string Out;
    std::string Error;
};

Drawn Draw(const TraceSpans& trace) {
    testing::TestShell shell;
    Waterfall::Write(shell.Shell(), trace);
    return {shell.Out(), shell.Error()};
}

// Runs the work on a thread of its own and fails when it has not ended in time, so a walk that
// never ends fails the test instead of hanging the suite.
template <class T>
T WithinTime(std::function<T()> work) {
    std::packaged_task<T()> task(std::move(work));
    // The future has to be taken before the task is moved into the thread, as the moved-from task
    // has no result to share.
    auto result = task.get_future();
    // Detached, because joining a walk that never ends would hang the suite after all.
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the walk did not end";
        // Returning isn't possible here: there is no result, and the stuck thread still refers to
        // locals of the test by reference. Ending the process keeps it from using them after they
        // are gone.
        std::abort();
    }
    return result.get();
}

TEST(WaterfallTest, DrawsTheTreeTheFailureAndTheLogCommands) {
    const Drawn drawn = Draw(Trace(kTree));
    // Starts are offsets from the root, so 10:00:00.150 is shown as 150 ms, and each level indents
    // its step by two blanks. C2 is drawn before C1 at the same 100 ms although the reply lists it
    // later. G didn't fail, which makes C1 the deepest failure. The RESULT column keeps the dots
    // of its status message, while the "Failed at" line drops them, and the plain kind "Exception"
    // isn't added.
    EXPECT_EQ(drawn.Out,
              "Trace:    0af7651916cd43dd8448eb211c80319c\n"
              "Started:  2026-01-05 10:00:00 UTC\n"
              "Took:     1.5 s\n"
              "Result:   failed\n"
              "\n"
              "STEPS\n"
              "START    TOOK     STEP                              IN            RESULT\n"
              "0 ms     1.5 s    route orders ← GET /orders/{id}   shop/orders   failed\n"
              "100 ms   5 ms       log                             shop/orders   -\n"
              "100 ms   1.2 s      → http h/x                      shop/orders   failed: Read timed out...\n"
              "150 ms   900 ms       → GET h                       shop/orders   -\n"
              "Failed at: route orders, call http h/x: Read timed out\n");
    // Four spans share one service and environment, so a single command is printed.
    EXPECT_EQ(drawn.Error,
              "\nTo read the log lines of this trace, run:\n"
              "  duvran logs shop/orders --env dev --correlation-id 0af7651916cd43dd8448eb211c80319c\n");
}

TEST(WaterfallTest, LeftOutAndHiddenSteps) {
    // Both counts have a singular form, and large ones are grouped, as in 2,500. Without spans
    // there is no heading, table or log command, even when the trace has an id.
    const struct {
        const char* json;
        const char* out;
    } cases[] = {
        {R"({"leftOut":300,"hidden":1})",
         "These are the earliest steps of the trace, and 300 more steps aren't shown here.\n1 step hidden\n"},
        {R"({"leftOut":1,"hidden":2500})",
         "These are the earliest steps of the trace, and 1 more step isn't shown here.\n2,500 steps "
         "hidden\n"},
        {R"({"traceId":"x","spans":[]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Drawn drawn = Draw(Trace(c.json));
        EXPECT_EQ(drawn.Out, c.out);
        EXPECT_EQ(drawn.Error, "");
    }
}

TEST(WaterfallTest, RepeatedIdsAndLoopsEndAndDrawEachSpanOnce) {
    // A and B share the id X and B names X as its parent; C hangs under X too.
    const TraceSpans shared = Trace(R"({"spans":[
        {"spanId":"X","name":"A","start":"2026-01-05T10:00:00Z"},
        {"spanId":"X","parentSpanId":"X","name":"B","start":"2026-01-05T10:00:01Z"},
        {"spanId":"Y","parentSpanId":"X","name":"C","start":"2026-01-05T10:00:02Z"}]})");
    // The ordered entries point at spans and don't hold copies, so this vector has to live as long
    // as they are used.
    const std::vector<SpanRow> sharedSpans = contracts::PresentList(shared.spans);
    const auto ordered = WithinTime<std::vector<std::string>>([&sharedSpans] {
        std::vector<std::string> rows;
        for (const auto& entry : Waterfall::Ordered(sharedSpans)) {
            rows.push_back(std::string(2 * entry.Depth, ' ') + *entry.Span->name);
        }
        return rows;
    });
    // Both B and C hang under A, the first holder of the id X. B isn't taken as its own parent,
    // and C isn't drawn a second time under B.
    EXPECT_EQ(ordered, (std::vector<std::string>{"A", "  B", "  C"}));

    // Each the other's parent: no top step, nothing drawn, and the failure walk ends too.
    const TraceSpans loop = Trace(R"({"traceId":"t","spans":[
        {"spanId":"P","parentSpanId":"Q","name":"p","failed":true},
        {"spanId":"Q","parentSpanId":"P","name":"q","failed":true}]})");
    const std::vector<SpanRow> loopSpans = contracts::PresentList(loop.spans);
    EXPECT_TRUE(WithinTime<bool>([&loopSpans] { return Waterfall::Ordered(loopSpans).empty(); }));
    // The step table stays empty, yet the result is still read as failed. Labels are padded to the
    // longest one shown: without "Started:" there are two blanks after "Result:", not three as in
    // the full drawing.
    const Drawn drawn = WithinTime<Drawn>([&loop] { return Draw(loop); });
    // Neither says when it started: no start is shown, never the zero moment.
    EXPECT_TRUE(drawn.Out.ends_with("Result:  failed\n\nSTEPS\n")) << drawn.Out;
    EXPECT_EQ(drawn.Out.find("0001"), std::string::npos) << drawn.Out;
}

TEST(WaterfallTest, FailedAtIsTheDeepestFailureThatEndedLast) {
    // The root ends last, at 100 ms, but has failed steps below it and so isn't the deepest. Among
    // its children "c" ends at 20 ms, "a" at 0 + 50 and "b" at 10 + 40, both 50 ms. The tie goes
    // to "a", which starts earlier and is listed first.
    const TraceSpans trace = Trace(R"({"spans":[
        {"spanId":"r","failed":true,"start":"2026-01-05T10:00:00Z","durationMs":100},
        {"spanId":"a","parentSpanId":"r","failed":true,"name":"a","start":"2026-01-05T10:00:00Z","durationMs":50},
        {"spanId":"b","parentSpanId":"r","failed":true,"name":"b","start":"2026-01-05T10:00:00.010Z","durationMs":40},
        {"spanId":"c","parentSpanId":"r","failed":true,"name":"c","start":"2026-01-05T10:00:00Z","durationMs":20}]})");
    const std::vector<SpanRow> spans = contracts::PresentList(trace.spans);
    const auto index = Waterfall::Index(spans);
    const SpanRow* at = Waterfall::FailedAt(spans, index);
    // Has to stop the test on null, since the next line follows the pointer.
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->name, "a");
}

TEST(WaterfallTest, WhyAndWhere) {
    const TraceSpans trace = Trace(R"({"spans":[
        {"spanId":"r","service":"s","attributes":{"op":"EVENT_RECEIVED","camel.uri":"timer:t","camel.route.id":"tick"}},
        {"spanId":"p","parentSpanId":"r","service":"s","name":"log-4","statusMessage":"bad.",
         "attributes":{"op":"EVENT_PROCESS"},"events":[{"event":"error","error.kind":"IOException"}]},
        {"spanId":"q","service":"s","name":"to","attributes":{"op":"EVENT_SENT","camel.uri":"kafka:t"},
         "events":[{"event":"error","message":" ","error.kind":"Exception"}]},
        {"spanId":"k","service":"s","name":"plain","events":[{"event_name":"error","error.kind":"Timeout"}]},
        {"spanId":"e","service":"s","name":"each","events":[{"event_name":"log","message":"no"}]}]})");
    const std::vector<SpanRow> spans = contracts::PresentList(trace.spans);
    const auto index = Waterfall::Index(spans);
    // Where puts the route first, then the step or call if the span isn't the received one. Why
    // falls back to the status message when the error event has no message, cuts the final dot and
    // adds the kind: "bad." with IOException gives ": bad (IOException)". A blank message with the
    // kind "Exception" says nothing and gives an empty text, while the kind "Timeout" is enough by
    // itself. A log event is never taken as a reason.
    const std::pair<std::string, std::string> cases[] = {
        {"route tick", ""},   {"route tick, step log", ": bad (IOException)"},
        {"call kafka t", ""}, {"plain", ": Timeout"},
        {"each", ""},
    };
    // Pairs and spans are matched by position here as well, so both lists must grow together.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(*spans[i].spanId);
        EXPECT_EQ(Waterfall::Where(spans[i], index), cases[i].first);
        EXPECT_EQ(Waterfall::Why(spans[i]), cases[i].second);
    }
}

TEST(WaterfallTest, LogCommandsQuoteWordsFromTheSpans) {
    const Drawn drawn = Draw(Trace(R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[
        {"spanId":"a","service":"shop/orders","project":"shop","environment":"dev","start":"2026-01-05T10:00:00Z"},
        {"spanId":"b","parentSpanId":"a","service":"duvran-apim","project":"shop","environment":"dev"},
        {"spanId":"c","parentSpanId":"a","service":"shop/billing","project":"shop","environment":"prod"},
        {"spanId":"d","parentSpanId":"a","service":"shop/orders","project":"shop","environment":"dev"},
        {"spanId":"e","parentSpanId":"a","service":"shop/audit","project":"shop"},
        {"spanId":"f","parentSpanId":"a","service":"shop/x","project":"shop","environment":"dev x\u001b"},
        {"spanId":"g","parentSpanId":"a","service":"elsewhere","project":"shop","environment":"dev"}]})"));
    // Commands come in the order in which their service and environment first appear, and "d"
    // repeats "a", so it adds none. The gateway and "elsewhere" get no command, as neither name
    // starts with the project. Without an environment the --env option is left out. The
    // environment of "f" holds a blank and an escape character, so it is quoted and the character
    // is written as \x1b, which keeps the raw byte off the terminal.
    EXPECT_EQ(
        drawn.Error,
        "\nTo read the log lines of this trace, run:\n"
        "  duvran logs shop/orders --env dev --correlation-id 0af7651916cd43dd8448eb211c80319c\n"
        "  duvran logs shop/billing --env prod --correlation-id 0af7651916cd43dd8448eb211c80319c\n"
        "  duvran logs shop/audit --correlation-id 0af7651916cd43dd8448eb211c80319c\n"
        "  duvran logs shop/x --env \"dev x\\x1b\" --correlation-id 0af7651916cd43dd8448eb211c80319c\n");
}

}  // namespace
}  // namespace duvran::cli
