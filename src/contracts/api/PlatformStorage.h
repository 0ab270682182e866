// The hub's figures on the platform's message storage, its telemetry stores with their retention,
// the telemetry it received, and its metric series. Only ever read; no record keeps members it does
// not know, and a null element of a list is kept as the hub sent it.
#pragma once

#include "contracts/api/TelemetryRetention.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// One data server of the message storage.
struct PlatformDataServer {
    std::int32_t server = 0;
    // Of the server's message-store disk; absent when not reported.
    std::optional<std::int64_t> diskFreeBytes;
    std::optional<std::int64_t> diskTotalBytes;
    std::optional<std::int64_t> budgetBytes;
    std::int64_t reservedBytes = 0;
    std::int64_t storedBytes = 0;
    // How many more project stores of the default size fit.
    std::optional<std::int64_t> roomForProjects;

    friend bool operator==(const PlatformDataServer&, const PlatformDataServer&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformDataServer, (),
                      (server, diskFreeBytes, diskTotalBytes, budgetBytes, reservedBytes, storedBytes,
                       roomForProjects))
DUVRAN_JSON_BOUND_ONCE(PlatformDataServer)

// One store's use of the message storage (not a telemetry store).
struct PlatformStoreUse {
    std::optional<std::string> name;
    std::int64_t usedBytes = 0;
    std::int64_t sizeBytes = 0;
    std::optional<std::string> severity;
    // Days of data held now, and at the current rate; the latter is absent when the store
    // deletes its oldest data once full.
    std::optional<double> daysKept;
    std::optional<double> daysAtCurrentRate;

    friend bool operator==(const PlatformStoreUse&, const PlatformStoreUse&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformStoreUse, (),
                      (name, usedBytes, sizeBytes, severity, daysKept, daysAtCurrentRate))
DUVRAN_JSON_BOUND_ONCE(PlatformStoreUse)

// The message storage of all projects together; every copy is counted.
struct PlatformMessageStorage {
    std::int64_t usedBytes = 0;
    std::int64_t reservedBytes = 0;
    // Absent, or not above 0: no budget.
    std::optional<std::int64_t> budgetBytes;
    std::int64_t defaultProjectStoreBytes = 0;
    std::optional<std::vector<std::optional<PlatformDataServer>>> servers;
    std::optional<std::vector<std::optional<PlatformStoreUse>>> stores;
    // Absent when there are not enough days of history.
    std::optional<double> growthBytesPerDay;
    // 0 or less: full now. Absent with a growth figure: not growing toward the budget.
    std::optional<double> daysToFull;

    friend bool operator==(const PlatformMessageStorage&, const PlatformMessageStorage&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformMessageStorage, (),
                      (usedBytes, reservedBytes, budgetBytes, defaultProjectStoreBytes, servers, stores,
                       growthBytesPerDay, daysToFull))
DUVRAN_JSON_BOUND_ONCE(PlatformMessageStorage)

// One telemetry store, with the retention it runs with and the one set for it.
struct PlatformStore {
    std::optional<std::string> name;
    // "log-store", "metric-store" or "trace-store".
    std::optional<std::string> kind;
    // Absent when the store is not responding.
    std::optional<std::int64_t> sizeBytes;
    // Absent, or not above 0: no cap.
    std::optional<std::int64_t> capBytes;
    std::optional<std::int64_t> diskFreeBytes;
    std::optional<std::int64_t> diskTotalBytes;
    std::optional<Ticks> retention;
    // The oldest data kept; when the cap is reached, data is kept only from here.
    std::optional<DateTimeOffset> keptFrom;
    std::optional<bool> capReached;
    std::optional<std::int64_t> metricsKept;
    std::optional<std::int64_t> metricsLimit;
    // Set in the installation settings.
    std::optional<Ticks> retentionSet;
    std::optional<RetentionState> retentionState;
    // Why applying the set retention failed.
    std::optional<std::string> retentionError;

    friend bool operator==(const PlatformStore&, const PlatformStore&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformStore, (),
                      (name, kind, sizeBytes, capBytes, diskFreeBytes, diskTotalBytes, retention, keptFrom,
                       capReached, metricsKept, metricsLimit, retentionSet, retentionState, retentionError))
DUVRAN_JSON_BOUND_ONCE(PlatformStore)

// One count of received batches or copies; the words are the hub's.
struct PlatformBatches {
    std::optional<std::string> signal;
    std::optional<std::string> sender;
    std::optional<std::string> outcome;
    std::int64_t count = 0;

    friend bool operator==(const PlatformBatches&, const PlatformBatches&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformBatches, (), (signal, sender, outcome, count))
DUVRAN_JSON_BOUND_ONCE(PlatformBatches)

struct PlatformReceived {
    std::optional<std::vector<std::optional<PlatformBatches>>> batches;
    std::optional<std::vector<std::optional<PlatformBatches>>> copies;

    friend bool operator==(const PlatformReceived&, const PlatformReceived&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformReceived, (), (batches, copies))
DUVRAN_JSON_BOUND_ONCE(PlatformReceived)

// A metric name or a service with its count of metric series.
struct PlatformSeriesCount {
    std::optional<std::string> name;
    std::int64_t count = 0;

    friend bool operator==(const PlatformSeriesCount&, const PlatformSeriesCount&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSeriesCount, (), (name, count))
DUVRAN_JSON_BOUND_ONCE(PlatformSeriesCount)

// The reply of the platform's series route.
struct PlatformSeries {
    std::optional<std::vector<std::optional<PlatformSeriesCount>>> topNames;
    std::optional<std::vector<std::optional<PlatformSeriesCount>>> topServices;
    // Metric series kept this hour, and the limit.
    std::optional<std::int64_t> kept;
    std::optional<std::int64_t> limit;

    friend bool operator==(const PlatformSeries&, const PlatformSeries&) = default;
};
BOOST_DESCRIBE_STRUCT(PlatformSeries, (), (topNames, topServices, kept, limit))
DUVRAN_JSON_BOUND_ONCE(PlatformSeries)

}  // namespace duvran::contracts
