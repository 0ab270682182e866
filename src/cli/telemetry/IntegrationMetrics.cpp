/*
 * Builds the metrics report of one integration in one environment, as tables or as a single
 * record. Print reads the main figures first and passes them to IntegrationMetricRecords for any
 * format but the table; both paths then fetch the metric metadata and a summary split by route.
 * For the table, RouteRows turns the summary rows into sorted, formatted rows in two groups that
 * share one set of columns. Each path finishes its requests and checks the replies before it
 * writes the report, so a failed request doesn't leave half of one on the screen.
 */
#include "cli/telemetry/IntegrationMetrics.h"

#include <algorithm>

#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/IntegrationFigures.h"
#include "cli/views/MetricRows.h"
#include "cli/views/TelemetryReads.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::MetricMetadata;
using contracts::MetricSummary;
using contracts::MetricSummaryRow;
using Values = MetricRows::Values;

constexpr std::string_view kMetadata = "api/v1/metrics/metadata";

// The fixed route columns, in report order.
const std::vector<RouteRows::RouteColumn>& AllColumns() {
    // Each entry pairs a header with the member that fills its cell, so headers and cells come
    // from one list. The last value marks a column that Build leaves out when no route has a value
    // for it.
    static const std::vector<RouteRows::RouteColumn> columns{
        {"route", &RouteRow::Name, false},
        {"from", &RouteRow::From, false},
        {"state", &RouteRow::State, false},
        {"messages/min", &RouteRow::PerMinute, false},
        {"failed", &RouteRow::Failed, false},
        {"handled", &RouteRow::Handled, true},
        {"processing time", &RouteRow::Processing, false},
        {"slowest 5 %", &RouteRow::Slowest, true},
        {"in flight", &RouteRow::InFlight, false},
        {"last message", &RouteRow::LastMessage, false},
    };
    return columns;
}

std::optional<std::string> LabelOf(const MetricSummaryRow& row, std::string_view key) {
    const std::string* label = contracts::TextAt(MetricRows::LabelsOf(row), key);
    return label ? std::optional<std::string>(*label) : std::nullopt;
}

// The first list is taken by value, so the caller's query stays unchanged and can be extended
// again for another request.
TelemetryFilter::Pairs Joined(TelemetryFilter::Pairs pairs, const TelemetryFilter::Pairs& more) {
    pairs.insert(pairs.end(), more.begin(), more.end());
    return pairs;
}

// The "rows" array of a summary reply, which must read as the summary the table reads (else
// json::JsonError, the unreadable reply); an empty array when it has none.
json::Value RowsOf(std::string_view body) {
    json::Value reply = JsonRows::Document(body);
    contracts::DuvranJson::Read<MetricSummary>(reply, contracts::DuvranJson::Lenient);
    if (json::Value* rows = reply.AsObject().Find("rows"); rows && rows->IsArray()) return std::move(*rows);
    return json::Value(json::Value::Array{});
}

// The metadata reply, which must be a JSON array (else json::JsonError, the unreadable reply), never
// an empty part for one that does not read; the hub's null is the empty list, in every format.
json::Value MetadataOf(std::string_view body) {
    json::Value metrics = json::Parse(body);
    // Null must be tested before the array check, which would otherwise reject it as an unreadable
    // reply.
    if (metrics.IsNull()) return json::Value(json::Value::Array{});
    if (!metrics.IsArray()) throw json::JsonError("The metric metadata must be a JSON array.");
    return metrics;
}

void WriteTable(Session& session, const cli::Table& table) {
    MetricRows::Write(session, table, false);
}

}  // namespace

// The order matters: the figures decide whether there is anything to show, and the two further
// requests follow only for a table with content. Printing starts after the last reply has been
// read.
int IntegrationMetrics::Print(Session& session, const Target& target, std::string_view environment,
                              const TelemetryFilter::Pairs& window) {
    const FiguresReply read = IntegrationFigures::Read(session, target, environment, window);
    // Exactly one side of the reply is relied on: without figures, a failure must be present,
    // since it is dereferenced untested.
    if (!read.Figures) return session.Fail(*read.Failure);
    const IntegrationFigures& figures = *read.Figures;
    // The further requests use the window that EndedAt derives from the summary just read, not the
    // one passed in, and the record path receives the same one.
    const TelemetryFilter::Pairs ended = TelemetryReads::EndedAt(window, figures.Summary);
    // This branch comes before the test for empty figures, so JSON and YAML callers get a record
    // even when the table would only say that there is nothing.
    if (session.Invocation.Format != OutputFormat::Table)
        return IntegrationMetricRecords::Write(session, target, environment, ended, figures);
    if (figures.Empty()) {
        return TelemetryReads::Nothing(session, "integration '" + target.Qualified() + "' in environment '" +
                                                    std::string(environment) + "'");
    }
    TelemetryFilter::Pairs query = TelemetryFilter::Of(target);
    query.emplace_back("environment", std::string(environment));

    const ApiResponse described =
        session.HubClient.Get(TelemetryFilter::Route(kMetadata, Joined(query, ended)), session.Shell.Stop());
    if (!described.Ok()) return session.Fail(described);
    json::Value metadata = MetadataOf(described.Body);
    std::vector<MetricMetadata> metrics;
    // The elements are moved out one by one, so the metadata value is spent after this loop and
    // only the typed list may be used.
    for (json::Value& each : metadata.AsArray())
        metrics.push_back(
            contracts::DuvranJson::Read<MetricMetadata>(std::move(each), contracts::DuvranJson::Lenient));

    TelemetryFilter::Pairs byRoute = query;
    byRoute.emplace_back("by", "route");
    const ApiResponse routes = session.HubClient.Get(
        TelemetryFilter::Route(MetricRows::kSummary, Joined(byRoute, ended)), session.Shell.Stop());
    if (!routes.Ok()) return session.Fail(routes);
    // ForTable may give a replacement body; when it gives none, the reply is read as it came.
    const auto shown = Records::ForTable(routes.Body);
    const RouteRows rows = RouteRows::Build(DuvranClient::Read<MetricSummary>(shown ? *shown : routes.Body));

    Lines(figures, target, environment).Write(session.Shell.Out);
    // The blank line belongs to the section, so it is written only along with a table and an
    // integration without counters leaves no gap.
    if (!figures.Counters.empty()) {
        session.Shell.Out.WriteLine("");
        cli::Table counters({"counter", "count", "rate/min", "route"});
        for (const CounterFigure& counter : figures.Counters) {
            // A counter without a rate gets an empty cell rather than a zero, which would read as
            // a measured value.
            counters.Add({counter.Name, Figures::Count(counter.Count),
                          counter.PerMinute ? Figures::Rate(*counter.PerMinute) : std::string(),
                          counter.Route.value_or("")});
        }
        WriteTable(session, counters);
    }
    // Both tables are made by the same RouteRows, which gives them the same columns even if one
    // group alone fills an optional one.
    WriteRoutes(session, "ROUTES", rows, rows.Rows);
    WriteRoutes(session, "KAMELET ROUTES", rows, rows.Kamelets);
    if (!metrics.empty()) {
        session.Shell.Out.WriteLine("");
        // Inside this block the table's name hides the reply of the same name above; the reply was
        // already read into the typed list.
        cli::Table described({"metric", "type", "unit", "description"});
        for (const MetricMetadata& metric : metrics) {
            described.Add({metric.name.value_or(""), metric.type.value_or(""), metric.unit.value_or(""),
                           metric.description.value_or("")});
        }
        WriteTable(session, described);
    }
    return ExitCodes::kSuccess;
}

// Most figures are passed on as optionals, while the messages, failed, memory and "kept from"
// lines are added only if their value exists.
Detail IntegrationMetrics::Lines(const IntegrationFigures& figures, const Target& target,
                                 std::string_view environment) {
    const MetricSummary& summary = figures.Summary;
    const Values& values = MetricRows::ValuesOf(summary);
    Detail detail;
    detail.Add("integration", target.Qualified())
        .Add("environment", environment)
        .Add("from", Cells::Stated(summary.from))
        .Add("to", Cells::Stated(summary.to));
    if (summary.keptFrom) detail.Add("kept from", std::optional<Moment>(summary.keptFrom->utc));
    // The failed line is nested here because it is told as a share of the messages and has no base
    // without them. The rate is an addition in brackets and its absence doesn't remove the count.
    if (const double* messages = values.Find("messages")) {
        std::string text = Figures::Count(*messages);
        if (const double* perMinute = values.Find("messages_per_minute"))
            text += " (" + Figures::Rate(*perMinute) + " /min)";
        detail.Add("messages", text).Add("failed", MetricRows::ShareOf(values, "failed", "messages"));
    }
    detail.Add("processing time", ProcessingTime(values));
    // The limit is shown only beside a measured use; a limit alone adds no line.
    if (const double* memory = values.Find("memory")) {
        std::string text = Figures::Memory(*memory);
        if (const double* limit = values.Find("memory_limit"))
            text += " (memory setting " + Figures::Memory(*limit) + ")";
        detail.Add("memory", text);
    }
    detail.Add("restarts", Figures::Written(values, "restarts", Figures::Count))
        .Add("last message", Figures::Written(values, "last_message", Figures::Time))
        .Add("last failure", Figures::Written(values, "last_failure", Figures::Time))
        .Add("in flight", Figures::Written(values, "inflight", Figures::Count))
        .Add("handled failures", Figures::Written(values, "handled_failures", Figures::Count))
        .Add("CPU",
             Figures::Written(values, "cpu", [](double cores) { return Figures::Rate(cores) + " cores"; }))
        .Add("threads", Figures::Written(values, "threads", Figures::Count))
        .Add("open files", Figures::Written(values, "open_files", Figures::Count));
    return detail;
}

// The typical time is preferred, and the slowest 5 % is only ever an addition to it. If the
// slowest is known but the typical is not, the result falls back to the average since start, or to
// no value.
std::optional<std::string> IntegrationMetrics::ProcessingTime(const Values& values) {
    if (const double* typical = values.Find("processing_time_typical")) {
        std::string text = Figures::Duration(*typical) + " typical";
        if (const double* slowest = values.Find("processing_time_slowest"))
            text += ", " + Figures::Duration(*slowest) + " slowest 5 %";
        return text;
    }
    return Figures::Written(values, "processing_time_since_start",
                            [](double ms) { return Figures::Duration(ms) + " average since start"; });
}

void IntegrationMetrics::WriteRoutes(Session& session, std::string_view heading, const RouteRows& rows,
                                     std::span<const RouteRow> list) {
    // An empty group prints nothing at all, neither its heading nor the blank line before it.
    if (list.empty()) return;
    session.Shell.Out.WriteLine("");
    session.Shell.Out.WriteLine(heading);
    WriteTable(session, rows.Table(list));
}

// Fills two kinds of fields from one summary row: text for the cells and plain numbers for
// sorting. Formatted text such as a count with a share can't be ordered reliably, so Build
// compares FailedCount and Messages instead.
RouteRow RouteRows::RowOf(const MetricSummaryRow& row) {
    const Values& values = MetricRows::ValuesOf(row);
    RouteRow route;
    route.Name = row.name;
    route.From = LabelOf(row, "from");
    route.State = LabelOf(row, "state");
    // Only the exact label "true" marks a Kamelet; a missing label or any other text leaves the
    // route in the ordinary group.
    route.Kamelet = LabelOf(row, "kamelet") == "true";
    route.PerMinute = Figures::Written(values, "route_messages_per_minute", Figures::Rate);
    if (const double* failed = values.Find("route_failed")) {
        const double messages = MetricRows::ValueOr(values, "route_messages");
        // A share needs a positive number of messages to divide by and says nothing for zero
        // failures. So 3 failures with 0 messages, or 0 failures with 50, are written as the bare
        // count.
        route.Failed = *failed > 0 && messages > 0 ? Figures::CountWithShare(*failed, messages)
                                                   : Figures::Count(*failed);
    }
    route.Handled = Figures::Written(values, "route_handled_failures", Figures::Count);
    route.Processing = ProcessingOf(values);
    route.Slowest = Figures::Written(values, "route_processing_time_slowest", Figures::Duration);
    route.InFlight = Figures::Written(values, "route_inflight", Figures::Count);
    route.LastMessage = Figures::Written(values, "route_last_message", Figures::Time);
    const double* failed = values.Find("route_failed");
    const double* messages = values.Find("route_messages");
    // A missing figure becomes -1, below any real count, so a route that reports 0 failures sorts
    // before one that reports none at all. These lookups are repeated because the earlier pointer
    // lives only inside its if.
    route.FailedCount = failed ? *failed : -1;
    route.Messages = messages ? *messages : -1;
    return route;
}

// The average since start stands in only when there is no typical time, and its cell says so,
// because the two don't measure the same thing.
std::optional<std::string> RouteRows::ProcessingOf(const Values& values) {
    if (auto typical = Figures::Written(values, "route_processing_time_typical", Figures::Duration))
        return typical;
    return Figures::Written(values, "route_processing_time_since_start",
                            [](double ms) { return Figures::Duration(ms) + " (average since start)"; });
}

// Sorting comes before splitting, so both groups inherit the order from a single sort. The columns
// are chosen last, once it is known which cells are filled in either group.
RouteRows RouteRows::Build(const MetricSummary& summary) {
    std::vector<RouteRow> all;
    if (summary.rows) {
        all.reserve(summary.rows->size());
        for (const MetricSummaryRow& row : contracts::Present(*summary.rows)) all.push_back(RowOf(row));
    }
    // The most failures come first, then the most messages, then the name. Routes with 5 failures
    // of 100, 2 of 900 and 2 of 40 keep that order. Rows equal in all three stay as the hub sent
    // them.
    std::stable_sort(all.begin(), all.end(), [](const RouteRow& a, const RouteRow& b) {
        if (a.FailedCount != b.FailedCount) return a.FailedCount > b.FailedCount;
        if (a.Messages != b.Messages) return a.Messages > b.Messages;
        return text::CompareOrdinal(a.Name.value_or(""), b.Name.value_or("")) < 0;
    });
    RouteRows rows;
    for (RouteRow& route : all) (route.Kamelet ? rows.Kamelets : rows.Rows).push_back(std::move(route));
    for (const RouteColumn& column : AllColumns()) {
        const auto filled = [&column](const RouteRow& route) { return (route.*column.Cell).has_value(); };
        // An optional column stays if one route in either group has a value. If only a Kamelet
        // route has handled failures, the ordinary table shows the column too, with empty cells.
        if (!column.Optional || std::ranges::any_of(rows.Rows, filled) ||
            std::ranges::any_of(rows.Kamelets, filled))
            rows.columns_.push_back(column);
    }
    return rows;
}

std::vector<std::string> RouteRows::Headers() const {
    std::vector<std::string> headers;
    headers.reserve(columns_.size());
    for (const RouteColumn& column : columns_) headers.push_back(column.Header);
    return headers;
}

// Walks the same columns as Headers, so each row has as many cells as there are headers; an absent
// value becomes an empty cell to keep the later ones in place.
std::vector<std::string> RouteRows::Cells(const RouteRow& row) const {
    std::vector<std::string> cells;
    cells.reserve(columns_.size());
    for (const RouteColumn& column : columns_) cells.push_back((row.*column.Cell).value_or(""));
    return cells;
}

cli::Table RouteRows::Table(std::span<const RouteRow> list) const {
    // The namespace is spelled out because a plain Table here names this method. For the same
    // reason Cells below is the member that formats a row, not the helper used elsewhere in these
    // sources.
    cli::Table table(Headers());
    for (const RouteRow& row : list) table.Add(Cells(row));
    return table;
}

// Builds one object from four sources: the summary already read, the counters body kept with it,
// and the two replies fetched here. It is written in one call at the end, so a part that fails to
// read throws before any output.
int IntegrationMetricRecords::Write(Session& session, const Target& target, std::string_view environment,
                                    const TelemetryFilter::Pairs& window, const IntegrationFigures& figures) {
    TelemetryFilter::Pairs query = TelemetryFilter::Of(target);
    query.emplace_back("environment", std::string(environment));
    query.insert(query.end(), window.begin(), window.end());
    // The copy is taken after the window was added, so both requests cover the same time and
    // differ only in the split by route.
    TelemetryFilter::Pairs byRoute = query;
    byRoute.emplace_back("by", "route");
    const ApiResponse routes =
        session.HubClient.Get(TelemetryFilter::Route(MetricRows::kSummary, byRoute), session.Shell.Stop());
    if (!routes.Ok()) return session.Fail(routes);
    const ApiResponse described =
        session.HubClient.Get(TelemetryFilter::Route(kMetadata, query), session.Shell.Stop());
    if (!described.Ok()) return session.Fail(described);

    // A part that does not read (an empty body, text, another kind of value) is no part of the
    // report: it fails as the unreadable reply, never as a part without rows.
    json::Value routeRows = RowsOf(routes.Body);
    json::Value metrics = MetadataOf(described.Body);
    // The summary is written as read; the rows and the metadata are the hub's, each through its record.
    json::Value counters = RowsOf(figures.CountersBody);
    // Redaction has to happen before these values are moved into the report. The row types hold
    // optionals so that a null element in the array can be read as well.
    contracts::RedactAs<std::vector<std::optional<MetricSummaryRow>>>(counters);
    contracts::RedactAs<std::vector<std::optional<MetricSummaryRow>>>(routeRows);
    contracts::RedactEachAs<MetricMetadata>(metrics);
    // The summary goes through text and back to become an object that can take more members. The
    // reference below points into the report, which must stay in place until the three parts are
    // set.
    json::Value report = json::Parse(DuvranClient::Write(figures.Summary));
    json::Object& members = report.AsObject();
    members.Set("counters", std::move(counters));
    members.Set("routes", std::move(routeRows));
    members.Set("metrics", std::move(metrics));
    Records::Write(session.Shell.Out, report, session.Invocation.Format);
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli
