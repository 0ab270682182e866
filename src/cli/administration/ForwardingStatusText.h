// The text of "forwarding status": per forwarder the revision it runs against the applied one and
// the collector it runs on, where each signal goes (once), its exporters over the last hour with the
// fullest queue and the last error, and on request its last log lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/Table.h"
#include "contracts/api/Document.h"
#include "contracts/api/TelemetryForwarding.h"

namespace duvran::cli {

struct ForwardingStatusText {
    using Counters = std::vector<const contracts::ForwardingCounter*>;

    static constexpr std::array<std::string_view, 3> Signals{"logs", "metrics", "traces"};

    // The whole text, every line ended by "\n". A reply without a forwarder list reads as one whose
    // forwarders haven't reported.
    static std::string Compose(const contracts::Document<contracts::TelemetryForwardingSpec>& document,
                               const contracts::ForwardingStatusReply& reply, bool lines);
    // The label padded with spaces to 13 characters, the value terminal-safe, "\n".
    static void Line(std::string& text, std::string_view label, std::string_view value);
    // The words of the revision the forwarder runs against the applied one.
    static std::string Runs(const contracts::ForwardingStatus& status, std::int64_t applied);
    // One row per exporter, by its id; no rows without exporter counters.
    static Table Exporters(const contracts::ForwardingStatus& status);
    // The rise over the hour of the counters of that measure, rounded half to even, digits grouped.
    static std::string Hour(const Counters& counters, std::string_view measure);
    // A cumulative counter's growth over its samples and current value; a reset counts from 0.
    static double Rise(const contracts::ForwardingCounter& counter);
    // "waiting/capacity" of the fullest queue among the signals; none without one.
    static std::optional<std::string> Fullest(const Counters& counters);
    // The newest error the lines tell of that component.
    static std::optional<std::string> LastError(std::string_view component,
                                                const std::optional<std::vector<std::string>>& lines);
    // "[time ]msg: error" of a JSON log line of that component that has an "error".
    static std::optional<std::string> ErrorOf(std::string_view line, std::string_view component);
};

}  // namespace duvran::cli
