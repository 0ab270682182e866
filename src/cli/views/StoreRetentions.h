// How long the hub keeps logs, metrics and traces, with fixed defaults where it doesn't say.
#pragma once

#include "contracts/api/TelemetryRetention.h"

namespace duvran::cli {

class Session;

struct StoreRetentions {
    static constexpr Ticks kLogs = std::chrono::hours(24 * 30);
    static constexpr Ticks kMetrics = std::chrono::hours(24 * 3650);
    static constexpr Ticks kTraces = std::chrono::hours(24 * 3650);

    // GET the retention; all three durations always set. A failed or unreadable reply is neither
    // printed nor warned about: it counts as saying nothing.
    static contracts::TelemetryRetention Read(Session& session);
};

}  // namespace duvran::cli
