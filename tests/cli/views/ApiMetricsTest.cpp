/*
 * Runs ApiMetrics::Print through a test shell against a test hub and compares the exit code, both
 * output streams and, in many tests, the requests sent. Each test sets up the hub's replies first,
 * then points the shell at the hub and runs "print". Without a split, and for the split by
 * version, Print reads the metrics summary twice, once whole and once by API. The splits by status
 * and route add up chart series instead, and the one by subscription takes a single summary. The
 * windows printed come from the hub's replies, not from the "x" that the requests carry as their
 * start.
 */
#include <gtest/gtest.h>

#include "cli/views/ApiMetrics.h"
#include "cli/views/MetricsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr const char* kSummaryPath = "/api/v1/metrics/summary";
constexpr const char* kVersionsPath = "/api/v1/projects/shop/apis/orders/versions";
constexpr const char* kRelatedPath = "/api/v1/traces/_related";

// The numbers are chosen to be checked by hand: 6 of 1,200 calls is 0.5 %, 12 is 1 %, and the
// three status classes add up to 1,200. There is no status_3xx, which has to print as 0. The
// upstream time is longer than the response time and is still printed, since it covers forwarded
// calls only.
const std::string kWhole =
    std::string(R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","values":{)") +
    R"("calls":1200,"requests_per_second":2.5,"requests_per_second_now":0.05,"failed_ours":6,)"
    R"("failed_callers":12,"status_2xx":1182,"status_4xx":12,"status_5xx":6,"limited":3,)"
    R"("response_time_typical":80,"response_time_slowest":250,"upstream_time_slowest":300}})";
const std::string kByVersion =
    R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","rows":[{"project":"shop","name":"orders",)"
    R"("exists":true,"version":"1.0.0","environment":"prod","values":{"calls":1200,"requests_per_second":2.5,)"
    R"("failed_ours":6,"failed_callers":12,"response_time_slowest":250,"last_call":1767607500}}]})";

int Overview(Session& session) {
    return ApiMetrics::Print(session, "shop/orders", "prod", std::nullopt, kWindow);
}

TEST(ApiMetrics, PrintsTheOverviewWithThePartBehindTheGateway) {
    TestHub hub;
    // Both summary requests carry "from=x" and only the second one "by=api", so the narrower text
    // is listed first.
    Answer(hub, kSummaryPath,
           {{"by=api", HubReply::Json(200, kByVersion)}, {"from=x", HubReply::Json(200, kWhole)}});
    hub.On("GET", kVersionsPath,
           HubReply::Json(200, R"({"items":[{"version":"1.0.0","spec":{"type":"proxy"}}]})"));
    hub.On("GET", kRelatedPath,
           HubReply::Json(200, R"({"integrations":[{"project":"shop","name":"orders-svc","exists":true}]})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing(Overview));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The label of the part behind the gateway comes from two side reads: the version type "proxy"
    // and the related integration "orders-svc", named without its project because that is the
    // API's own. The last call, 1767607500, is 300 seconds after 10:00 and so prints as 10:05.
    EXPECT_EQ(run.Out,
              "API:                  shop/orders\n"
              "Environment:          prod\n"
              "From:                 2026-01-05 10:00 UTC\n"
              "To:                   2026-01-05 11:00 UTC\n"
              "Calls:                1,200 (2.5 /s, 0.05 /s now)\n"
              "Failed, server side:  6 (0.5 %)\n"
              "Failed, callers':     12 (1 %)\n"
              "Status classes:       2xx 1,182, 3xx 0, 4xx 12, 5xx 6\n"
              "Limited:              3\n"
              "Response time:        80 ms typical, 250 ms slowest 5 %\n"
              "Orders-svc's part:    300 ms slowest 5 % of forwarded calls\n"
              "\n"
              "VERSION   ENVIRONMENT   CALLS   REQUESTS /S   FAILED, SERVER SIDE   FAILED, CALLERS'   "
              "RESPONSE TIME   "
              "LAST CALL\n"
              "1.0.0     prod          1,200   2.5           6 (0.5 %)             12 (1 %)           250 ms "
              "         "
              "2026-01-05 10:05 UTC\n");
    EXPECT_EQ(run.Error, "");
    // The second summary request takes its end from the first one's reply, 11:00, so that the
    // version table covers the same window as the figures above it. It can therefore be sent only
    // once the first has been answered.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{
                             "GET /api/v1/metrics/summary?project=shop&api=orders&environment=prod&from=x",
                             "GET /api/v1/metrics/summary?project=shop&api=orders&environment=prod&from=x&"
                             "to=2026-01-05T11%3A00%3A00.0000000Z&by=api",
                             "GET /api/v1/projects/shop/apis/orders/versions",
                             "GET /api/v1/traces/_related?project=shop&api=orders"}));
}

TEST(ApiMetrics, NamesThePartPlainlyWhenItsReadsFailAndSaysNothingOfThem) {
    TestHub hub;
    Answer(hub, kSummaryPath,
           {{"by=api", HubReply::Json(200, kByVersion)}, {"from=x", HubReply::Json(200, kWhole)}});
    // One side read is refused and the other finds no integration. They only serve to name a line,
    // so the run still succeeds, the line falls back to "Upstream time", and the refusal isn't
    // reported on the error stream.
    hub.On("GET", kVersionsPath, HubReply::Json(403, R"({"code":"forbidden","message":"Not yours."})"));
    hub.On("GET", kRelatedPath, HubReply::Json(200, R"({"integrations":[]})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing(Overview));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Upstream time:"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error, "");
}

// The whole summary does have calls here, yet none of its figures may appear: a split by version
// prints its table or nothing. The note goes to the error stream and the exit code stays 0, so a
// script reading the output gets it empty. Two requests mean that the versions and the related
// integrations, needed only for the overview's label, aren't read.
TEST(ApiMetrics, ByVersionPrintsOnlyTheNoteWithoutVersionRows) {
    TestHub hub;
    Answer(hub, kSummaryPath,
           {{"by=api",
             HubReply::Json(200, R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","rows":[]})")},
            {"from=x", HubReply::Json(200, kWhole)}});
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return ApiMetrics::Print(session, "shop/orders", "prod", "version", kWindow);
                         }));

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "No metrics for API 'shop/orders' in environment 'prod' in this window.\n");
    EXPECT_EQ(Sent(hub).size(), 2u);
}

// Wraps raw JSON series in a chart for 10:00 to 11:00 in steps of a minute. The argument must be a
// complete array, brackets included.
std::string Chart(std::string_view series) {
    return R"({"name":"calls","unit":"calls","from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z",)"
           R"("step":"1m","series":)" +
           std::string(series) + "}";
}

TEST(ApiMetrics, SplitsCallsByStatusWithTheSideOfTheLargestOutcome) {
    TestHub hub;
    hub.On(
        "GET", "/api/v1/metrics",
        HubReply::Json(
            200,
            Chart(
                R"([)"
                R"({"labels":{"status":"200","outcome":"ok","route":"r1"},"times":[1767607200,1767607260],"values":[5,3]},)"
                R"({"labels":{"status":"429","outcome":"rate_limited","route":"r2"},"times":[1767607260],"values":[2]},)"
                R"({"labels":{"status":"503","outcome":"weird","route":"r1"},"times":[1767607260],"values":[1]},)"
                R"({"labels":{"status":"404"},"times":[1767607260],"values":[1]},)"
                R"({"labels":{"status":"x"},"times":[1767607260],"values":[1]},)"
                R"({"labels":{"status":"500","outcome":"server_error"},"times":[1767607260],"values":[0]}])")));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return ApiMetrics::Print(session, "shop/orders", "prod", "status", kWindow);
                         }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Of the two points for 200 only the 3 at 10:01 counts, not the 5 at 10:00, the very start of
    // the window. The total is then 3 + 1 + 2 + 1 + 1 = 8, and 3 of 8, or 37.5 %, prints as 38 %;
    // rounded one by one, the shares add up to 102. The 500 has no calls and gets no row. The
    // unknown outcome "weird" takes its side from the status 503, and a series without a route
    // shows "-".
    EXPECT_EQ(run.Out,
              "STATUS   CALLS   SHARE   SIDE                  ROUTES\n"
              "200      3       38 %    succeeded             r1\n"
              "404      1       13 %    failed, callers'      -\n"
              "429      2       25 %    failed, callers'      r2\n"
              "503      1       13 %    failed, server side   r1\n"
              "x        1       13 %    succeeded             -\n");
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/metrics?project=shop&api=orders&environment=prod&"
                                        "from=x&name=calls&by=status%2Coutcome%2Croute"}));
}

TEST(ApiMetrics, SplitsCallsByRouteIntoTheTwoSidesOfFailure) {
    TestHub hub;
    hub.On(
        "GET", "/api/v1/metrics",
        HubReply::Json(
            200,
            Chart(R"([)"
                  R"({"labels":{"route":"r1","outcome":"ok"},"times":[1767607260],"values":[5]},)"
                  R"({"labels":{"route":"r1","outcome":"upstream_error"},"times":[1767607260],"values":[1]},)"
                  R"({"labels":{"route":"r1","outcome":"weird"},"times":[1767607260],"values":[2]},)"
                  R"({"labels":{"route":"r2"},"times":[1767607260],"values":[3]}])")));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return ApiMetrics::Print(session, "shop/orders", "prod", "route", kWindow);
                         }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // r1 has 5 + 1 + 2 = 8 calls, of which the upstream error is 1, or 12.5 %. There is no status
    // to go by here, so the unknown outcome "weird" counts as the callers' failure, 2 of 8. The
    // series for r2 has no outcome at all and counts as no failure.
    EXPECT_EQ(run.Out,
              "ROUTE   CALLS   FAILED, SERVER SIDE   FAILED, CALLERS'\n"
              "r1      8       1 (13 %)              2 (25 %)\n"
              "r2      3       0 (0 %)               0 (0 %)\n");
}

TEST(ApiMetrics, SplitsCallsBySubscriptionMarkingDeletedOnes) {
    TestHub hub;
    hub.On(
        "GET", kSummaryPath,
        HubReply::Json(
            200, R"({"from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","rows":[)"
                 R"({"project":"shop","name":"gold","exists":false,"values":{"subscription_calls":10}}]})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run =
        shell.Run({"print"}, Printing([](Session& session) {
                      // The version after "@" becomes a query parameter of its own, as the request
                      // below shows.
                      return ApiMetrics::Print(session, "shop/orders@1.0.0", "prod", "subscription", kWindow);
                  }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The row has neither a limited count nor a last call: the first prints as 0, the second as
    // "-", since no time can stand for none.
    EXPECT_EQ(run.Out,
              "SUBSCRIPTION          CALLS   LIMITED   LAST CALL\n"
              "shop/gold (deleted)   10      0         -\n");
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/metrics/summary?project=shop&api=orders&version=1.0.0&"
                                        "environment=prod&from=x&by=subscription"}));
}

TEST(ApiMetrics, FailsWithTheChartReadOnce) {
    TestHub hub;
    hub.On("GET", "/api/v1/metrics", HubReply::Json(403, R"({"code":"forbidden","message":"Not yours."})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return ApiMetrics::Print(session, "shop/orders", "prod", "status", kWindow);
                         }));

    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    // The hub's own "Not yours." isn't shown; the 403 turns into the client's text with the
    // command that helps.
    EXPECT_EQ(run.Error,
              "error: You don't have permission to do this.\n"
              "       To see your grants, run:\n"
              "         duvran whoami\n");
}

// JSON output is the hub's reply indented, with no figure formatted. The reply printed is the
// whole summary without a split and the one by API with "version", but both are fetched either
// way, which the count of two requests pins down.
TEST(ApiMetrics, PrintsTheWholeOrTheVersionSummaryAsJsonAfterBothReads) {
    struct Case {
        std::optional<std::string> by;
        std::string out;
    };
    const Case cases[] = {
        {std::nullopt, "{\n  \"values\": {\n    \"calls\": 1\n  }\n}\n"},
        {"version", "{\n  \"rows\": []\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by.value_or("(none)"));
        TestHub hub;
        Answer(hub, kSummaryPath,
               {{"by=api", HubReply::Json(200, R"({"rows":[]})")},
                {"from=x", HubReply::Json(200, R"({"values":{"calls":1}})")}});
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"print", "-o", "json"}, Printing([&c](Session& session) {
                                 return ApiMetrics::Print(session, "shop/orders", "prod", c.by, kWindow);
                             }));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(Sent(hub).size(), 2u);
    }
}

TEST(ApiMetrics, PrintsSplitTablesWithTheRunsHeaderAndNameSettings) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Without headers the columns are only as wide as their values, so "10" is no longer padded to
    // the width of "CALLS". With "-q" only the name column is left, and the mark for a deleted
    // subscription stays with it.
    const Case cases[] = {
        {{"print", "--no-headers"}, "shop/gold (deleted)   10   0   -\n"},
        {{"print", "-q"}, "shop/gold (deleted)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TestHub hub;
        // The row doesn't say whether the subscription exists, and that counts as deleted, just as
        // "exists":false does.
        hub.On("GET", kSummaryPath,
               HubReply::Json(
                   200, R"({"rows":[{"project":"shop","name":"gold","values":{"subscription_calls":10}}]})"));
        TestShell shell;
        OnHub(shell, hub);

        auto run =
            shell.Run(c.arguments, Printing([](Session& session) {
                          return ApiMetrics::Print(session, "shop/orders", "prod", "subscription", kWindow);
                      }));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

}  // namespace
}  // namespace duvran::cli
