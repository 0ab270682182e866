/*
 * Runs MetricLists::Print against canned summary replies and compares the table, the notices and
 * the requests exactly. A summary row carries a project, a name, whether it still exists and a map
 * of values, from which the cells, the failure shares and the row order are worked out. Lists of
 * APIs need a further read of the versions each existing API has, to mark those that are gone. The
 * hub's replies are set before the shell runs, as the list is read during the run.
 */
#include <gtest/gtest.h>

#include "cli/telemetry/MetricLists.h"
#include "cli/views/MetricsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr const char* kSummaryPath = "/api/v1/metrics/summary";
// A fragment without braces: the code that uses it adds the opening brace before it and the rows
// with the closing brace after it.
const std::string kWindowJson = R"("from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z")";

// The reply is in the wrong order on purpose. Three rows have 5 failures and c/z has none, so c/z
// goes last; among equals a/x precedes b/y, and the existing b/y precedes the deleted one of the
// same name.
TEST(MetricLists, OrdersIntegrationsByFailuresThenNameWithDeletedOnesLast) {
    TestHub hub;
    hub.On(
        "GET", kSummaryPath,
        HubReply::Json(
            200,
            "{" + kWindowJson +
                R"(,"rows":[)"
                R"({"project":"c","name":"z","exists":true,"values":{"messages":4}},)"
                R"({"project":"b","name":"y","exists":false,"values":{"failed":5,"messages":50}},)"
                R"({"project":"b","name":"y","exists":true,"values":{"failed":5,"messages":10,)"
                R"("processing_time_typical":12.4,"memory":1048576,"restarts":2,"last_message":1767607500}},)"
                R"({"project":"a","name":"x","exists":true,"values":{"failed":5}}]})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return MetricLists::Print(session, "prod", std::nullopt, std::nullopt, kWindow);
                         }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Failures are shown with their share of the messages: 5 of 10 is 50 %, 5 of 50 is 10 %.
    // Messages without a failed value count as 0 failures, as for c/z. Without messages there is
    // no share and the cell is a dash, yet a/x is still sorted by its 5 failures. The time 12.4 is
    // rounded to 12 ms.
    EXPECT_EQ(
        run.Out,
        "INTEGRATION     MESSAGES   FAILED     PROCESSING TIME   MEMORY   RESTARTS   LAST MESSAGE\n"
        "a/x             -          -          -                 -        -          -\n"
        "b/y             10         5 (50 %)   12 ms             1 MB     2          2026-01-05 10:05 UTC\n"
        "b/y (deleted)   50         5 (10 %)   -                 -        -          -\n"
        "c/z             4          0 (0 %)    -                 -        -          -\n");
    EXPECT_EQ(run.Error, "");
    // No split was passed to Print, so the query falls back to by=integration, and without a
    // project none is sent.
    EXPECT_EQ(
        Sent(hub),
        (std::vector<std::string>{"GET /api/v1/metrics/summary?by=integration&environment=prod&from=x"}));
}

// Two versions of an existing API and one of a deleted API. Only version 2.0.0 has failures, which
// puts it first; the other two have none and are sorted by name, gone before orders, so being
// deleted doesn't push a row behind those of other names.
const std::string kApis =
    "{" + kWindowJson +
    R"(,"rows":[)"
    R"({"project":"shop","name":"orders","exists":true,"version":"2.0.0","values":{"calls":10,)"
    R"("failed_ours":1,"status_5xx":1},"labels":{"busiest_subscription":"shop/gold"}},)"
    R"({"project":"shop","name":"orders","exists":true,"version":"1.0.0","values":{"calls":10}},)"
    R"({"project":"shop","name":"gone","exists":false,"version":"1.0.0","values":{}}]})";

// The summary says whether an API exists, not whether one of its versions does, so that comes from
// a second read. A version missing from that read is marked as deleted.
TEST(MetricLists, MarksApiVersionsTheApiNoLongerHas) {
    struct Case {
        const char* name;
        HubReply versions;
        std::string out;
    };
    // When the read lists only 1.0.0, version 2.0.0 is marked. When it is refused with 403,
    // nothing is known about the versions, so none is marked, and the list is still printed with
    // exit code 0 and no error text. The narrower VERSION column in the second case follows from
    // the missing mark.
    const Case cases[] = {
        {"the versions read", HubReply::Json(200, R"({"items":[{"version":"1.0.0"}]})"),
         "API                   VERSION           CALLS   REQUESTS /S   FAILED, SERVER SIDE   FAILED, "
         "CALLERS'   4XX   "
         "5XX   RESPONSE TIME   BUSIEST SUBSCRIPTION\n"
         "shop/orders           2.0.0 (deleted)   10      -             1 (10 %)              0 (0 %)        "
         "    0     "
         "1     -               shop/gold\n"
         "shop/gone (deleted)   1.0.0             -       -             -                     -              "
         "    -     "
         "-     -               -\n"
         "shop/orders           1.0.0             10      -             0 (0 %)               0 (0 %)        "
         "    0     "
         "0     -               -\n"},
        {"the versions refused", HubReply::Json(403, R"({"code":"forbidden"})"),
         "API                   VERSION   CALLS   REQUESTS /S   FAILED, SERVER SIDE   FAILED, CALLERS'   4XX "
         "  5XX   "
         "RESPONSE TIME   BUSIEST SUBSCRIPTION\n"
         "shop/orders           2.0.0     10      -             1 (10 %)              0 (0 %)            0   "
         "  1     "
         "-               shop/gold\n"
         "shop/gone (deleted)   1.0.0     -       -             -                     -                  -   "
         "  -     "
         "-               -\n"
         "shop/orders           1.0.0     10      -             0 (0 %)               0 (0 %)            0   "
         "  0     "
         "-               -\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kSummaryPath, HubReply::Json(200, kApis));
        hub.On("GET", "/api/v1/projects/shop/apis/orders/versions", c.versions);
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"print"}, Printing([](Session& session) {
                                 return MetricLists::Print(session, "prod", "shop", "api", kWindow);
                             }));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        // The versions of orders are read once although it has two rows, and those of gone aren't
        // read at all, since the whole API is already marked as deleted.
        EXPECT_EQ(Sent(hub), (std::vector<std::string>{
                                 "GET /api/v1/metrics/summary?by=api&environment=prod&project=shop&from=x",
                                 "GET /api/v1/projects/shop/apis/orders/versions"}));
    }
}

// An empty list is a success with nothing on the output stream. The notice on the error stream
// names the project when one was given and otherwise the environment alone; with -q it is left
// out, so scripts that ask for names get silence.
TEST(MetricLists, SaysWhereNothingWasMeasuredUnlessOnlyNamesAreAsked) {
    struct Case {
        std::optional<std::string> project;
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {"shop", {"print"}, "No metrics for project 'shop' in environment 'prod' in this window.\n"},
        {std::nullopt, {"print"}, "No metrics for environment 'prod' in this window.\n"},
        {std::nullopt, {"print", "-q"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TestHub hub;
        hub.On("GET", kSummaryPath, HubReply::Json(200, "{" + kWindowJson + R"(,"rows":[]})"));
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run(c.arguments, Printing([&c](Session& session) {
                                 return MetricLists::Print(session, "prod", c.project, std::nullopt, kWindow);
                             }));

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli
