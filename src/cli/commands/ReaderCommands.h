// The commands that move where a deployed integration reads its events from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/client/Routes.h"
#include "cli/commands/Groups.h"
#include "contracts/api/Readers.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct ReaderCommands {
    // Adds reader to the root; and the readers under get.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    // The reader rows of an environment, every page, narrowed by the query pairs; no rows when the
    // read failed. Nothing is printed: the reply is handed back for the caller to judge.
    struct Rows {
        std::vector<contracts::ReaderRow> Items;
        ApiResponse Reply;
    };
    static Rows Read(Session& session, std::string_view environment, std::span<const QueryPair> parameters);
    // What a read reads, in words: "channel shop/orders", "entity type shop/customers in prod".
    static std::string Read(const contracts::RouteRead& read, std::string_view environment);
    // "59 s", "1 min", "23 h", "1 d": whole units, cut off; a negative count is "0 s".
    static std::string Age(std::int64_t seconds);
};

}  // namespace duvran::cli
