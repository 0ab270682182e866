// The hub's reply to a histogram read turned into the table of line counts per interval and level.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/Table.h"
#include "platform/json/Value.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

struct LogHistogram {
    using Buckets = std::map<Moment, std::map<std::string, std::int64_t, std::less<>>>;

    // Nothing when the body isn't JSON or its "hits" isn't a list.
    static std::optional<Table> Compose(std::string_view body, std::string_view interval);
    // The counts of one series under the level; pairs with an unreadable time or count are skipped,
    // and counts of one moment and level add up (held at the largest count, never wrapped).
    static void Add(Buckets& buckets, const std::string& level, const json::Value& series);
    // The first column's moments: a date alone for days, else the time to the minute or the second,
    // with the date in front when they fall on more than one day.
    static std::vector<std::string> Times(const std::vector<Moment>& moments);
};

}  // namespace duvran::cli
