// What the hub measured about one integration in one environment: its summary and its own
// counters, read together over one window, and the last-hour line of the status command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/session/Target.h"
#include "cli/views/TelemetryFilter.h"
#include "contracts/api/Metrics.h"
#include "platform/json/OrderedMap.h"

namespace duvran::cli {

class Session;

// One of the integration's own counters over the window.
struct CounterFigure {
    std::string Name;
    double Count = 0;
    std::optional<double> PerMinute;
    std::optional<std::string> Route;

    bool operator==(const CounterFigure&) const = default;
};

struct FiguresReply;

struct IntegrationFigures {
    contracts::MetricSummary Summary;
    // By name (ordinal).
    std::vector<CounterFigure> Counters;
    // The hub's reply split by counter, as it came, for the JSON and YAML forms.
    std::string CountersBody;

    bool operator==(const IntegrationFigures&) const = default;

    const json::OrderedMap<double>& Values() const;
    bool Empty() const { return Values().empty() && Counters.empty(); }

    // The summary of the target in the environment over the window (the hub chooses one when it
    // has no pairs), then its counters over exactly the summary's window.
    static FiguresReply Read(Session& session, const Target& target, std::string_view environment,
                             const TelemetryFilter::Pairs& window);
    // "Last hour in dev: 1,200 messages, 6 failed (0.5 %), memory 256 MB, alpha 1,234."; nothing
    // when there is no figure to show.
    static std::optional<std::string> LastHour(const IntegrationFigures& figures,
                                               std::string_view environment);
};

// The figures, or the first failed reply (summary or counters) and no figures.
struct FiguresReply {
    std::optional<IntegrationFigures> Figures;
    std::optional<ApiResponse> Failure;
};

}  // namespace duvran::cli
