/*
 * Turns a metric chart into CSV or a terminal table. Both forms take their label headers from
 * `ChartRows::Splits` and their rows from `ChartRows::Points`, so columns and order agree; CSV
 * keeps agent ids and bare numbers, while the table shows known agent names and figures with the
 * chart's unit. `Print` reads the chart, picks the form and works out from the query pairs whether
 * it came from an expression and whether totals apply.
 */
#include "cli/telemetry/MetricCharts.h"

#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/MetricRows.h"
#include "cli/views/TelemetryReads.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"
#include "platform/time/DateTimeOffset.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

using contracts::MetricChart;
using contracts::MetricSeries;

// Whole seconds since 1970 as a moment, held to the years a date-time can name, so that a hub's
// wild number never wraps.
Moment MomentOf(std::int64_t unixSeconds) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    const std::int64_t lowest = kMinMoment.time_since_epoch().count() / kTicksPerSecond;
    const std::int64_t highest = kMaxMoment.time_since_epoch().count() / kTicksPerSecond;
    // The clamp must come before the multiplication: past about 922 billion seconds the product
    // would no longer fit in 64 bits.
    return Moment(Ticks(std::clamp(unixSeconds, lowest, highest) * kTicksPerSecond));
}

}  // namespace

std::vector<std::string> ChartRows::Splits(const MetricChart& chart, bool expression) {
    if (expression) return {"series"};
    std::vector<std::string> splits;
    // The loop stops after one series, whose labels become the headers in the order they have
    // there. With no series there are no label columns.
    for (const MetricSeries& first : contracts::Present(chart.series)) {
        if (first.labels) {
            for (const auto& [name, value] : *first.labels) splits.push_back(name);
        }
        break;
    }
    return splits;
}

std::vector<std::string> ChartRows::LabelsOf(const MetricSeries& series, bool expression,
                                             std::span<const std::string> splits) {
    if (!expression) {
        std::vector<std::string> cells;
        cells.reserve(splits.size());
        for (const std::string& split : splits) {
            // Cells are looked up by header name, not by position, so a series that lists its
            // labels in another order still fills the right columns.
            const std::string* value = contracts::TextAt(series.labels, split);
            cells.push_back(value != nullptr ? *value : std::string());
        }
        return cells;
    }
    std::vector<const std::pair<std::string, std::optional<std::string>>*> labels;
    if (series.labels) {
        for (const auto& label : *series.labels) labels.push_back(&label);
    }
    // Sorting by name makes the selector independent of the order the labels arrived in: b="2",
    // a="1" becomes {a="1", b="2"}. Only pointers are sorted, so the series stays as it was.
    std::stable_sort(labels.begin(), labels.end(), [](const auto* a, const auto* b) {
        return text::CompareOrdinal(a->first, b->first) < 0;
    });
    std::string selector = "{";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) selector += ", ";
        selector += labels[i]->first + "=\"" + labels[i]->second.value_or("") + "\"";
    }
    return {selector + "}"};
}

std::vector<ChartRows::Point> ChartRows::Points(const MetricChart& chart, bool expression) {
    struct Keyed {
        Point point;
        std::string key;
    };
    std::vector<Keyed> keyed;
    const std::vector<std::string> splits = Splits(chart, expression);
    if (chart.series) {
        for (const MetricSeries& series : contracts::Present(*chart.series)) {
            if (!series.times || !series.values) continue;
            const std::vector<std::string> labels = LabelsOf(series, expression, splits);
            // The NUL keeps cells apart in the key, so "a","bc" and "ab","c" differ, and as the
            // lowest character it makes the joined text sort cell by cell. Its length is given
            // because a bare literal would read as empty.
            const std::string key = Cells::Joined(labels, std::string_view("\0", 1));
            // Reads only as far as both lists reach: five times with four values give four points.
            const std::size_t count = std::min(series.times->size(), series.values->size());
            for (std::size_t i = 0; i < count; ++i)
                keyed.push_back({Point{labels, (*series.times)[i], (*series.values)[i]}, key});
        }
    }
    // Series are interleaved by time, and the key orders those that share a moment. Points equal
    // in both keep the chart's order, since the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.point.Time != b.point.Time) return a.point.Time < b.point.Time;
        return text::CompareOrdinal(a.key, b.key) < 0;
    });
    std::vector<Point> points;
    points.reserve(keyed.size());
    for (Keyed& each : keyed) points.push_back(std::move(each.point));
    return points;
}

std::string ChartRows::Quoted(std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled, so a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ChartRows::Number(double value) {
    std::string fixed = text::FormatFixed(value, 12);
    const std::size_t point = fixed.find('.');
    // Without a point the zeros belong to the whole number, and trimming them would turn 100 into
    // 1.
    if (point == std::string::npos) return fixed;
    const std::size_t last = fixed.find_last_not_of('0');
    // Drops the trailing zeros, and the point too when nothing follows it: 2.500000000000 becomes
    // 2.5 and 3.000000000000 becomes 3.
    fixed.erase(last == point ? point : last + 1);
    return fixed;
}

std::string ChartRows::Time(std::int64_t unixSeconds) {
    return FormatIsoMoment(MomentOf(unixSeconds));
}

std::string ChartRows::Csv(const MetricChart& chart, bool expression) {
    std::vector<std::string> header{"time"};
    for (std::string& split : Splits(chart, expression)) header.push_back(std::move(split));
    header.emplace_back("value");
    std::string csv = Cells::Joined(header, ",") + "\n";
    for (const Point& point : Points(chart, expression)) {
        csv += Time(point.Time);
        // Quoting comes last, so that it judges the text that is really written, after `Visible`
        // has had its turn.
        for (const std::string& label : point.Labels) csv += "," + Quoted(TerminalText::Visible(label));
        csv += "," + Number(point.Value) + "\n";
    }
    return csv;
}

int MetricCharts::Print(Session& session, const TelemetryFilter::Pairs& query, std::string_view what,
                        bool csv) {
    // With -o csv the run's format is the table's, so the chart comes here as CSV.
    return session.Read(
        TelemetryFilter::Route("api/v1/metrics", query),
        [&](std::string_view body) {
            const auto chart = DuvranClient::Read<MetricChart>(body);
            // Comes before the choice of form, so an empty chart gives the note with -o csv as
            // well, not a lone header line.
            if (!chart.series || chart.series->empty()) return TelemetryReads::Nothing(session, what);
            // Without a value, a pair of that name is enough, whatever it holds.
            const auto has = [&query](std::string_view name, std::optional<std::string_view> value) {
                return std::ranges::any_of(query, [&](const auto& pair) {
                    return pair.first == name && (!value || pair.second == *value);
                });
            };
            const bool expression = has("q", std::nullopt);
            if (csv) {
                session.Shell.Out.Write(ChartRows::Csv(chart, expression));
                return ExitCodes::kSuccess;
            }
            // The agents are read only for a table split by agent; the CSV has returned by now and
            // other splits have no ids to replace.
            std::optional<LogReads::AgentNameMap> names;
            if (has("by", "agent")) names = LogReads::AgentNames(session);
            // Increases can be added up over the window whatever their unit; other aggregations
            // get totals only when the chart's unit is one of `CountUnits`.
            const bool totals = has("agg", "increase") ||
                                (chart.unit && std::ranges::find(CountUnits, std::string_view(*chart.unit)) !=
                                                   CountUnits.end());
            session.Shell.Out.Write(Table(chart, expression, totals, names ? &*names : nullptr));
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<MetricChart>);
}

std::string MetricCharts::Table(const MetricChart& chart, bool expression, bool totals,
                                const LogReads::AgentNameMap* names) {
    const std::vector<std::string> splits = ChartRows::Splits(chart, expression);
    std::vector<std::string> headers{"time"};
    headers.insert(headers.end(), splits.begin(), splits.end());
    headers.emplace_back("value");
    cli::Table table(std::move(headers));
    const std::string unit = chart.unit.value_or("");
    // With a step below a minute, neighbouring points can fall in the same minute, so their times
    // go through `Cells::Second`.
    const bool minutes = chart.step >= std::chrono::minutes(1);
    // Agent ids read as names where the names are known.
    const auto named = [&splits, names](std::vector<std::string> labels) {
        if (!names) return labels;
        for (std::size_t i = 0; i < labels.size() && i < splits.size(); ++i) {
            // The header decides which cells are ids, so equal text under another label is left
            // alone. An expression's only label header is "series", so its selectors are never
            // replaced; an id without a known name stays as it is.
            if (splits[i] != "agent") continue;
            if (const auto found = names->find(labels[i]); found != names->end()) labels[i] = found->second;
        }
        return labels;
    };
    for (const ChartRows::Point& point : ChartRows::Points(chart, expression)) {
        const Moment at = MomentOf(point.Time);
        std::vector<std::string> cells{minutes ? Cells::Time(at) : Cells::Second(at)};
        for (std::string& label : named(point.Labels)) cells.push_back(std::move(label));
        cells.push_back(Figures::Of(point.Value, unit));
        table.Add(std::move(cells));
    }
    // Totals follow all the points, one row per series with "total" in the time column. Their
    // labels go through the same two steps as the points' labels, so a total can be matched to its
    // rows.
    if (totals && chart.series) {
        const std::int64_t start = MetricRows::UnixSeconds(chart.from.utc);
        for (const MetricSeries& series : contracts::Present(*chart.series)) {
            std::vector<std::string> cells{"total"};
            for (std::string& label : named(ChartRows::LabelsOf(series, expression, splits)))
                cells.push_back(std::move(label));
            cells.push_back(Figures::Of(MetricRows::SumAfter(series, start), unit));
            table.Add(std::move(cells));
        }
    }
    return table.Compose(false, false);
}

}  // namespace duvran::cli
