/*
 * Reads one integration's metrics from the hub in two requests and condenses them into a sentence
 * for a status display. The first request fetches the summary; its reply fixes the window for the
 * second, which splits the same route by counter. If either request fails or its reply does not
 * parse, the read ends with a failure and no figures, so a filled result holds both halves. The
 * sentence is built from the stored values without asking the hub again.
 */
#include "cli/views/IntegrationFigures.h"

#include <algorithm>

#include "cli/client/DuvranClient.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/TelemetryReads.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kSummaryRoute = "api/v1/metrics/summary";

template <class V>
const V* Find(const std::optional<json::OrderedMap<V>>& map, std::string_view key) {
    return map ? map->Find(key) : nullptr;
}

// The name comes from the "counter" label, then the row's own name, then empty text. A missing
// count stays 0, while a missing rate or route stays unset, so a reader can tell an unknown rate
// from a rate of 0.
CounterFigure CounterOf(const contracts::MetricSummaryRow& row) {
    CounterFigure counter;
    const std::string* named = contracts::TextAt(row.labels, "counter");
    counter.Name = named ? *named : row.name.value_or("");
    if (const double* count = Find(row.values, "own_counters")) counter.Count = *count;
    if (const double* rate = Find(row.values, "own_counter_rate_now")) counter.PerMinute = *rate;
    if (const std::string* route = contracts::TextAt(row.labels, "route")) {
        counter.Route = *route;
    }
    return counter;
}

// Only JsonError becomes an empty result; any other exception still reaches the caller.
std::optional<contracts::MetricSummary> Readable(std::string_view body) {
    try {
        return DuvranClient::Read<contracts::MetricSummary>(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace

// Returns a reference either way: the shared empty map is static so that it outlives the call,
// while the other lives only as long as this object's Summary.
const json::OrderedMap<double>& IntegrationFigures::Values() const {
    static const json::OrderedMap<double> kNone;
    return Summary.values ? *Summary.values : kNone;
}

FiguresReply IntegrationFigures::Read(Session& session, const Target& target, std::string_view environment,
                                      const TelemetryFilter::Pairs& window) {
    TelemetryFilter::Pairs query = TelemetryFilter::Of(target);
    query.emplace_back("environment", std::string(environment));
    query.insert(query.end(), window.begin(), window.end());
    ApiResponse summaryReply =
        session.HubClient.Get(TelemetryFilter::Route(kSummaryRoute, query), session.Shell.Stop());
    if (!summaryReply.Ok()) return {std::nullopt, std::move(summaryReply)};
    IntegrationFigures figures;
    // A reply that does not read is handed back as a failed one: the report fails with it, a status
    // line only warns.
    std::optional<contracts::MetricSummary> summary = Readable(summaryReply.Body);
    if (!summary) return {std::nullopt, TelemetryReads::Unreadable()};
    figures.Summary = std::move(*summary);

    TelemetryFilter::Pairs byCounter = TelemetryReads::EndedAt(query, figures.Summary);
    byCounter.emplace_back("by", "counter");
    ApiResponse countersReply =
        session.HubClient.Get(TelemetryFilter::Route(kSummaryRoute, byCounter), session.Shell.Stop());
    if (!countersReply.Ok()) return {std::nullopt, std::move(countersReply)};
    // The counters are ordered by name for the table: a key written over them is withheld first.
    const auto shown = Records::ForTable(countersReply.Body);
    const std::optional<contracts::MetricSummary> split = Readable(shown ? *shown : countersReply.Body);
    if (!split) return {std::nullopt, TelemetryReads::Unreadable()};
    if (split->rows) {
        figures.Counters.reserve(split->rows->size());
        for (const auto& row : contracts::Present(*split->rows)) figures.Counters.push_back(CounterOf(row));
    }
    // Stable, so rows with the same name, such as one counter on two routes, keep the hub's order.
    // LastHour shows the front element, so this order also picks its counter.
    std::ranges::stable_sort(figures.Counters, [](const CounterFigure& a, const CounterFigure& b) {
        return text::CompareOrdinal(a.Name, b.Name) < 0;
    });
    figures.CountersBody = std::move(countersReply.Body);
    return {std::move(figures), std::nullopt};
}

std::optional<std::string> IntegrationFigures::LastHour(const IntegrationFigures& figures,
                                                        std::string_view environment) {
    std::vector<std::string> parts;
    const json::OrderedMap<double>& values = figures.Values();
    if (const double* messages = values.Find("messages")) {
        const std::string count = Figures::Count(*messages);
        // Chosen on the rounded text, not the value: 0.6 messages also reads "1 message".
        parts.push_back(count == "1" ? "1 message" : count + " messages");
        const double* found = values.Find("failed");
        const double failed = found ? *found : 0;
        // With 40 messages and 3 failed this gives "3 failed (7.5 %)"; with 0 messages the guard
        // avoids a division by zero and the share reads "0 %".
        parts.push_back(Figures::Count(failed) + " failed (" +
                        Figures::Share(*messages > 0 ? failed / *messages : 0) + ")");
    }
    if (const double* memory = values.Find("memory")) parts.push_back("memory " + Figures::Memory(*memory));
    if (!figures.Counters.empty()) {
        const CounterFigure& first = figures.Counters.front();
        parts.push_back(first.Name + " " + Figures::Count(first.Count));
    }
    if (parts.empty()) return std::nullopt;
    return "Last hour in " + std::string(environment) + ": " + Cells::Joined(parts) + ".";
}

}  // namespace duvran::cli
