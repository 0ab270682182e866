/*
 * Reads figures and labels out of metric summaries without making callers test for absent maps.
 * ValuesOf and LabelsOf give a map in every case, which ValueOr, Label and ShareOf then search by
 * key. The remaining functions name rows, add up series, write tables and fetch API versions.
 */
#include "cli/views/MetricRows.h"

#include <algorithm>
#include <chrono>

#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

// Shared empty maps with static lifetime, so that ValuesOf and LabelsOf can return a reference
// even when the summary has no map.
const MetricRows::Values kNoValues;
const MetricRows::Labels kNoLabels;

}  // namespace

const MetricRows::Values& MetricRows::ValuesOf(const contracts::MetricSummary& summary) {
    return summary.values ? *summary.values : kNoValues;
}

const MetricRows::Values& MetricRows::ValuesOf(const contracts::MetricSummaryRow& row) {
    return row.values ? *row.values : kNoValues;
}

const MetricRows::Labels& MetricRows::LabelsOf(const contracts::MetricSummaryRow& row) {
    return row.labels ? *row.labels : kNoLabels;
}

double MetricRows::ValueOr(const Values& values, std::string_view key) {
    const double* value = values.Find(key);
    return value ? *value : 0;
}

std::string MetricRows::Label(const Labels& labels, std::string_view key) {
    const std::string* label = contracts::TextAt(labels, key);
    return label ? *label : std::string();
}

// Only a missing whole gives nothing. A whole of 0 is still passed on to CountWithShare, and a
// missing key counts as 0 of the whole.
std::optional<std::string> MetricRows::ShareOf(const Values& values, std::string_view key,
                                               std::string_view whole) {
    const double* of = values.Find(whole);
    if (!of) return std::nullopt;
    return Figures::CountWithShare(ValueOr(values, key), *of);
}

std::string MetricRows::NameOf(const contracts::MetricSummaryRow& row) {
    std::string name = row.project.value_or("") + "/" + row.name.value_or("");
    if (!row.exists) name += " (deleted)";
    return name;
}

double MetricRows::SumAfter(const contracts::MetricSeries& series, std::int64_t start) {
    double sum = 0;
    if (!series.times || !series.values) return sum;
    // Lists of unequal length are read up to the shorter one, so no index runs past either.
    const std::size_t count = std::min(series.times->size(), series.values->size());
    for (std::size_t i = 0; i < count; ++i) {
        // Strictly after: with start 100, times 100, 160, 220 and values 4, 5, 6, the sum is 11.
        if ((*series.times)[i] > start) sum += (*series.values)[i];
    }
    return sum;
}

std::int64_t MetricRows::UnixSeconds(Moment moment) {
    // floor rounds down before 1970 too: half a second before it gives -1, where a plain cast
    // would give 0.
    return std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
}

void MetricRows::Write(Session& session, const cli::Table& table, bool namesOnly) {
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                namesOnly && session.Invocation.Quiet);
}

bool MetricRows::ReadVersions(Session& session, std::string_view project, std::string_view api,
                              std::vector<VersionDocument>& versions) {
    try {
        const ApiResponse reply = Pages::CollectRows(session.HubClient, Routes::ApiVersions(project, api),
                                                     *session.Wait, session.Shell.Stop(), versions);
        if (reply.Ok()) return true;
    } catch (const json::JsonError&) {
    }
    // Pages read before the failure may already have added rows, so they are dropped: the caller
    // gets the full list or an empty one. Exceptions other than JsonError still pass through.
    versions.clear();
    return false;
}

}  // namespace duvran::cli
