// Numbers as every telemetry view shows them to people: counts, rates, shares, durations, memory,
// moments and how long a store keeps data. The same text on every machine (no locale), rounded half
// away from zero on the double as held, and never "-0": a figure that rounds to zero has no sign.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/OrderedMap.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

struct Figures {
    // Rounded to a whole number, thousands grouped by ",": 1,234,567.
    static std::string Count(double x);
    // Count from 100 up; below, two decimals under 0.1 (but not at 0), else one: 12.3, 0.05, 0.0.
    static std::string Rate(double x);
    // A ratio (1 = all) in per cent: "0 %" at or below zero, at least "0.1 %" above it, whole from
    // 10 % up, else at most one decimal.
    static std::string Share(double ratio);
    // "12 (0.4 %)"; the share is 0 when the whole is not above 0.
    static std::string CountWithShare(double part, double whole);
    // Milliseconds as "ms", "s" (one decimal below ten seconds) or "min", the band chosen on the
    // unrounded value.
    static std::string Duration(double milliseconds);
    // Bytes as whole megabytes (of 1,048,576 bytes): "256 MB".
    static std::string Memory(double bytes);
    // Unix seconds as "yyyy-MM-dd HH:mm UTC", taken to the whole millisecond.
    static std::string Time(double seconds);
    // By the unit's exact word: "bytes", "unix seconds", "ratio", "ms"; any other is Plain.
    static std::string Of(double value, std::string_view unit);
    // A whole number below 1e15 without separators, anything else with at most three decimals.
    static std::string Plain(double x);
    // written(the value of key) when values holds it. An empty operation is a programming error.
    static std::optional<std::string> Written(const json::OrderedMap<double>& values, std::string_view key,
                                              const std::function<std::string(double)>& written);
    // "7 days", "1 day", "36 hours", "1 hour"; any other length as duration text ("1h30m").
    static std::string Kept(Ticks length);
};

}  // namespace duvran::cli
