/*
 * Feeds canned metric replies to a test hub, runs MetricCharts::Print in a test shell and compares
 * the printed text exactly. A reply holds a unit, a window, a step and series of parallel times
 * and values; the unit and the query's agg decide how values look and whether totals follow the
 * points. The hub must have its replies and be joined to the shell by OnHub before the shell runs.
 * Where a split gives agent ids, a second read for their names follows the chart's, so the
 * requests are compared in order there.
 */
#include <gtest/gtest.h>

#include "cli/telemetry/MetricCharts.h"
#include "cli/views/MetricsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr const char* kChartPath = "/api/v1/metrics";

// T1 and T2 are 30 s and 60 s after the window's start; the point at the start itself counts in no
// total.
std::string ChartOf(std::string_view unit, std::string_view step, std::string_view series) {
    // The pieces are joined without escaping, so unit and step must be plain text and series a
    // complete JSON array. The window is fixed at 10:00 to 11:00 UTC, and the times in a series
    // are Unix seconds that have to fit it by hand: 1767607200 is 10:00:00, the window's start.
    return R"({"name":"m","unit":")" + std::string(unit) +
           R"(","from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","step":")" + std::string(step) +
           R"(","series":)" + std::string(series) + "}";
}

// Series b comes before a on purpose, so the reply's order and the sorted order give different
// output. Each value stands at the index of its time: b has 9 at 10:00:00, 1 at 10:00:30 and 2 at
// 10:01:00, while a has only 4 at 10:00:30.
const std::string kSeries =
    R"([{"labels":{"route":"b"},"times":[1767607200,1767607230,1767607260],"values":[9,1,2]},)"
    R"({"labels":{"route":"a"},"times":[1767607230],"values":[4]}])";

// Points of all series are merged by time and, at the same time, by label, so a precedes b at
// 10:00:30. Totals keep the reply's order instead, b before a. The total of b is 1 + 2 = 3, as its
// 9 lies at the window's start.
TEST(MetricCharts, PrintsPointsInTimeOrderThenTotalsForCounts) {
    struct Case {
        const char* name;
        std::string chart;
        TelemetryFilter::Pairs query;
        std::string out;
    };
    // With a step of 1m the seconds are cut from the text but not from the sorting: b's 9 from
    // 10:00:00 still precedes a's 4 from 10:00:30, though both rows read 10:00. Messages get
    // totals without an agg. Durations get them for increase but not for p95, since percentiles
    // can't be added up.
    const Case cases[] = {
        {"messages by the second",
         ChartOf("messages", "30s", kSeries),
         {{"name", "messages"}},
         "TIME                      ROUTE   VALUE\n"
         "2026-01-05 10:00:00 UTC   b       9\n"
         "2026-01-05 10:00:30 UTC   a       4\n"
         "2026-01-05 10:00:30 UTC   b       1\n"
         "2026-01-05 10:01:00 UTC   b       2\n"
         "total                     b       3\n"
         "total                     a       4\n"},
        {"messages by the minute",
         ChartOf("messages", "1m", kSeries),
         {{"name", "messages"}},
         "TIME                   ROUTE   VALUE\n"
         "2026-01-05 10:00 UTC   b       9\n"
         "2026-01-05 10:00 UTC   a       4\n"
         "2026-01-05 10:00 UTC   b       1\n"
         "2026-01-05 10:01 UTC   b       2\n"
         "total                  b       3\n"
         "total                  a       4\n"},
        {"ms without increase",
         ChartOf("ms", "30s", kSeries),
         {{"name", "m"}, {"agg", "p95"}},
         "TIME                      ROUTE   VALUE\n"
         "2026-01-05 10:00:00 UTC   b       9 ms\n"
         "2026-01-05 10:00:30 UTC   a       4 ms\n"
         "2026-01-05 10:00:30 UTC   b       1 ms\n"
         "2026-01-05 10:01:00 UTC   b       2 ms\n"},
        {"ms with increase",
         ChartOf("ms", "30s", kSeries),
         {{"name", "m"}, {"agg", "increase"}},
         "TIME                      ROUTE   VALUE\n"
         "2026-01-05 10:00:00 UTC   b       9 ms\n"
         "2026-01-05 10:00:30 UTC   a       4 ms\n"
         "2026-01-05 10:00:30 UTC   b       1 ms\n"
         "2026-01-05 10:01:00 UTC   b       2 ms\n"
         "total                     b       3 ms\n"
         "total                     a       4 ms\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kChartPath, HubReply::Json(200, c.chart));
        TestShell shell;
        OnHub(shell, hub);

        // Both flags are given, yet the expected texts keep the header and the full rows, so the
        // chart prints the same with them as without.
        auto run = shell.Run({"print", "--no-headers", "-q"}, Printing([&c](Session& session) {
                                 return MetricCharts::Print(session, c.query, "the metric", false);
                             }));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
    }
}

// The hub knows only ag-1, so that row shows the name edge-1 while ag-2 keeps its id. Bytes are
// scaled by 1024 twice, 1048576 giving 1 MB, and this query yields no total rows.
TEST(MetricCharts, NamesAgentsAfterTheChartRead) {
    TestHub hub;
    hub.On("GET", kChartPath,
           HubReply::Json(
               200, ChartOf("bytes", "5m",
                            R"([{"labels":{"agent":"ag-1"},"times":[1767607500],"values":[1048576]},)"
                            R"({"labels":{"agent":"ag-2"},"times":[1767607500],"values":[2097152]}])")));
    hub.On("GET", "/api/v1/agents",
           HubReply::Json(200, R"({"items":[{"id":"ag-1","spec":{"name":"edge-1"}}]})"));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run(
        {"print"}, Printing([](Session& session) {
            return MetricCharts::Print(session, {{"name", "memory"}, {"by", "agent"}}, "memory", false);
        }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "TIME                   AGENT    VALUE\n"
              "2026-01-05 10:05 UTC   edge-1   1 MB\n"
              "2026-01-05 10:05 UTC   ag-2     2 MB\n");
    // The order matters as well as the content: the chart is read first, then the agents. The
    // hub's reply was set for the bare path, so this comparison is what checks the query string.
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/metrics?name=memory&by=agent", "GET /api/v1/agents"}));
}

// The chart printed from the hub's reply, as a table or as CSV.
void ExpectPrinted(const std::string& chart, const TelemetryFilter::Pairs& query, bool csv,
                   const std::string& out) {
    // A fresh hub and shell for each call keep one case's requests and output out of the next.
    TestHub hub;
    hub.On("GET", kChartPath, HubReply::Json(200, chart));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([&](Session& session) {
                             return MetricCharts::Print(session, query, "the chart", csv);
                         }));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, out);
}

// One reply is printed in two ways. A query by name gives each label its own column in the reply's
// order, route before agent. A query by expression folds the labels into one SERIES cell, sorted
// by label name, so agent comes first.
TEST(MetricCharts, PrintsCsvAndTheExpressionSelector) {
    const std::string chart = ChartOf(
        "ratio", "1m",
        R"([{"labels":{"route":"a,b","agent":"a1"},"times":[1767607500],"values":[0.30000000000000004]}])");
    const TelemetryFilter::Pairs named{{"name", "m"}};
    const TelemetryFilter::Pairs expression{{"q", "sum(x)"}};
    struct Case {
        const char* name;
        const TelemetryFilter::Pairs* query;
        bool csv;
        std::string out;
    };
    // The comma in the route forces quotes around that CSV field. The value 0.30000000000000004 is
    // shortened to 0.3 in CSV, which keeps the raw ratio, and becomes 30 % in the table.
    const Case cases[] = {
        {"csv", &named, true, "time,route,agent,value\n2026-01-05T10:05:00Z,\"a,b\",a1,0.3\n"},
        {"expression", &expression, false,
         "TIME                   SERIES                      VALUE\n"
         "2026-01-05 10:05 UTC   {agent=\"a1\", route=\"a,b\"}   30 %\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPrinted(chart, *c.query, c.csv, c.out);
    }
}

// Series whose label sets differ in members or order: each cell stands under its own label's header
// (those of the first series), empty where the series lacks that label, and every CSV row is as wide
// as the header.
TEST(MetricCharts, CellsOfSeriesWithOtherLabelSetsStandUnderTheirOwnHeaders) {
    // The first series sets the columns route, agent and version. The second lists version before
    // route, so filling cells by position would put 2.0.0 under ROUTE. The third has a zone, which
    // gets no column, and lacks route and version.
    const std::string chart = ChartOf(
        "messages", "1m",
        R"([{"labels":{"route":"a","agent":"x","version":"1.0.0"},"times":[1767607500],"values":[1]},)"
        R"({"labels":{"version":"2.0.0","route":"b"},"times":[1767607500],"values":[2]},)"
        R"({"labels":{"zone":"eu","agent":"y"},"times":[1767607500],"values":[3]}])");
    struct Case {
        const char* name;
        bool csv;
        std::string out;
    };
    // The third series has no route, and the missing label sorts before a and b, so its point
    // comes first; its total still comes last, in the reply's order. A missing label is a dash in
    // the table and an empty field in CSV. CSV has no total rows, even for messages.
    const Case cases[] = {
        {"table", false,
         "TIME                   ROUTE   AGENT   VERSION   VALUE\n"
         "2026-01-05 10:05 UTC   -       y       -         3\n"
         "2026-01-05 10:05 UTC   a       x       1.0.0     1\n"
         "2026-01-05 10:05 UTC   b       -       2.0.0     2\n"
         "total                  a       x       1.0.0     1\n"
         "total                  b       -       2.0.0     2\n"
         "total                  -       y       -         3\n"},
        {"csv", true,
         "time,route,agent,version,value\n"
         "2026-01-05T10:05:00Z,,y,,3\n"
         "2026-01-05T10:05:00Z,a,x,1.0.0,1\n"
         "2026-01-05T10:05:00Z,b,,2.0.0,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPrinted(chart, {{"name", "messages"}}, c.csv, c.out);
    }
}

// An empty list of series is no failure: the exit code is 0 and the notice goes to the error
// stream. CSV is asked for here, and not even its header is printed, so a script reading the
// output gets nothing to parse.
TEST(MetricCharts, SaysSoWhenNoSeriesCame) {
    TestHub hub;
    hub.On("GET", kChartPath, HubReply::Json(200, ChartOf("ms", "1m", "[]")));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"print"}, Printing([](Session& session) {
                             return MetricCharts::Print(session, {{"q", "x"}}, "the expression", true);
                         }));

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "No metrics for the expression in this window.\n");
}

}  // namespace
}  // namespace duvran::cli
