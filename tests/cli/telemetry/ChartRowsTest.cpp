/*
 * Checks how a chart of labelled series becomes CSV: points sorted by time and then by labels, one
 * column per label or one for the whole series, plain decimal numbers, and quotes only where
 * needed. Chart wraps a series array in a fixed record, and the tests hand the result straight to
 * the row functions, without a hub or a shell.
 */
#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/telemetry/MetricCharts.h"

namespace duvran::cli {
namespace {

using contracts::MetricChart;

MetricChart Chart(std::string_view series) {
    return DuvranClient::Read<MetricChart>(
        R"({"name":"m","unit":"messages","from":"2026-01-05T10:00:00Z","to":"2026-01-05T11:00:00Z","step":"30s",)"
        R"("series":)" +
        std::string(series) + "}");
}

TEST(ChartRows, WritesCsvWithQuotedLabelsAndTwelveDecimals) {
    const MetricChart chart = Chart(
        R"([{"labels":{"route":"a,b","agent":"a1"},"times":[1767607500],"values":[0.30000000000000004]}])");
    EXPECT_EQ(ChartRows::Csv(chart, false), "time,route,agent,value\n2026-01-05T10:05:00Z,\"a,b\",a1,0.3\n");
    // In one column the labels are sorted by name, so agent precedes route although the chart has
    // them the other way round. The quotes around their values are doubled by the CSV quoting.
    EXPECT_EQ(ChartRows::Csv(chart, true),
              "time,series,value\n2026-01-05T10:05:00Z,\"{agent=\"\"a1\"\", route=\"\"a,b\"\"}\",0.3\n");
}

TEST(ChartRows, WritesLabelsTerminalSafeBeforeQuoting) {
    const MetricChart chart =
        Chart(R"([{"labels":{"route":"a\u001b[2Jb"},"times":[1767607500],"values":[1]}])");
    // The escape byte becomes the four characters \x1b. None of them needs quoting, so the field
    // stays bare.
    EXPECT_EQ(ChartRows::Csv(chart, false), "time,route,value\n2026-01-05T10:05:00Z,a\\x1b[2Jb,1\n");
}

TEST(ChartRows, WritesCsvNumbersWithoutExponentOrNegativeZero) {
    // Values are rounded to twelve decimals: 5e-13 goes up to the last place, while -1e-13 becomes
    // zero and must lose its sign.
    const std::pair<double, const char*> cases[] = {
        {0.1 + 0.2, "0.3"},     {-0.0, "0"},
        {-1e-13, "0"},          {1e20, "100000000000000000000"},
        {2.5e-7, "0.00000025"}, {0.0000000000005, "0.000000000001"},
        {-12.5, "-12.5"},       {42, "42"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ChartRows::Number(value), text);
    }
}

TEST(ChartRows, QuotesOnlyFieldsThatNeedIt) {
    EXPECT_EQ(ChartRows::Quoted("plain"), "plain");
    EXPECT_EQ(ChartRows::Quoted("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(ChartRows::Quoted("a\rb"), "\"a\rb\"");
    EXPECT_EQ(ChartRows::Quoted(""), "");
}

TEST(ChartRows, OrdersPointsByTimeThenByLabelsWithAPrefixFirst) {
    // The second series has three times but two values, so the point at 40 is dropped and five
    // remain. The third has no agent: its label reads as "" and sorts before "x".
    const MetricChart chart = Chart(R"([
        {"labels":{"route":"b","agent":"x"},"times":[20,10],"values":[1,2]},
        {"labels":{"route":"a","agent":"x"},"times":[10,30,40],"values":[4,5]},
        {"labels":{"route":"b"},"times":[10],"values":[6]}])");
    const auto points = ChartRows::Points(chart, false);
    ASSERT_EQ(points.size(), 5u);
    const std::vector<std::vector<std::string>> labels{
        {"a", "x"}, {"b", ""}, {"b", "x"}, {"b", "x"}, {"a", "x"}};
    const std::int64_t times[] = {10, 10, 10, 20, 30};
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].Labels, labels[i]);
        EXPECT_EQ(points[i].Time, times[i]);
    }
    EXPECT_EQ(ChartRows::Splits(chart, false), (std::vector<std::string>{"route", "agent"}));
    EXPECT_EQ(ChartRows::Splits(chart, true), (std::vector<std::string>{"series"}));
}

}  // namespace
}  // namespace duvran::cli
