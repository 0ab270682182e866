// How messages go through an integration's routes: retries and their delays, the longest route
// time, messages in flight, order and pending messages. Carried to and from the hub unchanged.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct DeliverySettings {
    std::optional<std::int32_t> retries;
    // Texts as written, never read as durations.
    std::optional<std::vector<std::optional<std::string>>> retryDelays;
    std::optional<std::string> maxRouteTime;
    std::optional<std::int32_t> inFlight;
    std::optional<bool> ordered;
    std::optional<std::int32_t> maxPending;
    ExtensionData extra;

    friend bool operator==(const DeliverySettings&, const DeliverySettings&) = default;
};
BOOST_DESCRIBE_STRUCT(DeliverySettings, (),
                      (retries, retryDelays, maxRouteTime, inFlight, ordered, maxPending, extra))
DUVRAN_JSON_BOUND_ONCE(DeliverySettings)

}  // namespace duvran::contracts
