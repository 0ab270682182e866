// What the list and detail views make of values a reply leaves out or spells oddly, run whole against
// the test hub: a missing time is an empty cell, never the zero moment, and a hub's own text "-" is
// shown as it came, not as this program's mark for none.
#include <gtest/gtest.h>

#include <map>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// One command that reads one route, with the reply it gets and the complete output expected of it.
struct ViewCase {
    const char* name;
    std::vector<std::string> words;
    std::string route;
    std::string reply;
    // Compared whole, so column padding, blank lines and the final line break are part of the
    // expectation.
    std::string out;
};

// Hub and shell are new for each case, so the requests counted at the end belong to this one run.
void ExpectView(const ViewCase& c) {
    SCOPED_TRACE(c.name);
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    hub.On("GET", c.route, HubReply::Json(200, c.reply));

    const auto run = shell.Run(c.words);

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, c.out);
    // The comparison above covers this already, but the check still fails if someone copies a zero
    // date into an expected output.
    EXPECT_EQ(run.Out.find("0001-01-01"), std::string::npos);
    const auto requests = hub.Requests();
    // Stops here when the count is wrong, because front() on an empty list is undefined. It leaves
    // only this function, so the caller's loop goes on to its next case.
    ASSERT_EQ(requests.size(), 1U);
    // Shows that the words became the right path: "--stream runs --seq 9" has to end in
    // streams/runs/events/9.
    EXPECT_EQ(requests.front().method + " " + requests.front().path, "GET " + c.route);
}

// The mark for none in a list is "-". The event's reply lacks five of the columns, the time among
// them, and each of the five shows that mark, so the columns stay aligned.
TEST(HubValuesInViews, ListRowsWithoutATimeShowAnEmptyCell) {
    const ViewCase cases[] = {
        {"events list",
         {"events", "list", "--env", "dev"},
         "/api/v1/environments/dev/events",
         R"({"items":[{"stream":"events","seq":7,"family":"mft","size":2,"headers":{}}]})",
         "SEQ   STREAM   TIME   FAMILY   CHANNEL   SOURCE   AGENT   BYTES   RESEND OF\n"
         "7     events   -      mft      -         -        -       2       -\n"},
        {"deadletters list",
         {"deadletters", "list", "--env", "dev"},
         "/api/v1/environments/dev/dead-letters",
         R"({"items":[{"seq":3,"stream":"events","eventSeq":9,"deliveries":1,"reason":"timeout"}]})",
         "SEQ   TIME   READER   FROM   DELIVERIES   REASON\n"
         "3     -      -        -      1            timeout\n"},
        {"entities list",
         {"entities", "list", "shop/orders", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/entities/orders",
         R"({"items":[{"id":"k1","data":1}]})",
         "ID   UPDATED   BYTES\n"
         "k1   -         1\n"},
        {"logs --top-errors",
         {"logs", "shop/orders", "--env", "dev", "--top-errors"},
         "/api/v1/logs/top-errors",
         R"({"rows":[{"exception":"E","message":"m","route":"r","count":2}]})",
         "COUNT   EXCEPTION   ROUTE   LAST   MESSAGE\n"
         "2       E           r       -      m\n"},
    };
    for (const ViewCase& c : cases) ExpectView(c);
}

// In these blocks a missing value has no line: the dead letter's reply has no time, and no time
// appears. A "-" behind a label can therefore only be the hub's own text. Values line up two
// spaces after the longest label.
TEST(HubValuesInViews, DetailBlocksShowTheHubsDashAsItCame) {
    const ViewCase cases[] = {
        {"events show",
         {"events", "show", "--env", "dev", "--stream", "runs", "--seq", "9"},
         "/api/v1/environments/dev/streams/runs/events/9",
         R"({"seq":9,"subject":"-","time":"2024-01-02T03:04:05Z"})",
         "Seq:      9\n"
         "Subject:  -\n"
         "Time:     2024-01-02 03:04:05 UTC\n"
         "\n\n"},
        {"deadletters show",
         {"deadletters", "show", "--env", "dev", "--seq", "7"},
         "/api/v1/environments/dev/dead-letters/7",
         R"({"seq":7,"stream":"events","eventSeq":9,"deliveries":1,"reason":"-"})",
         "Dead letter:  7\n"
         "Event:        9 of events\n"
         "Deliveries:   1\n"
         "Reason:       -\n"
         "\n\n"},
        {"get record",
         {"get", "record", "01JX"},
         "/api/v1/records/01JX",
         R"({"uid":"01JX","kind":"integration","project":"shop","name":"-"})",
         "ID:       01JX\n"
         "Kind:     integration\n"
         "Name:     -\n"
         "Project:  shop\n"},
    };
    for (const ViewCase& c : cases) ExpectView(c);
}

// Views of rows the reply gives no time: the time is left out, never shown as the zero moment.
TEST(HubValuesInViews, RowsWithoutTheirTimeShowNone) {
    // Unlike the cases above, a command here may read several routes, and only a part of its
    // output is given.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::map<std::string, std::string> replies;  // route, body
        // Without this part a run that printed nothing would pass, since the other checks on the
        // output only look for something absent.
        std::string shows;                           // a part of the view that is there all the same
    };
    const Case cases[] = {
        {"activity",
         {"activity"},
         {{"/api/v1/activity", R"({"items":[{"action":"SecretRevealed","outcome":"ok"}]})"}},
         "ok"},
        {"audit query",
         {"audit", "query"},
         {{"/api/v1/audit", R"({"items":[{"action":"SecretRevealed","outcome":"ok"}]})"}},
         "Revealed a secret"},
        {"audit show",
         {"audit", "show", "c1"},
         {{"/api/v1/audit", R"({"items":[{"action":"SecretRevealed","outcome":"ok"}]})"},
          {"/api/v1/logs", ""}},
         "SecretRevealed"},
        {"platform breakglass",
         {"platform", "breakglass"},
         {{"/api/v1/break-glass", R"({"openedBy":"a@b.example","uses":2})"}},
         "Opened by:  a@b.example\n"},
        {"describe apikey",
         {"describe", "apikey", "k1"},
         {{"/api/v1/api-keys/k1", R"({"id":"k1","spec":{"name":"ci","platformAdmin":false}})"}},
         "API key:"},
        {"forwarding status",
         {"forwarding", "status"},
         {{"/api/v1/forwarding",
           R"({"kind":"telemetry-forwarding","updatedBy":"a@b.example","spec":{"revision":7}})"},
          {"/api/v1/forwarding/status",
           R"({"collector":"0.98.0","forwarders":[{"name":"f1","revision":7,"state":"running"}]})"}},
         "(applied by a@b.example)"},
        {"trace",
         {"trace", "0af7651916cd43dd8448eb211c80319c"},
         {{"/api/v1/traces/0af7651916cd43dd8448eb211c80319c",
           R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[{"spanId":"a","name":"route","durationMs":5}]})"}},
         "Result:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        for (const auto& [route, body] : c.replies) {
            // An empty body is not valid JSON, so it goes out as plain text; the logs that "audit
            // show" reads are the case for it.
            hub.On("GET", route, body.empty() ? HubReply::Text(200, "") : HubReply::Json(200, body));
        }
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find(c.shows), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("0001-01-01"), std::string::npos) << run.Out;
        // The error stream is searched as well, because a run that ends with code 0 can still
        // write there.
        EXPECT_EQ(run.Error.find("0001-01-01"), std::string::npos) << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli
