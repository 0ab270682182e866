/*
 * Turns the hub's metric summary for one environment into one table, with a row per integration or
 * a row per API version. Print builds the query and, once the body arrives, picks the table; both
 * table builders take their row order from Ordered. The API table also needs HeldVersions, which
 * makes further reads through the same session before anything is written, so that versions which
 * are gone can be marked. Ordered hands out pointers into the row list that Print's callback
 * holds, so that list has to outlive the table building.
 */
#include "cli/telemetry/MetricLists.h"

#include <algorithm>
#include <numeric>

#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/ApiMetrics.h"
#include "cli/views/Figures.h"
#include "cli/views/MetricRows.h"
#include "cli/views/TelemetryReads.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::MetricSummary;
using contracts::MetricSummaryRow;

}  // namespace

int MetricLists::Print(Session& session, std::string_view environment,
                       const std::optional<std::string>& project, const std::optional<std::string>& by,
                       const TelemetryFilter::Pairs& window) {
    // Only the exact word "api" selects the API table. An absent `by` or another word falls back
    // to integrations, so a wrong word has to be refused before this call.
    const bool byApi = by && *by == "api";
    TelemetryFilter::Pairs query{{"by", byApi ? "api" : "integration"},
                                 {"environment", std::string(environment)},
                                 {"project", project.value_or("")}};
    query.insert(query.end(), window.begin(), window.end());
    return session.Read(
        TelemetryFilter::Route(MetricRows::kSummary, query),
        [&](std::string_view body) {
            // Kept as a named local because Ordered returns pointers into this list while the
            // tables are built.
            const auto rows = contracts::PresentList(DuvranClient::Read<MetricSummary>(body).rows);
            const std::string where = "environment '" + std::string(environment) + "'";
            std::string empty = TelemetryReads::NothingMeasured(
                project && !project->empty() ? "project '" + *project + "' in " + where : where);
            // Only the API table pays for HeldVersions, which costs one more read for each
            // distinct API that has an existing row with a version.
            const cli::Table table = byApi ? Apis(rows, HeldVersions(session, rows), std::move(empty))
                                           : Integrations(rows, std::move(empty));
            MetricRows::Write(session, table, true);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<MetricSummary>);
}

// Works out a sort key per row, sorts the keys and returns pointers into `rows`, so the result is
// valid only as long as the caller's rows are. With "failed" at 5 for b/x, 2 for a/y and 5 for
// a/z, the order is a/z, b/x, a/y: the larger value goes first, and the tie at 5 is settled by
// name.
std::vector<const MetricSummaryRow*> MetricLists::Ordered(std::span<const MetricSummaryRow> rows,
                                                          std::string_view key) {
    struct Keyed {
        const MetricSummaryRow* row;
        double value;
        std::string name;
    };
    // The value and the joined name are built once per row here, because the comparison below runs
    // many times for each row.
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const MetricSummaryRow& row : rows) {
        keyed.push_back({&row, MetricRows::ValueOr(MetricRows::ValuesOf(row), key),
                         row.project.value_or("") + "/" + row.name.value_or("")});
    }
    // The sort is stable, so rows that tie on value, name, version and existence keep the order
    // the hub sent them in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.value != b.value) return a.value > b.value;
        if (const int named = text::CompareOrdinal(a.name, b.name); named != 0) return named < 0;
        const int versions = text::CompareOrdinal(a.row->version.value_or(""), b.row->version.value_or(""));
        if (versions != 0) return versions < 0;
        return a.row->exists && !b.row->exists;
    });
    std::vector<const MetricSummaryRow*> ordered;
    ordered.reserve(keyed.size());
    for (const Keyed& each : keyed) ordered.push_back(each.row);
    return ordered;
}

// Puts the integrations with the most failed messages on top. A figure that can't be written
// becomes an empty cell rather than a zero, and the cells must stay in the order of the headers.
cli::Table MetricLists::Integrations(std::span<const MetricSummaryRow> rows, std::string empty) {
    cli::Table table(
        {"integration", "messages", "failed", "processing time", "memory", "restarts", "last message"});
    table.Empty = std::move(empty);
    for (const MetricSummaryRow* row : Ordered(rows, "failed")) {
        const MetricRows::Values& values = MetricRows::ValuesOf(*row);
        table.Add({MetricRows::NameOf(*row),
                   Figures::Written(values, "messages", Figures::Count).value_or(""),
                   MetricRows::ShareOf(values, "failed", "messages").value_or(""),
                   Figures::Written(values, "processing_time_typical", Figures::Duration).value_or(""),
                   Figures::Written(values, "memory", Figures::Memory).value_or(""),
                   Figures::Written(values, "restarts", Figures::Count).value_or(""),
                   Figures::Written(values, "last_message", Figures::Time).value_or("")});
    }
    return table;
}

// Sorts by "failed_ours", the figure in the "failed, server side" column, so callers' failures
// don't move an API up.
cli::Table MetricLists::Apis(std::span<const MetricSummaryRow> rows, const Held& held, std::string empty) {
    cli::Table table({"api", "version", "calls", "requests /s", "failed, server side", "failed, callers'",
                      "4xx", "5xx", "response time", "busiest subscription"});
    table.Empty = std::move(empty);
    for (const MetricSummaryRow* row : Ordered(rows, "failed_ours")) {
        const MetricRows::Values& values = MetricRows::ValuesOf(*row);
        std::string version = row->version.value_or("");
        // A version is marked only when its API has an entry in `held` that lacks it. With v1 and
        // v2 held, a row for v3 reads "v3 (deleted)". An API without an entry stays unmarked,
        // since nothing is known about its versions.
        if (row->version) {
            const auto api = held.find({row->project.value_or(""), row->name.value_or("")});
            if (api != held.end() && !api->second.contains(*row->version)) version += " (deleted)";
        }
        // The 4xx and 5xx cells depend on the calls figure: with it a number is printed even if
        // the status count itself is missing, without it both stay blank.
        const bool calls = values.Find("calls") != nullptr;
        table.Add({MetricRows::NameOf(*row), std::move(version),
                   Figures::Written(values, "calls", Figures::Count).value_or(""),
                   Figures::Written(values, "requests_per_second", Figures::Rate).value_or(""),
                   ApiMetrics::Failed(values, "failed_ours").value_or(""),
                   ApiMetrics::Failed(values, "failed_callers").value_or(""),
                   calls ? Figures::Count(MetricRows::ValueOr(values, "status_4xx")) : "",
                   calls ? Figures::Count(MetricRows::ValueOr(values, "status_5xx")) : "",
                   Figures::Written(values, "response_time_slowest", Figures::Duration).value_or(""),
                   MetricRows::Label(MetricRows::LabelsOf(*row), "busiest_subscription")});
    }
    return table;
}

// Gathers the distinct APIs in row order first and then reads the versions of each once, so an API
// with three version rows costs one read, not three.
MetricLists::Held MetricLists::HeldVersions(Session& session, std::span<const MetricSummaryRow> rows) {
    std::vector<std::pair<std::string, std::string>> apis;
    std::set<std::pair<std::string, std::string>> seen;
    for (const MetricSummaryRow& row : rows) {
        if (!row.exists || !row.version) continue;
        std::pair<std::string, std::string> api{row.project.value_or(""), row.name.value_or("")};
        // The set takes a copy, which leaves `api` free to be moved into the list when it is new.
        if (seen.insert(api).second) apis.push_back(std::move(api));
    }
    Held held;
    for (auto& api : apis) {
        std::vector<MetricRows::VersionDocument> versions;
        if (!MetricRows::ReadVersions(session, api.first, api.second, versions)) continue;
        // The entry is made only after a successful read, so a failed read leaves no entry and
        // marks nothing. An API that was read but has no versions gets an empty set, and its
        // versions all show as deleted. The key is moved only now because the read above still
        // needed both strings.
        std::set<std::string>& names = held[std::move(api)];
        for (const auto& version : versions) names.insert(version.version.value_or(""));
    }
    return held;
}

}  // namespace duvran::cli
