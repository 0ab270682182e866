// How long the log, metric and trace stores keep their telemetry, how far a changed retention has
// been applied in a store, and the hub's preview of what a shorter retention would erase.
#pragma once

#include "contracts/api/EntityStore.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

enum class RetentionState : std::int32_t {
    // The set retention is in force.
    running = 0,
    applying = 1,
    failed = 2,
    // The store's retention is not the platform's to set.
    unmanaged = 3,
};
BOOST_DESCRIBE_ENUM(RetentionState, running, applying, failed, unmanaged)

// Read from the retention route and inside the installation settings, which send it back whole.
struct TelemetryRetention {
    // Absent: the reply does not say, and each reader takes a default of its own for that store.
    std::optional<Ticks> logs;
    std::optional<Ticks> metrics;
    std::optional<Ticks> traces;
    ExtensionData extra;

    friend bool operator==(const TelemetryRetention&, const TelemetryRetention&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryRetention, (), (logs, metrics, traces, extra))
DUVRAN_JSON_BOUND_ONCE(TelemetryRetention)

struct TelemetryErasure {
    // One per store the proposed retention would erase from; a null element is kept as the hub
    // sent it.
    std::optional<std::vector<std::optional<StoreErasure>>> stores;

    friend bool operator==(const TelemetryErasure&, const TelemetryErasure&) = default;
};
BOOST_DESCRIBE_STRUCT(TelemetryErasure, (), (stores))
DUVRAN_JSON_BOUND_ONCE(TelemetryErasure)

}  // namespace duvran::contracts
