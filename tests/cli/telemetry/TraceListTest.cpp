/*
 * Checks how a page of traces becomes a table with notes, and how text typed by a user leads to
 * the lookup of a trace. The wording of the notes is tested on pages built in memory or read from
 * JSON. The table and the lookups run inside a small "call" command in a TestShell, so output,
 * error text and exit code can be compared. A lookup that needs a server gets its replies from a
 * TestHub, which is set up before the run and can be asked afterwards which requests arrived.
 */
#include "cli/telemetry/TraceList.h"

#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/kit/ApiOnHub.h"
#include "cli/telemetry/TraceLookup.h"
#include "cli/views/Figures.h"

namespace duvran::cli {
namespace {

using contracts::TracePage;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

TracePage Page(std::string_view json) {
    return DuvranClient::Read<TracePage>(json);
}

// A page of `items` empty rows with these counts.
TracePage Counted(std::size_t items, std::int64_t total, std::int64_t failed) {
    TracePage page;
    // Each row is present but blank, because the expected notes hold nothing but counts.
    page.items = std::vector<std::optional<contracts::TraceRow>>(items, contracts::TraceRow{});
    page.total = total;
    page.failed = failed;
    return page;
}

TEST(TraceListTest, Notes) {
    struct Case {
        const char* name;
        TracePage page;
        bool errorsOnly;
        bool newest;
        std::string note;
    };
    // The wording turns on whether all matches fit the page: 20 rows of 57 give "Showing 20 of
    // 57", while 2 rows of 2 give a plain total. With errorsOnly the rows are measured against
    // failed instead of total, so 3 rows with 3 failed count as all shown although 40 ran. When
    // total is 0, both modes say that the window has no traces.
    const Case cases[] = {
        {"first page", Counted(20, 57, 3), false, true,
         "Showing the newest 20 of 57 matching traces, and 3 failed."},
        {"later page", Counted(20, 57, 3), false, false, "Showing 20 of 57 matching traces, and 3 failed."},
        {"all on the page", Counted(2, 2, 0), false, true, "2 traces matched, and none failed."},
        {"one", Counted(1, 1, 1), false, true, "1 trace matched, and 1 failed."},
        {"grouped", Counted(1000, 12345, 1500), false, false,
         "Showing 1,000 of 12,345 matching traces, and 1,500 failed."},
        {"none", Counted(0, 0, 0), false, true, "No traces in this window."},
        {"failed, all shown", Counted(3, 40, 3), true, true, "3 traces failed (40 ran)."},
        {"failed, one", Counted(1, 40, 1), true, true, "1 trace failed (40 ran)."},
        {"failed, none", Counted(0, 40, 0), true, true, "No traces failed in this window (40 ran)."},
        {"failed, cut", Counted(20, 4000, 57), true, true,
         "Showing the newest 20 of 57 failed traces (4,000 ran)."},
        {"failed, nothing ran", Counted(0, 0, 0), true, true, "No traces in this window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller words the row count and passes it in: "the newest 20" for a first page, plain
        // "20" for a later one.
        const std::string shown =
            (c.newest ? "the newest " : "") + Figures::Count(static_cast<double>(c.page.items->size()));
        EXPECT_EQ(c.errorsOnly ? TraceList::Failed(c.page, shown) : TraceList::Matched(c.page, shown),
                  c.note);
    }

    EXPECT_EQ(TraceList::Kept(Page(R"({"retention":"7d"})")), "Traces are kept up to 7 days.");
    // Seconds are cut, not rounded, so 10:00:30 is shown as 10:00.
    EXPECT_EQ(
        TraceList::Kept(Page(R"({"retention":"7d","keptFrom":"2026-01-05T10:00:30Z","capReached":true})")),
        "Traces are kept up to 7 days, but the store is full: the oldest is from 2026-01-05 10:00 UTC.");
    EXPECT_EQ(TraceList::Kept(Page(R"({"retention":"7d","keptFrom":"2026-01-05T10:00:00Z"})")),
              "Traces are kept up to 7 days. Oldest kept: 2026-01-05 10:00 UTC.");
}

// Runs the writer inside a command to see which stream each part goes to: the table on the output,
// the notes on the error stream.
TEST(TraceListTest, WritesTheTableAndTheNotes) {
    struct Case {
        const char* name;
        const char* page;
        std::string out;
        std::string error;
    };
    // Each column is as wide as its widest cell plus three blanks, counted in characters and not
    // bytes: "orders ← GET /orders/{id}" has 25 characters, so the next column starts 28 after it
    // began. 1250 ms is shown as 1.3 s, and a cell without a value as "-". The total of 57 against
    // two rows is what brings the "Showing" note.
    const Case cases[] = {
        {"a full page",
         R"({"total":57,"failed":3,"retention":"7d","items":[
        {"traceId":"0af7651916cd43dd8448eb211c80319c","start":"2026-01-05T10:00:00Z","durationMs":1250,
         "project":"shop","service":"shop/orders","route":"orders","endpoint":"rest:get:/orders:/%7Bid%7D",
         "services":{"shop/orders":3}},
        {"traceId":"1af7651916cd43dd8448eb211c80319c","start":"2026-01-05T09:59:00Z","durationMs":20,"failed":true,
         "project":"shop","service":"shop/orders","failedAt":"log:x","error":"boom"}]})",
         "TRACE                              START                     TOOK    STATUS   SOURCE        "
         "STARTED BY                  WENT THROUGH          ERROR\n"
         "0af7651916cd43dd8448eb211c80319c   2026-01-05 10:00:00 UTC   1.3 s   ok       shop/orders   "
         "orders ← GET /orders/{id}   shop/orders 3 steps   -\n"
         "1af7651916cd43dd8448eb211c80319c   2026-01-05 09:59:00 UTC   20 ms   failed   shop/orders   "
         "-                           -                     log x: boom\n",
         "Showing the newest 2 of 57 matching traces, and 3 failed.\nTraces are kept up to 7 days.\n"},
        {"no retention and no start time: no note of how long traces are kept, an empty cell",
         R"({"total":1,"failed":0,"items":[
        {"traceId":"0af7651916cd43dd8448eb211c80319c","durationMs":20,"service":"shop/orders"}]})",
         "TRACE                              START   TOOK    STATUS   SOURCE        STARTED BY   "
         "WENT THROUGH   ERROR\n"
         "0af7651916cd43dd8448eb211c80319c   -       20 ms   ok       shop/orders   -            "
         "-              -\n",
         "1 trace matched, and none failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        const TracePage page = Page(c.page);
        const auto run = shell.Run({"call"}, Calls([&page](Session& call, const std::string&) {
                                       // Here false picks the "matching" wording over the one for
                                       // failed traces, and true puts "the newest" before the
                                       // count.
                                       TraceList::Write(call, page, false, true);
                                       return 0;
                                   }));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(hub.Requests().empty());
    }
    EXPECT_EQ(TraceList::Kept(Page(R"({"total":1})")), std::nullopt);
}

struct LookupCase {
    const char* name;
    std::string text;
    std::string id;
};

// Text that holds a trace id is looked up directly. For near misses TraceIdOf returns nothing,
// which leaves the text to be taken as a message id.
TEST(TraceLookupTest, IdsAndTraceparentHeaders) {
    const std::string id = "0af7651916cd43dd8448eb211c80319c";
    const LookupCase cases[] = {
        {"upper case, blanks around", " 0AF7651916CD43DD8448EB211C80319C ", id},
        {"header value", "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01", id},
        {"named header", "traceparent: 00-0AF7651916CD43DD8448EB211C80319C-b7ad6b7169203331-01", id},
        {"named without blanks", "TraceParent:00-0af7651916cd43dd8448eb211c80319c-B7AD6B7169203331-01", id},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        // The path is set up in lower case, so an id typed in upper case has to be lowered before
        // the request. The reply has no spans, which leaves the sentence about the 2 left-out
        // steps as the whole output.
        hub.On("GET", "/api/v1/traces/" + c.id,
               HubReply::Json(200, R"({"traceId":")" + c.id + R"(","leftOut":2})"));
        const auto run = shell.Run({"call", c.text}, Calls([](Session& call, const std::string& text) {
                                       return TraceLookup::Show(call, text);
                                   }));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/traces/" + c.id});
        EXPECT_EQ(run.Out,
                  "These are the earliest steps of the trace, and 2 more steps aren't shown here.\n");
    }
    EXPECT_EQ(TraceLookup::TraceIdOf("traceparent : 00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01"),
              id);
    // A blank before the colon is accepted above, but without any colon the name isn't read as a
    // header.
    EXPECT_EQ(TraceLookup::TraceIdOf("traceparent 00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01"),
              std::nullopt);
    // The trace part has 31 digits here, one short of the 32 in a trace id.
    EXPECT_EQ(TraceLookup::TraceIdOf("00-0af7651916cd43dd8448eb211c80319-b7ad6b7169203331-01"), std::nullopt);
    EXPECT_EQ(TraceLookup::TraceIdOf("0af7651916cd43dd8448eb211c80319g"), std::nullopt);
}

// Text that is no trace id is searched for as a message id. The retention is asked first, since
// its answer sets how far back the search goes.
TEST(TraceLookupTest, MessageIdsAreLookedUpWithinTheRetention) {
    // The trace part has 31 digits: a message id, not a header.
    const std::string text = "00-0af7651916cd43dd8448eb211c80319-b7ad6b7169203331-01";
    // With a retention of 7d the search starts seven days before now, so this address holds for a
    // clock standing at 2024-01-02 03:04:05 UTC. The colons of the time are escaped as %3A.
    const std::string list =
        "/api/v1/traces?exchangeId=" + text + "&limit=1&from=2023-12-26T03%3A04%3A05.0000000Z";
    // A page without a retention says nothing of how long traces are kept.
    for (const auto& [page, kept] : {std::pair<std::string, std::string>{R"({"items":[],"retention":"7d"})",
                                                                          " Traces are kept up to 7 days."},
                                     std::pair<std::string, std::string>{R"({"items":[]})", ""}}) {
        SCOPED_TRACE(page);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        // This reply says 7d in both rounds, while just one of the pages names a retention. The
        // hint in the error therefore has to come from the page and not from here.
        hub.On("GET", "/api/v1/telemetry/retention", HubReply::Json(200, R"({"traces":"7d"})"));
        hub.On("GET", list, HubReply::Json(200, page));
        const auto run = shell.Run({"call", text}, Calls([](Session& call, const std::string& each) {
                                       return TraceLookup::Show(call, each);
                                   }));
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Error, "error: No trace found for message '" + text + "'." + kept + "\n");
        EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/telemetry/retention", "GET " + list}));
    }
    {
        // When the search finds a row, its trace id is fetched as it stands: "abc" is passed on
        // although it wouldn't count as a trace id if typed.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("GET", "/api/v1/telemetry/retention", HubReply::Json(200, R"({"traces":"7d"})"));
        hub.On("GET", list, HubReply::Json(200, R"({"items":[{"traceId":"abc"}]})"));
        hub.On("GET", "/api/v1/traces/abc", HubReply::Json(200, R"({ "traceId" : "abc" })"));
        const auto run = shell.Run(
            {"call", text, "-o", "json"},
            Calls([](Session& call, const std::string& each) { return TraceLookup::Show(call, each); }));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "{\n  \"traceId\": \"abc\"\n}\n");
        EXPECT_EQ(Sent(hub).back(), "GET /api/v1/traces/abc");
    }
}

TEST(TraceLookupTest, StepsKeepTheirHeaderAndColumnsWhateverTheOptions) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // One hub serves all three runs of the loop below, so the reply has to stay available for each
    // of them.
    hub.Always("GET", "/api/v1/traces/0af7651916cd43dd8448eb211c80319c", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[
            {"spanId":"a","name":"only","start":"2026-01-05T10:00:00Z","durationMs":3}]})");
    });
    const auto show =
        Calls([](Session& call, const std::string& text) { return TraceLookup::Show(call, text); });
    // The start is an offset within the trace, so a lone step begins at 0 ms whatever its clock
    // time. It has no service and didn't fail, hence the two dashes.
    const std::string steps = "STEPS\nSTART   TOOK   STEP   IN   RESULT\n0 ms    3 ms   only   -    -\n";
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--no-headers"}, {"-q"}}) {
        std::vector<std::string> line{"call", "0af7651916cd43dd8448eb211c80319c"};
        line.insert(line.end(), options.begin(), options.end());
        const auto run = shell.Run(line, show);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with(steps)) << run.Out;
    }
}

TEST(TraceLookupTest, EmptyTextAndRefusals) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    const auto show =
        Calls([](Session& call, const std::string& text) { return TraceLookup::Show(call, text); });
    // Blanks alone count as no text, and the run ends with exit code 2 before a request is made.
    auto run = shell.Run({"call", "  "}, show);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: A trace id, traceparent header or message id is required.\n");
    EXPECT_TRUE(hub.Requests().empty());

    // From here a well-formed id reaches the hub and isn't found. A 404 ends in exit code 4, as an
    // unfound message id does, and the hub's detail has to appear in the error.
    hub.On("GET", "/api/v1/traces/0af7651916cd43dd8448eb211c80319c",
           HubReply::Json(404, R"({"code":"not_found","detail":"No such trace."})"));
    run = shell.Run({"call", "0af7651916cd43dd8448eb211c80319c"}, show);
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_NE(run.Error.find("No such trace."), std::string::npos) << run.Error;
}

}  // namespace
}  // namespace duvran::cli
