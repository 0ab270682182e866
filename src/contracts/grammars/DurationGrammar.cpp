/*
 * Reads and writes durations from one unit table. TryRead takes pairs of number and unit and uses
 * table positions to enforce their order; Write divides by the same units from the top down. Both
 * count in whole milliseconds and convert to or from ticks at the edge.
 */
#include "contracts/grammars/DurationGrammar.h"

#include <array>
#include <stdexcept>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {
struct Unit {
    std::string_view name;
    std::int64_t milliseconds;
};
// The order matters: TryRead's order check, Write's division and its test on the first two entries
// all go by position. A year counts as 365 days.
constexpr std::array<Unit, 7> kUnits{{
    {"y", 31'536'000'000},
    {"w", 604'800'000},
    {"d", 86'400'000},
    {"h", 3'600'000},
    {"m", 60'000},
    {"s", 1'000},
    {"ms", 1},
}};
}  // namespace

int DurationGrammar::IndexOf(std::string_view unit) {
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        if (kUnits[i].name == unit) return static_cast<int>(i);
    }
    return -1;
}

bool DurationGrammar::TryRead(std::string_view text, Ticks& duration) {
    duration = Ticks::zero();
    if (text.empty()) return false;
    // A bare 0 is the one number accepted without a unit.
    if (text == "0") return true;
    std::int64_t total = 0;
    int smallest = 0;
    std::size_t at = 0;
    // Each turn takes a run of digits and then a run of non-digits. "1h30m" yields 1 h and 30 m;
    // "1.5h" yields the unit ".", which isn't in the table.
    while (at < text.size()) {
        std::size_t digitsStart = at;
        while (at < text.size() && text::IsAsciiDigit(text[at])) ++at;
        std::size_t unitStart = at;
        while (at < text.size() && !text::IsAsciiDigit(text[at])) ++at;
        std::string_view digits = text.substr(digitsStart, unitStart - digitsStart);
        std::string_view unitText = text.substr(unitStart, at - unitStart);
        if (digits.empty() || unitText.empty()) return false;

        // Digits beyond what a signed 64-bit number holds fail; anything that large also fails the
        // unit bound below, so the count is bounded before it is multiplied.
        std::int64_t number = 0;
        for (char c : digits) {
            // Testing before the multiplication keeps the signed arithmetic from overflowing.
            if (number > (INT64_MAX - (c - '0')) / 10) return false;
            number = number * 10 + (c - '0');
        }
        int index = IndexOf(unitText);
        // The lowest position still allowed is one past the last unit. In "30m1h", m is at 4 and
        // raises it to 5, so h at 3 is refused.
        if (index < smallest) return false;  // unknown (-1), out of order or repeated
        const Unit& unit = kUnits[static_cast<std::size_t>(index)];
        // Dividing the limit bounds the product before it is computed, so the sum below stays
        // under twice the limit and can't overflow.
        if (number > kMaxMilliseconds / unit.milliseconds) return false;
        total += number * unit.milliseconds;
        if (total > kMaxMilliseconds) return false;
        smallest = index + 1;
    }
    // Set only once the whole text has been read, so a failure in a later pair leaves the zero
    // from the start.
    duration = Ticks(total * kTicksPerMillisecond);
    return true;
}

std::optional<Ticks> DurationGrammar::Read(std::string_view text) {
    Ticks duration;
    if (!TryRead(text, duration)) return std::nullopt;
    return duration;
}

std::string DurationGrammar::Write(Ticks duration) {
    if (duration < Ticks::zero()) throw std::invalid_argument("duration");
    // Anything below a millisecond is dropped, so a shorter duration is written as "0s".
    std::int64_t remaining = duration.count() / kTicksPerMillisecond;
    if (remaining == 0) return "0s";
    std::string out;
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        const Unit& unit = kUnits[i];
        // 14 days are written as 2w, but 10 days as 10d rather than 1w3d.
        if (i < 2 && remaining % unit.milliseconds != 0) continue;  // years and weeks only when exact
        std::int64_t count = remaining / unit.milliseconds;
        if (count > 0) {
            out += std::to_string(count);
            out += unit.name;
            remaining %= unit.milliseconds;
        }
    }
    return out;
}

std::string DurationGrammar::NotADuration(std::string_view text) {
    return "'" + std::string(text) +
           "' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, largest "
           "first, such as 1d for a day or 1h30m.";
}

}  // namespace duvran::contracts
