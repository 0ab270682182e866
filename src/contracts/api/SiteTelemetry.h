// The state of a site's telemetry buffer and of each signal in it, as an agent or a site's gateway
// instance reports it. Carried, never printed, by the command line.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct SiteTelemetrySignal {
    std::optional<std::string> signal;
    std::int64_t waitingBytes = 0;
    // The most the buffer holds for the signal.
    std::int64_t capacityBytes = 0;
    std::optional<DateTimeOffset> waitingSince;
    std::int64_t notTakenRecords = 0;
    std::int64_t refusedRecords = 0;
    ExtensionData extra;

    friend bool operator==(const SiteTelemetrySignal&, const SiteTelemetrySignal&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteTelemetrySignal, (),
                      (signal, waitingBytes, capacityBytes, waitingSince, notTakenRecords, refusedRecords,
                       extra))
DUVRAN_JSON_BOUND_ONCE(SiteTelemetrySignal)

struct SiteTelemetry {
    // The most the whole buffer may hold.
    std::int64_t maxBytes = 0;
    std::optional<std::vector<std::optional<SiteTelemetrySignal>>> signals;
    // Set, with the site's words, when its telemetry is not running.
    std::optional<std::string> notRunning;
    ExtensionData extra;

    friend bool operator==(const SiteTelemetry&, const SiteTelemetry&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteTelemetry, (), (maxBytes, signals, notRunning, extra))
DUVRAN_JSON_BOUND_ONCE(SiteTelemetry)

}  // namespace duvran::contracts
