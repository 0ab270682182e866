/*
 * Turns the hub's metrics for one API and environment into terminal tables. Print builds one query
 * and hands it to the split asked for. The status and route splits fetch chart series through
 * Calls, add them up by label and share out the sums here, while the overview and the subscription
 * split show figures the summary route has already computed. The overview also makes extra reads
 * to name what lies behind the gateway, and those may fail without failing the command.
 */
#include "cli/views/ApiMetrics.h"

#include <algorithm>
#include <map>

#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/MetricRows.h"
#include "cli/views/TelemetryReads.h"
#include "contracts/api/RelatedEntities.h"
#include "contracts/grammars/Wording.h"
#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::MetricChart;
using contracts::MetricSeries;
using contracts::MetricSummary;
using contracts::MetricSummaryRow;
using contracts::TelemetryNames;
using Values = MetricRows::Values;

// Orders the groups and the route names inside a cell alike, so rows and lists follow one rule.
struct OrdinalLess {
    bool operator()(std::string_view a, std::string_view b) const { return text::CompareOrdinal(a, b) < 0; }
};

using Point = std::pair<ApiMetrics::Labels, double>;

// The points by one label's value (the empty text when missing), in ordinal order of that value.
std::map<std::string, std::vector<const Point*>, OrdinalLess> GroupedBy(const std::vector<Point>& points,
                                                                        std::string_view label) {
    // The groups point into `points` and copy nothing, so that vector must outlive them and stay
    // unchanged while they are in use.
    std::map<std::string, std::vector<const Point*>, OrdinalLess> groups;
    for (const Point& point : points) groups[MetricRows::Label(point.first, label)].push_back(&point);
    return groups;
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Surrounding white space and a leading sign allowed, as a status label may come.
std::optional<std::int32_t> StatusNumber(std::string_view status) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!status.empty() && space(status.front())) status.remove_prefix(1);
    while (!status.empty() && space(status.back())) status.remove_suffix(1);
    // Text that isn't a number gives none, which Side has to allow for; " 503\n" is trimmed to
    // "503" and gives 503.
    return text::ParseInt32(status);
}

}  // namespace

// The versions' types decide first, the integration second. Two webhook versions give "store
// time"; one webhook beside another type gives "upstream or store time", even when an integration
// is known; no webhook and the integration "orders" gives "orders's part"; no webhook and no
// integration gives "upstream time".
ApiPart ApiPart::Of(std::span<const std::string> types, const std::optional<std::string>& behind) {
    const auto webhooks =
        static_cast<std::size_t>(std::count(types.begin(), types.end(), std::string_view("webhook")));
    // The test for emptiness matters: with no types read, zero webhooks would equal zero types and
    // the API would pass for one that only stores its calls.
    if (!types.empty() && webhooks == types.size()) return {"store time", true};
    if (webhooks == 0 && behind && !behind->empty()) return {*behind + "'s part", false};
    return {webhooks > 0 ? "upstream or store time" : "upstream time", false};
}

std::string ApiPart::BehindName(const std::optional<std::string>& project,
                                const std::optional<std::string>& relatedProject,
                                const std::optional<std::string>& relatedName) {
    const std::string name = relatedName.value_or("");
    // Compares the optionals themselves, so two absent projects count as the same one. For an API
    // in "shop", the integration "sync" in "shop" is written "sync", and the one in "core" is
    // written "core/sync".
    if (relatedProject == project) return name;
    return relatedProject.value_or("") + "/" + name;
}

std::optional<double> ApiPart::WithinWhole(const json::OrderedMap<double>& values) {
    const double* upstream = values.Find("upstream_time_slowest");
    if (!upstream) return std::nullopt;
    const double* whole = values.Find("response_time_slowest");
    // A part can't be longer than its whole: 0.8 upstream against 0.5 in all gives none, and Line
    // then says which calls the figure covers. Equal values still count as within.
    if (whole && *whole < *upstream) return std::nullopt;
    return *upstream;
}

bool ApiMetrics::Ours(std::string_view outcome) {
    return Among(TelemetryNames::ServerFailures, outcome);
}

// The outcome is tried before the status, and the status decides only when the outcome is empty or
// in neither list. With no known outcome, "503" is the server side's, "404" the callers' and "302"
// a success.
std::string ApiMetrics::Side(std::string_view outcome, std::string_view status) {
    if (outcome == "ok") return "succeeded";
    if (Ours(outcome)) return "failed, server side";
    if (Among(TelemetryNames::CallerFailures, outcome)) return "failed, callers'";
    const std::optional<std::int32_t> number = StatusNumber(status);
    if (number && *number >= 500) return "failed, server side";
    // A status that is missing or isn't a number counts as 0 here and so lands on "succeeded".
    return number.value_or(0) < 400 ? "succeeded" : "failed, callers'";
}

std::optional<std::string> ApiPart::Line(const ApiPart& part, const json::OrderedMap<double>& values) {
    const double* upstream = values.Find("upstream_time_slowest");
    if (!upstream) return std::nullopt;
    std::string line = Figures::Duration(*upstream) + " slowest 5 %";
    // Reached when the upstream figure exceeds the whole response time. The added words keep a
    // reader from taking it as a share of that time.
    if (!WithinWhole(values)) line += part.Webhook ? " of stored calls" : " of forwarded calls";
    return line;
}

int ApiMetrics::Print(Session& session, std::string_view api, std::string_view environment,
                      const std::optional<std::string>& by, const TelemetryFilter::Pairs& window) {
    Query query = TelemetryFilter::OfApi(api);
    query.emplace_back("environment", std::string(environment));
    query.insert(query.end(), window.begin(), window.end());
    const std::string what =
        "API '" + std::string(api) + "' in environment '" + std::string(environment) + "'";
    // Views the text held by `by`, which outlives this call. When `by` is absent the view matches
    // no split, and the plain overview is printed.
    const std::string_view split = by ? std::string_view(*by) : std::string_view();
    if (split == "status") return Codes(session, query, what);
    if (split == "route") return Routes(session, query, what);
    if (split == "subscription") return Subscriptions(session, query, what);
    return Overview(session, api, environment, query, split == "version", what);
}

// Makes two summary reads, one for the API as a whole and one split by "api" for the version rows.
// Both must succeed whatever the format, so a failed second read ends the command even when only
// the first would be printed.
int ApiMetrics::Overview(Session& session, std::string_view api, std::string_view environment,
                         const Query& query, bool byVersion, std::string_view what) {
    const ApiResponse whole =
        session.HubClient.Get(TelemetryFilter::Route(MetricRows::kSummary, query), session.Shell.Stop());
    if (!whole.Ok()) return session.Fail(whole);
    const auto summary = DuvranClient::Read<MetricSummary>(whole.Body);
    // Built from the first answer as well as the query, so the two reads can't be swapped or run
    // side by side.
    Query split = TelemetryReads::EndedAt(query, summary);
    split.emplace_back("by", "api");
    const ApiResponse versions =
        session.HubClient.Get(TelemetryFilter::Route(MetricRows::kSummary, split), session.Shell.Stop());
    if (!versions.Ok()) return session.Fail(versions);
    // Other formats print a single body as it came, the version rows or the whole, and end before
    // the related reads in Part are made.
    if (session.Invocation.Format != OutputFormat::Table) {
        JsonRows::RequireAnswer(versions.Body);
        Records::Write(session.Shell.Out, byVersion ? versions.Body : whole.Body, session.Invocation.Format,
                       contracts::RedactAs<MetricSummary>);
        return ExitCodes::kSuccess;
    }
    const auto rows = contracts::PresentList(DuvranClient::Read<MetricSummary>(versions.Body).rows);
    // With --by version the rows are all there is to show, so having none is enough. The plain
    // overview still has its detail block, so it reports nothing only when the summary holds no
    // values either.
    if (rows.empty() && (byVersion || MetricRows::ValuesOf(summary).empty()))
        return TelemetryReads::Nothing(session, what);
    // Part sends further requests, so it runs only when the detail block that needs it is printed.
    if (!byVersion) {
        const ApiPart part = Part(session, api);
        Lines(summary, api, environment, part).Write(session.Shell.Out);
        session.Shell.Out.WriteLine("");
    }
    cli::Table table({"version", "environment", "calls", "requests /s", "failed, server side",
                      "failed, callers'", "response time", "last call"});
    for (const MetricSummaryRow& row : rows) {
        const Values& values = MetricRows::ValuesOf(row);
        // A figure the hub left out becomes an empty cell, not a zero, so "not measured" and
        // "none" stay apart.
        table.Add({row.version.value_or(""), row.environment.value_or(""),
                   Figures::Written(values, "calls", Figures::Count).value_or(""),
                   Figures::Written(values, "requests_per_second", Figures::Rate).value_or(""),
                   Failed(values, "failed_ours").value_or(""), Failed(values, "failed_callers").value_or(""),
                   Figures::Written(values, "response_time_slowest", Figures::Duration).value_or(""),
                   Figures::Written(values, "last_call", Figures::Time).value_or("")});
    }
    MetricRows::Write(session, table, true);
    return ExitCodes::kSuccess;
}

// Callers must test Answered first and return ExitCode when it is set. Points is empty in that
// case too, so emptiness alone doesn't mean that there were no calls.
ApiMetrics::CallPoints ApiMetrics::Calls(Session& session, const Query& query, std::string_view by) {
    Query asked = query;
    asked.emplace_back("name", "calls");
    asked.emplace_back("by", std::string(by));
    CallPoints calls;
    // The printer runs only for a chart to count: a failure or a json or yaml body answers the read.
    calls.Answered = true;
    calls.ExitCode = session.Read(
        TelemetryFilter::Route("api/v1/metrics", asked),
        [&calls](std::string_view body) {
            // Cleared before parsing, so a chart without series still counts as one to print, and
            // the caller goes on to report that nothing was found.
            calls.Answered = false;
            const auto chart = DuvranClient::Read<MetricChart>(body);
            const std::int64_t start = MetricRows::UnixSeconds(chart.from.utc);
            if (!chart.series) return ExitCodes::kSuccess;
            for (const MetricSeries& series : contracts::Present(*chart.series)) {
                const double sum = MetricRows::SumAfter(series, start);
                // Silent series are dropped here. An answer made only of them ends as "nothing
                // found" instead of rows of zeros, and every sum the callers build from points is
                // above zero.
                if (sum > 0) calls.Points.emplace_back(series.labels.value_or(Labels{}), sum);
            }
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<MetricChart>);
    return calls;
}

// Asks for three labels at once, so one status usually arrives as several points that are merged
// again below. With 6 calls of status 200 on /a, 2 of 200 on /b and 2 of 500 on /a, the total is
// 10 and the row for 200 shows 8 calls, a share of 0.8 and both routes.
int ApiMetrics::Codes(Session& session, const Query& query, std::string_view what) {
    const CallPoints calls = Calls(session, query, "status,outcome,route");
    if (calls.Answered) return calls.ExitCode;
    if (calls.Points.empty()) return TelemetryReads::Nothing(session, what);
    double total = 0;
    // Taken over all points before grouping, so the shares of the status rows add up to one.
    for (const auto& [labels, count] : calls.Points) total += count;
    cli::Table table({"status", "calls", "share", "side", "routes"});
    for (const auto& [status, points] : GroupedBy(calls.Points, "status")) {
        double sum = 0;
        // The outcome with the most calls, the first of equals.
        std::vector<std::pair<std::string, double>> outcomes;
        std::vector<std::string> routes;
        for (const auto* point : points) {
            sum += point->second;
            const std::string outcome = MetricRows::Label(point->first, "outcome");
            auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                      [&outcome](const auto& each) { return each.first == outcome; });
            // Outcomes repeat within a status, once per route, so their counts are merged before
            // the largest is sought.
            if (found == outcomes.end()) {
                outcomes.emplace_back(outcome, point->second);
            } else {
                found->second += point->second;
            }
            std::string route = MetricRows::Label(point->first, "route");
            // Calls without a route label still count in the sum; only the list of routes leaves
            // them out.
            if (!route.empty()) routes.push_back(std::move(route));
        }
        // max_element returns the first of equal maxima, and the vector keeps outcomes in the
        // order they were first seen, so that order settles ties.
        const auto largest =
            std::max_element(outcomes.begin(), outcomes.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        // Sorting has to come first because unique removes only neighbouring repeats. A route
        // repeats when it has several outcomes under the same status.
        std::sort(routes.begin(), routes.end(), OrdinalLess{});
        routes.erase(std::unique(routes.begin(), routes.end()), routes.end());
        // A row has one side, so a status with mixed outcomes is labelled by the outcome with the
        // most calls.
        table.Add(
            {status, Figures::Count(sum), Figures::Share(total > 0 ? sum / total : 0),
             Side(largest == outcomes.end() ? std::string_view() : std::string_view(largest->first), status),
             Cells::Joined(routes)});
    }
    MetricRows::Write(session, table, true);
    return ExitCodes::kSuccess;
}

int ApiMetrics::Routes(Session& session, const Query& query, std::string_view what) {
    const CallPoints calls = Calls(session, query, "route,outcome");
    if (calls.Answered) return calls.ExitCode;
    if (calls.Points.empty()) return TelemetryReads::Nothing(session, what);
    cli::Table table({"route", "calls", "failed, server side", "failed, callers'"});
    for (const auto& [route, points] : GroupedBy(calls.Points, "route")) {
        double sum = 0;
        double ours = 0;
        double callers = 0;
        for (const auto* point : points) {
            sum += point->second;
            const std::string* outcome = contracts::TextAt(point->first, "outcome");
            // A call without an outcome stays in the route's sum but goes in neither failure
            // column, so the columns needn't account for every call that didn't succeed.
            if (!outcome) continue;
            if (Ours(*outcome)) {
                ours += point->second;
            } else if (*outcome != "ok") {
                // Whatever is neither "ok" nor a server-side code is put down to the callers,
                // including a code in neither list.
                callers += point->second;
            }
        }
        // Shares are of this route's own calls, not of the whole API's: 90 ok, 4 server-side and 6
        // callers' calls give 4 and 6 out of 100.
        table.Add({route, Figures::Count(sum), Figures::CountWithShare(ours, sum),
                   Figures::CountWithShare(callers, sum)});
    }
    MetricRows::Write(session, table, true);
    return ExitCodes::kSuccess;
}

int ApiMetrics::Subscriptions(Session& session, const Query& query, std::string_view what) {
    Query asked = query;
    asked.emplace_back("by", "subscription");
    // The lambda's captures by reference are used only during this read, and its exit code becomes
    // the command's, including the one for an empty answer.
    return session.Read(
        TelemetryFilter::Route(MetricRows::kSummary, asked),
        [&](std::string_view body) {
            const auto rows = contracts::PresentList(DuvranClient::Read<MetricSummary>(body).rows);
            if (rows.empty()) return TelemetryReads::Nothing(session, what);
            cli::Table table({"subscription", "calls", "limited", "last call"});
            for (const MetricSummaryRow& row : rows) {
                const Values& values = MetricRows::ValuesOf(row);
                // The two counts are written even when the hub left them out, while a missing last
                // call stays blank.
                table.Add({MetricRows::NameOf(row),
                           Figures::Count(MetricRows::ValueOr(values, "subscription_calls")),
                           Figures::Count(MetricRows::ValueOr(values, "subscription_limited")),
                           Figures::Written(values, "subscription_last_call", Figures::Time).value_or("")});
            }
            MetricRows::Write(session, table, true);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<MetricSummary>);
}

// Gathers the two inputs of ApiPart::Of independently, so losing one still leaves a name based on
// the other, and losing both gives "upstream time".
ApiPart ApiMetrics::Part(Session& session, std::string_view api) {
    const TelemetryFilter::Named named = TelemetryFilter::Split(api, true);
    std::vector<std::string> types;
    // Versions can be looked up only with both a project and a name. Otherwise the types stay
    // empty and the wording rests on the integration.
    if (named.Project && !named.Project->empty() && named.Name && !named.Name->empty()) {
        std::vector<contracts::Document<contracts::ApiVersionSpec>> versions;
        if (MetricRows::ReadVersions(session, *named.Project, *named.Name, versions)) {
            const bool one = named.Version && !named.Version->empty();
            for (const auto& version : versions) {
                // "shop/orders@2" takes the type of version 2 alone, while "shop/orders" takes
                // those of every version, which can turn "store time" into the mixed wording.
                if (one && version.version != named.Version) continue;
                // A version without a type adds an empty text instead of being skipped, because
                // the count matters: one webhook and one untyped version are 1 of 2, so the API
                // isn't described as only storing its calls.
                types.push_back(version.spec && version.spec->type ? *version.spec->type : std::string());
            }
        }
    }
    std::optional<std::string> behind;
    const ApiResponse related = session.HubClient.Get(
        TelemetryFilter::Route("api/v1/traces/_related", TelemetryFilter::OfApi(api)), session.Shell.Stop());
    if (related.Ok()) {
        try {
            const auto entities = DuvranClient::Read<contracts::RelatedEntities>(related.Body);
            // Only the first integration present is used, since the detail key has room for one
            // name.
            for (const contracts::RelatedEntity& first : contracts::Present(entities.integrations)) {
                behind = ApiPart::BehindName(named.Project, first.project, first.name);
                break;
            }
        } catch (const json::JsonError&) {
            // The part is only named more plainly; the report goes on.
        }
    }
    return ApiPart::Of(types, behind);
}

// Builds the block from whichever figures the summary holds. Each group of lines depends on its
// own key, so an API with no "calls" figure can still show its response time or last call.
Detail ApiMetrics::Lines(const MetricSummary& summary, std::string_view api, std::string_view environment,
                         const ApiPart& part) {
    const Values& values = MetricRows::ValuesOf(summary);
    Detail detail;
    detail.Add("API", api)
        .Add("environment", environment)
        .Add("from", Cells::Stated(summary.from))
        .Add("to", Cells::Stated(summary.to));
    if (summary.keptFrom) detail.Add("kept from", std::optional<Moment>(summary.keptFrom->utc));
    // Everything in this branch is a count of calls or a share of them, and would mean nothing
    // without the total.
    if (const double* calls = values.Find("calls")) {
        std::string text = Figures::Count(*calls);
        const auto rate = Figures::Written(values, "requests_per_second", Figures::Rate);
        const auto now = Figures::Written(values, "requests_per_second_now", Figures::Rate);
        if (rate && now) {
            // With both rates the text has the form "1200 (3 /s, 5 /s now)". A current rate
            // without the average one is not written.
            text += " (" + *rate + " /s, " + *now + " /s now)";
        } else if (rate) {
            text += " (" + *rate + " /s)";
        }
        std::vector<std::string> classes;
        // All four classes are listed even when a figure is missing, so the line keeps its shape.
        // The class name completes the key: "2xx" is looked up as "status_2xx".
        for (std::string_view status : StatusClasses)
            classes.push_back(std::string(status) + " " +
                              Figures::Count(MetricRows::ValueOr(values, "status_" + std::string(status))));
        detail.Add("calls", text)
            .Add("failed, server side", Failed(values, "failed_ours"))
            .Add("failed, callers'", Failed(values, "failed_callers"))
            .Add("status classes", Cells::Joined(classes))
            .Add("limited", Figures::Count(MetricRows::ValueOr(values, "limited")));
    }
    const double* typical = values.Find("response_time_typical");
    const double* slowest = values.Find("response_time_slowest");
    // Written only with both figures, since the line sets them against each other.
    if (typical && slowest)
        detail.Add("response time",
                   Figures::Duration(*typical) + " typical, " + Figures::Duration(*slowest) + " slowest 5 %");
    // The key itself varies with the API, as ApiPart::Of chose it, so this line has no fixed name
    // to search the output for.
    detail.Add(part.Name, ApiPart::Line(part, values));
    detail.Add("last call", Figures::Written(values, "last_call", Figures::Time));
    if (const double* calling = values.Find("subscriptions_calling")) {
        std::string text = Figures::Count(*calling) + " call it";
        // Comes from the summary's labels because it is a name, and the values hold only numbers.
        // The count is written without it when the label is missing or empty.
        const std::string* busiest = contracts::TextAt(summary.labels, "busiest_subscription");
        if (busiest && !busiest->empty()) text += ", the busiest " + *busiest;
        detail.Add("subscriptions", text);
    }
    return detail;
}

// Fixes "calls" as the whole, so the detail block and the version rows give failures as shares of
// the same figure.
std::optional<std::string> ApiMetrics::Failed(const json::OrderedMap<double>& values, std::string_view key) {
    return MetricRows::ShareOf(values, key, "calls");
}

}  // namespace duvran::cli
