// How much of an integration's history would stay in one environment after the integration is
// deleted; part of the hub's plan for the delete.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct KeptHistory {
    std::optional<std::string> environment;
    std::int64_t runRecords = 0;
    std::int64_t deadLetters = 0;
    // Channel events recorded under the integration; absent when the hub gives no count.
    std::optional<std::int64_t> channelEvents;

    friend bool operator==(const KeptHistory&, const KeptHistory&) = default;
};
BOOST_DESCRIBE_STRUCT(KeptHistory, (), (environment, runRecords, deadLetters, channelEvents))
DUVRAN_JSON_BOUND_ONCE(KeptHistory)

}  // namespace duvran::contracts
