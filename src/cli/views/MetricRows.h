// What the metric reports share in reading the hub's summaries: a figure map or label map that the
// hub left out reads as empty, a missing figure as 0 where a count is due, and a split row is named
// "project/name", marked when it was deleted since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/Table.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/Document.h"
#include "contracts/api/Metrics.h"
#include "platform/json/OrderedMap.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;

struct MetricRows {
    using Values = json::OrderedMap<double>;
    using Labels = json::OrderedMap<std::optional<std::string>>;
    using VersionDocument = contracts::Document<contracts::ApiVersionSpec>;

    static constexpr std::string_view kSummary = "api/v1/metrics/summary";

    static const Values& ValuesOf(const contracts::MetricSummary& summary);
    static const Values& ValuesOf(const contracts::MetricSummaryRow& row);
    static const Labels& LabelsOf(const contracts::MetricSummaryRow& row);
    // The figure, or 0.
    static double ValueOr(const Values& values, std::string_view key);
    // The label, or the empty text.
    static std::string Label(const Labels& labels, std::string_view key);
    // The count of `key` (0 when missing) with its share of the figure `whole`; none without `whole`.
    static std::optional<std::string> ShareOf(const Values& values, std::string_view key,
                                              std::string_view whole);
    // "project/name", then " (deleted)" when the row's item no longer exists.
    static std::string NameOf(const contracts::MetricSummaryRow& row);
    // The sum of the series' values stamped after `start` (Unix seconds): a point at the window's
    // start belongs to the step before it.
    static double SumAfter(const contracts::MetricSeries& series, std::int64_t start);
    // Whole seconds since 1970, rounded down.
    static std::int64_t UnixSeconds(Moment moment);
    // The table with the run's --no-headers, and its -q when `namesOnly` applies.
    static void Write(Session& session, const cli::Table& table, bool namesOnly);
    // Every page of the API's versions; false when a page was refused or unreadable, which is
    // never reported: the versions only ever sharpen a report.
    static bool ReadVersions(Session& session, std::string_view project, std::string_view api,
                             std::vector<VersionDocument>& versions);
};

}  // namespace duvran::cli
