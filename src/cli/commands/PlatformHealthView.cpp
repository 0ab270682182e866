/*
 * Words platform health facts for printing: part kinds, day counts and how far back a store keeps
 * data. Durations are turned into days either by rounding (a configured retention) or by rounding
 * down (the time really kept), and both pass through Capped before Days adds the unit.
 */
#include "cli/commands/PlatformHealthView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace duvran::cli {

namespace {

// A tick is 100 ns, ten million to the second. The double serves rounding, the integer exact
// division.
constexpr double kTicksPerDay = 24.0 * 3600 * 10'000'000;
constexpr std::int64_t kWholeTicksPerDay = std::int64_t{24} * 3600 * 10'000'000;

// The view counts past the largest 32-bit number as that number.
std::int64_t Capped(double days) {
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    constexpr double kLeast = std::numeric_limits<std::int32_t>::min();
    // NaN passes through clamp and has no integer value, so it becomes 0 first. Clamping before
    // the cast keeps the conversion in range.
    if (std::isnan(days)) return 0;
    return static_cast<std::int64_t>(std::clamp(days, kLeast, kMost));
}

std::int64_t RoundedDays(Ticks duration) {
    // nearbyint rounds halves to even in the default rounding mode.
    return Capped(std::nearbyint(static_cast<double>(duration.count()) / kTicksPerDay));
}

}  // namespace

std::string PlatformHealthView::PartWord(std::string_view kind) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"apim", "apim instance"},
        {"backend", "backend node"},
        {"log-store", "log store"},
        {"trace-store", "trace store"},
        {"metric-store", "metric store"},
        {"message-server", "message server"},
        {"message-storage", "message storage"},
    };
    for (const auto& [known, word] : kWords) {
        if (known == kind) return std::string(word);
    }
    return std::string(kind);
}

std::optional<std::string> PlatformHealthView::KeptUpTo(const contracts::PlatformStore& store, Moment now) {
    if (!store.retention) return std::nullopt;
    const std::int64_t retention = RoundedDays(*store.retention);
    // A missing flag counts as not reached; without a kept-from time the plain retention is
    // printed.
    if (store.capReached.value_or(false) && store.keptFrom) {
        const Ticks kept = now - store.keptFrom->utc;
        // Whole days, cut down to the number below, also for a kept-from time in the future.
        const std::int64_t whole =
            kept.count() / kWholeTicksPerDay - (kept.count() % kWholeTicksPerDay < 0 ? 1 : 0);
        return "up to " + Days(Capped(static_cast<double>(whole))) + " instead of up to " +
               std::to_string(retention);
    }
    return "up to " + Days(retention);
}

std::string PlatformHealthView::Days(std::int64_t days) {
    return days == 1 ? std::string("1 day") : std::to_string(days) + " days";
}

std::string PlatformHealthView::Days(Ticks duration) {
    return Days(RoundedDays(duration));
}

}  // namespace duvran::cli
