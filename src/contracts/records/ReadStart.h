// Where one read of a deployment starts; a deployment keeps one per read.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/RouteUse.h"

namespace duvran::contracts {

struct ReadStart {
    std::optional<RouteRead> read;
    // The reader that serves the read. Must appear in the JSON, though it may be null.
    std::optional<std::string> consumer;
    std::int64_t startSequence = 0;
    DateTimeOffset startTime;
    // Must appear in the JSON, though it may be null.
    std::optional<std::string> address;
    ExtensionData extra;

    friend bool operator==(const ReadStart&, const ReadStart&) = default;
};
BOOST_DESCRIBE_STRUCT(ReadStart, (), (read, consumer, startSequence, startTime, address, extra))
DUVRAN_JSON_BOUND_ONCE(ReadStart)

template <>
struct JsonMarkings<ReadStart> {
    static constexpr std::string_view mustAppear[] = {"consumer", "address"};
};

}  // namespace duvran::contracts
