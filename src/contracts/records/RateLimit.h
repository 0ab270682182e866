// A number of permitted calls per time window ("600/1m").
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RateLimit {
    std::int32_t permitLimit = 0;
    // Duration text in JSON; no range is checked here.
    Ticks window{};
    ExtensionData extra;

    // Only the limit and the window count: every record that holds a rate limit compares through this.
    friend bool operator==(const RateLimit& a, const RateLimit& b) {
        return a.permitLimit == b.permitLimit && a.window == b.window;
    }
};
BOOST_DESCRIBE_STRUCT(RateLimit, (), (permitLimit, window, extra))
DUVRAN_JSON_BOUND_ONCE(RateLimit)

}  // namespace duvran::contracts
