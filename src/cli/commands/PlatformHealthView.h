// The words of the platform health view that other commands print as well: a part kind's readable
// word and how far back a telemetry store keeps its data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/api/PlatformStorage.h"
#include "platform/time/Time.h"

namespace duvran::cli {

struct PlatformHealthView {
    // "log-store" gives "log store", "backend" "backend node" and so on; any other kind as it is.
    static std::string PartWord(std::string_view kind);
    // None without a retention; else "up to 30 days", or, once the cap is reached with a kept-from
    // time, "up to 12 days instead of up to 30".
    static std::optional<std::string> KeptUpTo(const contracts::PlatformStore& store, Moment now);
    // "1 day" or "<n> days" (0 and negative counts included); a duration counts its days rounded,
    // halves to even.
    static std::string Days(std::int64_t days);
    static std::string Days(Ticks duration);
};

}  // namespace duvran::cli
