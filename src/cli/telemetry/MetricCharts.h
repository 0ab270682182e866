// One metric drawn over a window: a table of its points (with a total per series for counts) or
// CSV. `ChartRows` holds the rules of points, label columns and CSV fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/views/LogReads.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"

namespace duvran::cli {

class Session;

struct ChartRows {
    struct Point {
        std::vector<std::string> Labels;
        std::int64_t Time = 0;  // Unix seconds
        double Value = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    // `expression`: the chart was drawn from a MetricsQL expression (its query holds "q").
    static std::string Csv(const contracts::MetricChart& chart, bool expression);
    // Every point of every series, by time, then by label cells.
    static std::vector<Point> Points(const contracts::MetricChart& chart, bool expression);
    // The label column headers.
    static std::vector<std::string> Splits(const contracts::MetricChart& chart, bool expression);
    // One series' label cells, one under each of the headers `splits` (empty where the series lacks
    // that label), so series with other label sets or orders still line up under the headers.
    static std::vector<std::string> LabelsOf(const contracts::MetricSeries& series, bool expression,
                                             std::span<const std::string> splits);
    // One CSV field, quoted only when it must be.
    static std::string Quoted(std::string_view text);
    // A CSV value: at most twelve decimals, never an exponent, never "-0".
    static std::string Number(double value);
    // A CSV time, "yyyy-MM-ddTHH:mm:ssZ" in UTC.
    static std::string Time(std::int64_t unixSeconds);
};

struct MetricCharts {
    // A chart in one of these units adds a total per series.
    static constexpr std::array<std::string_view, 4> CountUnits{"messages", "calls", "restarts", "count"};

    // `what` names the metric for the note that nothing was measured.
    static int Print(Session& session, const TelemetryFilter::Pairs& query, std::string_view what, bool csv);
    // `names` maps agent ids to names; may be absent.
    static std::string Table(const contracts::MetricChart& chart, bool expression, bool totals,
                             const LogReads::AgentNameMap* names);
};

}  // namespace duvran::cli
