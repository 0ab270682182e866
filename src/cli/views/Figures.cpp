#include "cli/views/Figures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cli/output/Cells.h"
#include "contracts/grammars/DurationGrammar.h"
#include "platform/text/Numbers.h"
#include "platform/time/DateTimeOffset.h"

namespace duvran::cli {

namespace {

// Half away from zero, judged on the fraction of the value as held (0.15 is 0.1499... and its
// product by ten is what decides), the way the hub's own reports round.
double Rounded(double x, int decimals = 0) {
    constexpr double kPowers[] = {1, 10, 100, 1000};
    if (!(std::abs(x) < 1e16)) return x;
    const double power = kPowers[decimals];
    double whole = 0;
    const double fraction = std::modf(x * power, &whole);
    if (std::abs(fraction) >= 0.5) whole += fraction < 0 ? -1 : 1;
    return whole / power;
}

// The digits of a rounded value with that many decimals; FormatFixed drops the sign of a zero.
std::string Fixed(double rounded, int decimals) {
    return text::FormatFixed(rounded, decimals);
}

// At most `decimals` decimals, trailing zeros and a bare point dropped ("0.#", "0.###").
std::string Trimmed(double x, int decimals) {
    std::string text = Fixed(Rounded(x, decimals), decimals);
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

}  // namespace

std::string Figures::Count(double x) {
    return text::FormatGrouped(Fixed(Rounded(x), 0));
}

std::string Figures::Rate(double x) {
    if (std::abs(x) >= 100) return Count(x);
    const int decimals = x != 0 && std::abs(x) < 0.1 ? 2 : 1;
    return Fixed(Rounded(x, decimals), decimals);
}

std::string Figures::Share(double ratio) {
    if (ratio <= 0) return "0 %";
    const double percent = ratio * 100;
    // Something happened, so the share never reads as none.
    if (percent < 0.1) return "0.1 %";
    if (percent >= 10) return Fixed(Rounded(percent), 0) + " %";
    return Trimmed(percent, 1) + " %";
}

std::string Figures::CountWithShare(double part, double whole) {
    return Count(part) + " (" + Share(whole > 0 ? part / whole : 0) + ")";
}

std::string Figures::Duration(double milliseconds) {
    if (milliseconds < 1'000) return Fixed(Rounded(milliseconds), 0) + " ms";
    if (milliseconds < 10'000) return Fixed(Rounded(milliseconds / 100) / 10, 1) + " s";
    if (milliseconds < 120'000) return Fixed(Rounded(milliseconds / 1'000), 0) + " s";
    return Fixed(Rounded(milliseconds / 60'000), 0) + " min";
}

std::string Figures::Memory(double bytes) {
    return Count(bytes / 1'048'576) + " MB";
}

std::string Figures::Time(double seconds) {
    if (std::isnan(seconds)) return {};
    // Held to the moments a date can name, so a wild value shows the first or last day.
    constexpr double kFirst = -62'135'596'800'000.0;
    constexpr double kLast = 253'402'300'799'999.0;
    const double milliseconds = std::clamp(std::trunc(seconds * 1'000), kFirst, kLast);
    const Moment moment{Ticks{static_cast<std::int64_t>(milliseconds) * kTicksPerMillisecond}};
    return Cells::Time(std::clamp(moment, kMinMoment, kMaxMoment));
}

std::string Figures::Of(double value, std::string_view unit) {
    if (unit == "bytes") return Memory(value);
    if (unit == "unix seconds") return Time(value);
    if (unit == "ratio") return Share(value);
    if (unit == "ms") return Duration(value);
    return Plain(value);
}

std::string Figures::Plain(double x) {
    if (x == std::trunc(x) && std::abs(x) < 1e15) return Fixed(Rounded(x), 0);
    return Trimmed(x, 3);
}

std::optional<std::string> Figures::Written(const json::OrderedMap<double>& values, std::string_view key,
                                            const std::function<std::string(double)>& written) {
    if (!written) throw std::invalid_argument("written");
    const double* value = values.Find(key);
    if (!value) return std::nullopt;
    return written(*value);
}

std::string Figures::Kept(Ticks length) {
    constexpr std::int64_t kDay = 864'000'000'000;
    constexpr std::int64_t kHour = 36'000'000'000;
    const std::int64_t ticks = length.count();
    if (ticks > 0 && ticks % kDay == 0) {
        const std::int64_t days = ticks / kDay;
        return days == 1 ? "1 day" : std::to_string(days) + " days";
    }
    if (ticks > 0 && ticks % kHour == 0) {
        const std::int64_t hours = ticks / kHour;
        return hours == 1 ? "1 hour" : std::to_string(hours) + " hours";
    }
    // The hub never keeps data for less than nothing; a reply that says so shows its sign rather
    // than stopping the command.
    if (ticks < 0)
        return "-" + contracts::DurationGrammar::Write(length == Ticks::min() ? Ticks::max() : -length);
    return contracts::DurationGrammar::Write(length);
}

}  // namespace duvran::cli
