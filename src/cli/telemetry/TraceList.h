// A listed page of traces: its table, and the notes of how many matched or failed in the window
// and how long the hub keeps traces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contracts/api/Traces.h"

namespace duvran::cli {

class Session;

struct TraceList {
    // The table on standard output, then the two notes on standard error. `newest`: the first page
    // (neither --before nor --after was given).
    static void Write(Session& session, const contracts::TracePage& page, bool errorsOnly, bool newest);

    // `shown` is the number of traces on the page as words ("the newest 20").
    static std::string Matched(const contracts::TracePage& page, std::string_view shown);
    // The note of a list of failed traces only.
    static std::string Failed(const contracts::TracePage& page, std::string_view shown);
    // None when the page gives no retention: a store that keeps nothing has no traces to list.
    static std::optional<std::string> Kept(const contracts::TracePage& page);
};

}  // namespace duvran::cli
