/*
 * Checks the metrics report of one integration, run through a shell against a test hub that tells
 * the summary reads apart by a piece of their query. The first read brings the figures and the
 * window's absolute end, which the reads after it carry so that all parts cover the same period.
 * Counters, routes and the metrics' descriptions follow. Nothing is printed until the last read
 * has succeeded, so a failure on the way leaves standard output empty.
 */
#include <gtest/gtest.h>

#include "cli/telemetry/IntegrationMetrics.h"
#include "cli/views/MetricsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr const char* kSummaryPath = "/api/v1/metrics/summary";
constexpr const char* kMetadataPath = "/api/v1/metrics/metadata";
const std::string kWindowJson = R"("from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z")";
const std::string kQuery = "project=shop&integration=orders&environment=prod";
// The end of kWindowJson as it appears in a query. The two must name the same moment, since the
// report takes it from the hub's first reply.
const std::string kEnd = "to=2026-01-05T11%3A00%3A00.0000000Z";
// The first read has no end, because the hub hasn't yet said where the window stops.
const std::string kFirst = "GET /api/v1/metrics/summary?" + kQuery + "&from=x";
const std::string kCounterRead = "GET /api/v1/metrics/summary?" + kQuery + "&from=x&" + kEnd + "&by=counter";

// The body of the "print" command that these tests run, with the target and the environment fixed
// to match kQuery.
int Report(Session& session) {
    return IntegrationMetrics::Print(session, Target{{"shop", "argument"}, "orders", std::nullopt}, "prod",
                                     kWindow);
}

TEST(IntegrationMetrics, SaysSoWhenNothingWasMeasured) {
    TestHub hub;
    // The text "from=x" is part of each summary query here and can't tell the reads apart, so the
    // entries for by=counter and by=route stand ahead of it.
    Answer(hub, kSummaryPath,
           {{"by=counter", HubReply::Json(200, R"({"rows":[]})")},
            {"by=route", HubReply::Json(200, "{" + kWindowJson + R"(,"rows":[]})")},
            {"from=x", HubReply::Json(200, "{" + kWindowJson + R"(,"values":{}})")}});
    // A body of null is taken as an empty list: the JSON below shows "metrics": [].
    hub.Always("GET", kMetadataPath, [](const auto&) { return HubReply::Json(200, "null"); });
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing(Report));

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "No metrics for integration 'shop/orders' in environment 'prod' in this window.\n");
    // Once the figures and the counters are both empty, the table form stops. The routes and the
    // metadata are not read.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{kFirst, kCounterRead}));

    TestShell json;
    OnHub(json, hub);
    auto printed = json.Run({"print", "-o", "json"}, Printing(Report));
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    // The hub writes its times with Z, but the report prints the same moments with +00:00.
    EXPECT_EQ(printed.Out,
              "{\n"
              "  \"from\": \"2026-01-05T10:00:00+00:00\",\n"
              "  \"to\": \"2026-01-05T11:00:00+00:00\",\n"
              "  \"values\": {},\n"
              "  \"counters\": [],\n"
              "  \"routes\": [],\n"
              "  \"metrics\": []\n"
              "}\n");
    EXPECT_EQ(printed.Error, "");
    // The hub has counted both runs: two reads for the table and four for json, which makes every
    // read even when nothing was measured so that the object has all its members.
    EXPECT_EQ(Sent(hub).size(), 6u);
}

// The values show the rounding and the units. 6 failed of 1,200 is 0.5 %, and 268435456 bytes is
// 256 times 1024 squared, so 256 MB. The time unit is chosen before rounding: 999.6 is under a
// second and prints as "1000 ms", while 9999 prints as "10.0 s".
const std::string kFigures =
    "{" + kWindowJson +
    R"(,"values":{"messages":1200,"messages_per_minute":20.04,"failed":6,)"
    R"("processing_time_typical":999.6,"processing_time_slowest":9999,"memory":268435456,)"
    R"("memory_limit":536870912,"cpu":0.5}})";
// The row's name "x" must not appear in the table: the COUNTER column comes from the label. The
// table rounds 1234.4 to 1,234, while json keeps it whole.
const std::string kCounters =
    R"({"rows":[{"name":"x","values":{"own_counters":1234.4,"own_counter_rate_now":0.05},)"
    R"("labels":{"counter":"invoices.processed","route":"r-a"}}]})";
// Given out of order to show the sorting. r-a and r-b tie with 2 failed of 10 (20 %) and fall back
// to their names; r-z with 0 failed comes next, and r-c, with no failed figure at all, comes last
// despite having the most messages. r-c has only the time since the start, which is printed with a
// note saying so. k1 carries the kamelet label and moves to a table of its own.
const std::string kRoutes =
    "{" + kWindowJson +
    R"(,"rows":[)"
    R"({"name":"r-b","values":{"route_failed":2,"route_messages":10},"labels":{"from":"timer:b"}},)"
    R"({"name":"r-c","values":{"route_messages":50,"route_processing_time_since_start":12}},)"
    R"({"name":"r-a","values":{"route_failed":2,"route_messages":10,"route_messages_per_minute":0.5,)"
    R"("route_processing_time_typical":4},"labels":{"from":"timer:a","state":"Started"}},)"
    R"({"name":"k1","values":{"route_processing_time_slowest":40},"labels":{"kamelet":"true"}},)"
    R"({"name":"r-z","values":{"route_failed":0,"route_messages":5}}]})";
const std::string kMetadata =
    R"([{"name":"messages","type":"counter","unit":"messages","description":"Handled."}])";

TEST(IntegrationMetrics, PrintsFiguresCountersRoutesAndMetricsAfterTheLastRead) {
    TestHub hub;
    Answer(hub, kSummaryPath,
           {{"by=counter", HubReply::Json(200, kCounters)},
            {"by=route", HubReply::Json(200, kRoutes)},
            {"from=x", HubReply::Json(200, kFigures)}});
    hub.Always("GET", kMetadataPath, [](const auto&) { return HubReply::Json(200, kMetadata); });
    TestShell shell;
    OnHub(shell, hub);

    // The report is the result that was asked for, so -q must not shorten it.
    auto run = shell.Run({"print", "-q"}, Printing(Report));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "Integration:      shop/orders\n"
        "Environment:      prod\n"
        "From:             2026-01-05 10:00 UTC\n"
        "To:               2026-01-05 11:00 UTC\n"
        "Messages:         1,200 (20.0 /min)\n"
        "Failed:           6 (0.5 %)\n"
        "Processing time:  1000 ms typical, 10.0 s slowest 5 %\n"
        "Memory:           256 MB (memory setting 512 MB)\n"
        "CPU:              0.5 cores\n"
        "\n"
        "COUNTER              COUNT   RATE/MIN   ROUTE\n"
        "invoices.processed   1,234   0.05       r-a\n"
        "\n"
        "ROUTES\n"
        "ROUTE   FROM      STATE     MESSAGES/MIN   FAILED     PROCESSING TIME               SLOWEST 5 %   "
        "IN FLIGHT   LAST MESSAGE\n"
        "r-a     timer:a   Started   0.5            2 (20 %)   4 ms                          -             "
        "-           -\n"
        "r-b     timer:b   -         -              2 (20 %)   -                             -             "
        "-           -\n"
        "r-z     -         -         -              0          -                             -             "
        "-           -\n"
        "r-c     -         -         -              -          12 ms (average since start)   -             "
        "-           -\n"
        "\n"
        "KAMELET ROUTES\n"
        "ROUTE   FROM   STATE   MESSAGES/MIN   FAILED   PROCESSING TIME   SLOWEST 5 %   IN FLIGHT   LAST "
        "MESSAGE\n"
        "k1      -      -       -              -        -                 40 ms         -           -\n"
        "\n"
        "METRIC     TYPE      UNIT       DESCRIPTION\n"
        "messages   counter   messages   Handled.\n");
    EXPECT_EQ(run.Error, "");
    // The table form reads the metadata before the routes, and json does it the other way round.
    // The place of by=route in the query differs as well, so the two lists of requests can't be
    // shared.
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{
                  kFirst, kCounterRead, "GET /api/v1/metrics/metadata?" + kQuery + "&from=x&" + kEnd,
                  "GET /api/v1/metrics/summary?" + kQuery + "&by=route&from=x&" + kEnd}));
}

TEST(IntegrationMetrics, PrintsOneObjectAsJson) {
    TestHub hub;
    Answer(hub, kSummaryPath,
           {{"by=counter", HubReply::Json(200, kCounters)},
            {"by=route", HubReply::Json(200, R"({"rows":[{"name":"r-a"}]})")},
            {"from=x", HubReply::Json(200, "{" + kWindowJson + R"(,"values":{"messages":3}})")}});
    hub.Always("GET", kMetadataPath, [](const auto&) { return HubReply::Json(200, "null"); });
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print", "-o", "json"}, Printing(Report));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The window and the values come from the first read, the other members from one read each. A
    // route that has only a name is printed with only a name: absent members are left out and not
    // written as null.
    EXPECT_EQ(run.Out,
              "{\n"
              "  \"from\": \"2026-01-05T10:00:00+00:00\",\n"
              "  \"to\": \"2026-01-05T11:00:00+00:00\",\n"
              "  \"values\": {\n"
              "    \"messages\": 3\n"
              "  },\n"
              "  \"counters\": [\n"
              "    {\n"
              "      \"name\": \"x\",\n"
              "      \"values\": {\n"
              "        \"own_counters\": 1234.4,\n"
              "        \"own_counter_rate_now\": 0.05\n"
              "      },\n"
              "      \"labels\": {\n"
              "        \"counter\": \"invoices.processed\",\n"
              "        \"route\": \"r-a\"\n"
              "      }\n"
              "    }\n"
              "  ],\n"
              "  \"routes\": [\n"
              "    {\n"
              "      \"name\": \"r-a\"\n"
              "    }\n"
              "  ],\n"
              "  \"metrics\": []\n"
              "}\n");
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{
                             kFirst, kCounterRead,
                             "GET /api/v1/metrics/summary?" + kQuery + "&from=x&" + kEnd + "&by=route",
                             "GET /api/v1/metrics/metadata?" + kQuery + "&from=x&" + kEnd}));
}

// The first three reads succeed and only the routes, read last here, are refused. Figures printed
// as they arrived would show up on standard output and fail the test.
TEST(IntegrationMetrics, FailsWithALaterReadAndPrintsNothingBeforeIt) {
    TestHub hub;
    Answer(hub, kSummaryPath,
           {{"by=counter", HubReply::Json(200, kCounters)},
            {"by=route", HubReply::Json(403, R"({"code":"forbidden","message":"Not yours."})")},
            {"from=x", HubReply::Json(200, kFigures)}});
    hub.Always("GET", kMetadataPath, [](const auto&) { return HubReply::Json(200, kMetadata); });
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing(Report));

    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    // The hub's own message, "Not yours.", is not shown. A 403 gets the client's fixed wording and
    // the command that lists the user's grants.
    EXPECT_EQ(run.Error,
              "error: You don't have permission to do this.\n"
              "       To see your grants, run:\n"
              "         duvran whoami\n");
}

}  // namespace
}  // namespace duvran::cli
