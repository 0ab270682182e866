// The counts of the rate limits that all gateway instances count together (a subscription's limit),
// shared through the hub: each instance sends what it counted per partition, the hub answers with
// the shared figures. Windows are numbered by 64-bit integers here, unlike the window of a
// RateLimit, which is a length written as duration text.
#pragma once

#include "contracts/records/LimitPartition.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct GatewayLimitCount {
    // Its limit compares by calls and window only, so counts read leniently stay equal whatever
    // unknown members the limit carried.
    std::optional<LimitPartition> partition;
    std::int64_t window = 0;
    std::int64_t previous = 0;
    // Calls this instance counted in `window` and in `previous`.
    std::int64_t count = 0;
    std::int64_t previousCount = 0;

    friend bool operator==(const GatewayLimitCount&, const GatewayLimitCount&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayLimitCount, (), (partition, window, previous, count, previousCount))
DUVRAN_JSON_BOUND_ONCE(GatewayLimitCount)

// Names no partition: a reply's entries answer the request's partitions by their order alone.
struct GatewayLimitShared {
    std::int64_t window = 0;
    std::int64_t previous = 0;
    std::int64_t count = 0;
    // The calls the other instances counted.
    std::int64_t others = 0;
    // How many instances count the partition.
    std::int32_t counting = 0;

    friend bool operator==(const GatewayLimitShared&, const GatewayLimitShared&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayLimitShared, (), (window, previous, count, others, counting))
DUVRAN_JSON_BOUND_ONCE(GatewayLimitShared)

// From an instance to the hub: one count per partition.
struct GatewayLimitsRequest {
    ListOf<GatewayLimitCount> counts;

    friend bool operator==(const GatewayLimitsRequest&, const GatewayLimitsRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayLimitsRequest, (), (counts))
DUVRAN_JSON_BOUND_ONCE(GatewayLimitsRequest)

struct GatewayLimitsReply {
    ListOf<GatewayLimitShared> counts;

    friend bool operator==(const GatewayLimitsReply&, const GatewayLimitsReply&) = default;
};
BOOST_DESCRIBE_STRUCT(GatewayLimitsReply, (), (counts))
DUVRAN_JSON_BOUND_ONCE(GatewayLimitsReply)

}  // namespace duvran::contracts::wire
