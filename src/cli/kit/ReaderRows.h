// The reader rows that the integration view shares with the reader commands: one environment's
// rows read whole, a read named in words, an age in its largest whole unit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/client/Routes.h"
#include "contracts/api/Readers.h"

namespace duvran::cli {

class Session;

struct ReaderRows {
    // The reader rows of an environment, every page, narrowed by the query pairs; no rows when the
    // read failed. Nothing is printed: the reply is handed back for the caller to judge.
    struct Rows {
        std::vector<contracts::ReaderRow> Items;
        ApiResponse Reply;
    };
    static Rows Read(Session& session, std::string_view environment, std::span<const QueryPair> parameters);
    // What a read reads, in words: "channel shop/orders", "entity type shop/customers in prod".
    static std::string Read(const contracts::RouteRead& read, std::string_view environment);
    // The same prefixes for a read a move touched, with its source's "project/name".
    static std::string Read(const contracts::ReaderReset& reset);
    // The delivery state, with how far behind it is when the hub counted it (also when 0).
    static std::string Delivery(const contracts::ReaderRow& row);
    // "59 s", "1 min", "23 h", "1 d": whole units, cut off; a negative count is "0 s".
    static std::string Age(std::int64_t seconds);
    // "1 event", "0 events", "12 events".
    static std::string Events(std::int64_t count);
};

}  // namespace duvran::cli
