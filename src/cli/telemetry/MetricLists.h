// The metrics of every integration, or every API version, of one environment as one table.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output/Table.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"

namespace duvran::cli {

class Session;

struct MetricLists {
    // (project, API name) to the versions the API still has.
    using Held = std::map<std::pair<std::string, std::string>, std::set<std::string>>;

    // The words --by takes for an environment, in this order.
    static constexpr std::array<std::string_view, 2> Splits{"integration", "api"};

    // `project` and `by` may be absent.
    static int Print(Session& session, std::string_view environment,
                     const std::optional<std::string>& project, const std::optional<std::string>& by,
                     const TelemetryFilter::Pairs& window);
    static cli::Table Integrations(std::span<const contracts::MetricSummaryRow> rows, std::string empty);
    static cli::Table Apis(std::span<const contracts::MetricSummaryRow> rows, const Held& held,
                           std::string empty);
    // Most of `key` first, then by project/name, version, and existing before deleted.
    static std::vector<const contracts::MetricSummaryRow*> Ordered(
        std::span<const contracts::MetricSummaryRow> rows, std::string_view key);
    // Never fails: an API whose versions can't be read is left out unreported.
    static Held HeldVersions(Session& session, std::span<const contracts::MetricSummaryRow> rows);
};

}  // namespace duvran::cli
