// `platform metrics <part> [id]`: a part's figures over a window, read from the hub's own metrics one
// figure at a time, with the part's current figures from the platform health report under them; or,
// for the hub with --top, the metric names and services that hold the most metrics.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/output/Table.h"
#include "contracts/api/Metrics.h"
#include "contracts/api/PlatformHealth.h"

namespace duvran::cli {

class Session;

struct PlatformMetricsView {
    struct Figure {
        std::string Part;
        std::optional<std::string> Id;
        std::string Name;
        std::string Shown;

        friend bool operator==(const Figure&, const Figure&) = default;
    };
    // A figure as the hub answered it: the reply's text and the chart read from it.
    struct Read {
        Figure Asked;
        std::string Body;
        contracts::MetricChart Chart;
    };
    using Agent = std::variant<contracts::PlatformPart, CliError>;

    // The exit code of the command; an empty id or --since counts as none.
    static int Run(Session& session, std::string_view part, std::string_view id, std::string_view since,
                   bool top);
    static Agent AgentOf(const contracts::PlatformHealth& report, std::string_view given);
    static std::vector<Figure> FiguresOf(std::string_view part, const contracts::PlatformPart* agent,
                                         const contracts::PlatformHealth& report);
    static void AddNow(Table& table, std::string_view part, const contracts::PlatformPart* agent,
                       const contracts::PlatformHealth& report);
    static int Top(Session& session);
    static std::string Json(const std::vector<Read>& figures);
    static std::string Word(std::string_view part);
    static std::string NameOf(const contracts::PlatformHealth& report, std::string_view part,
                              const std::optional<std::string>& id);
    // The figure's row of the table: now, lowest and highest, "-" where the chart has no number.
    static std::vector<std::string> Row(const contracts::PlatformHealth& report, const Read& read);
    static std::string Written(double value, const std::optional<std::string>& unit, std::string_view figure);
    static std::string Percent(double value);
    static std::string RouteState(const contracts::PlatformRouteTable& table, bool offline);
    static std::string FullIn(const contracts::PlatformMessageStorage& storage);
};

}  // namespace duvran::cli
