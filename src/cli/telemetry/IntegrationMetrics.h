// The metrics report of one integration in one environment: its figures as a detail block, its own
// counters, its routes and kamelet routes, and the metrics the hub describes for it; or all of it
// as one JSON or YAML object (`IntegrationMetricRecords`).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/Target.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"
#include "platform/json/OrderedMap.h"

namespace duvran::cli {

class Session;
struct IntegrationFigures;

// One route's cells; the counts are -1 when the hub gave no such figure.
struct RouteRow {
    std::optional<std::string> Name;
    std::optional<std::string> From;
    std::optional<std::string> State;
    bool Kamelet = false;
    std::optional<std::string> PerMinute;
    std::optional<std::string> Failed;
    std::optional<std::string> Handled;
    std::optional<std::string> Processing;
    std::optional<std::string> Slowest;
    std::optional<std::string> InFlight;
    std::optional<std::string> LastMessage;
    double FailedCount = -1;
    double Messages = -1;

    friend bool operator==(const RouteRow&, const RouteRow&) = default;
};

class RouteRows {
  public:
    struct RouteColumn {
        std::string Header;
        std::optional<std::string> RouteRow::*Cell = nullptr;
        // Shown only when some route fills it.
        bool Optional = false;

        friend bool operator==(const RouteColumn&, const RouteColumn&) = default;
    };

    // The routes that are not kamelet routes, and the kamelet routes, each in report order.
    std::vector<RouteRow> Rows;
    std::vector<RouteRow> Kamelets;

    friend bool operator==(const RouteRows&, const RouteRows&) = default;

    // The routes of a summary split by route: most failures first, then most messages, then by id.
    static RouteRows Build(const contracts::MetricSummary& summary);
    static RouteRow RowOf(const contracts::MetricSummaryRow& row);
    static std::optional<std::string> ProcessingOf(const json::OrderedMap<double>& values);

    std::vector<std::string> Headers() const;
    std::vector<std::string> Cells(const RouteRow& row) const;
    cli::Table Table(std::span<const RouteRow> list) const;

  private:
    std::vector<RouteColumn> columns_;
};

struct IntegrationMetrics {
    static int Print(Session& session, const Target& target, std::string_view environment,
                     const TelemetryFilter::Pairs& window);
    static Detail Lines(const IntegrationFigures& figures, const Target& target,
                        std::string_view environment);
    static std::optional<std::string> ProcessingTime(const json::OrderedMap<double>& values);
    static void WriteRoutes(Session& session, std::string_view heading, const RouteRows& rows,
                            std::span<const RouteRow> list);
};

struct IntegrationMetricRecords {
    // `window` already ends where the first summary ended.
    static int Write(Session& session, const Target& target, std::string_view environment,
                     const TelemetryFilter::Pairs& window, const IntegrationFigures& figures);
};

}  // namespace duvran::cli
