// Log line identifiers, the words and quoting of the log query language, the limits of log reads
// and the integration named by a log resource.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/time/Moment.h"

namespace duvran::contracts {

struct LogLineId {
    std::int64_t High = 0;
    std::uint64_t Low = 0;  // the low 56 bits are written

    // 15 bytes (High big-endian, then the low 7 bytes of Low) in base64url without padding.
    std::string ToString() const;
    // Only the canonical 20-character form, with High not negative and Low at most 2^53 - 1.
    static std::optional<LogLineId> TryParse(std::optional<std::string_view> text);
    bool operator==(const LogLineId&) const = default;
};

struct LogQueryLanguage {
    static constexpr std::array<std::pair<std::string_view, int>, 9> Levels{{
        {"trace", 1},
        {"debug", 5},
        {"info", 9},
        {"information", 9},
        {"warn", 13},
        {"warning", 13},
        {"error", 17},
        {"fatal", 21},
        {"critical", 21},
    }};
    static constexpr std::array<std::string_view, 6> LevelNames{"trace", "debug", "info", "warn", "error", "fatal"};
    static constexpr std::array<std::string_view, 9> AllNames{"trace", "debug", "info",  "information", "warn",
                                                              "warning", "error", "fatal", "critical"};

    // The severity of a level word, ignoring case; none for another word.
    static std::optional<int> SeverityOf(std::string_view word);
    // The main level word of a severity from 1 to 24, or none.
    static std::optional<std::string_view> LevelOf(int severity);
    // The value as a double-quoted search text.
    static std::string Quote(std::string_view value);
    // The first character that breaks the search (an open quote, '#', '|', a stray ')' or an
    // unclosed '('), or none.
    static std::optional<char> EscapeOf(std::string_view search);
};

struct LogReadLimits {
    static constexpr int kMaxHistogramIntervals = 2000;
    static std::optional<double> IntervalMilliseconds(std::string_view interval);
    static bool HistogramFits(double intervalMilliseconds, Moment from, Moment to);
};

struct LogResource {
    static std::optional<std::string> IntegrationOf(std::optional<std::string_view> resource,
                                                    std::optional<std::string_view> project);
};

}  // namespace duvran::contracts
