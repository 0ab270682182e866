#include "cli/output/ByteSizes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace duvran::cli {

namespace {

constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
constexpr int kLargest = 4;

double InUnit(double count, int unit) {
    if (!(count > 0) || !std::isfinite(count)) return 0;
    return std::ldexp(count, -10 * unit);  // an exact division by 1024 to the power of the unit
}

double RoundHalfEven(double value) {
    double floor = std::floor(value);
    double rest = value - floor;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2) != 0)) return floor + 1;
    return floor;
}

// Two decimals as the runtime rounds them for choosing the unit: scaled by 100, rounded to even,
// scaled back, and left alone from 10^16 on.
double RoundTwoDecimals(double value) {
    if (std::fabs(value) >= 1e16) return value;
    return RoundHalfEven(value * 100) / 100;
}

// "0.##": the value taken to 15 significant digits, then rounded half away from zero to two
// decimals, trailing zeros dropped. Working on the 15 digits (not the binary value) is what makes
// 1.125 and 1.005 round up.
std::string FormatHundredths(double value) {
    if (value == 0) return "0";
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    std::size_t e = text.find('e');
    std::string digits;
    digits.push_back(text[0]);
    digits.append(text.substr(2, e - 2));
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    // digits d0 d1 ... stand for d0.d1d2... × 10^exponent; keep those down to the hundredths.
    int keep = exponent + 1 + 2;
    if (keep < 0) return "0";
    bool up = static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
    if (static_cast<std::size_t>(keep) < digits.size()) digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int at = static_cast<int>(digits.size()) - 1;
        while (at >= 0 && digits[static_cast<std::size_t>(at)] == '9')
            digits[static_cast<std::size_t>(at--)] = '0';
        if (at >= 0) {
            ++digits[static_cast<std::size_t>(at)];
        } else {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    if (digits.empty()) return "0";

    // Lay the digits out around the point: exponent + 1 of them before it.
    int whole = exponent + 1;
    std::string number;
    std::string fraction;
    if (whole <= 0) {
        number = "0";
        fraction.assign(static_cast<std::size_t>(-whole), '0');
        fraction.append(digits);
    } else {
        if (digits.size() < static_cast<std::size_t>(whole))
            digits.resize(static_cast<std::size_t>(whole), '0');
        number = digits.substr(0, static_cast<std::size_t>(whole));
        fraction = digits.substr(static_cast<std::size_t>(whole));
    }
    if (fraction.size() > 2) fraction.resize(2);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) number.append(".").append(fraction);
    return number;
}

}  // namespace

int ByteSizes::UnitOf(double count) {
    int unit = 0;
    while (unit < kLargest && RoundTwoDecimals(InUnit(count, unit)) >= 1024) ++unit;
    return unit;
}

std::string ByteSizes::Number(double count, int unit) {
    return FormatHundredths(InUnit(count, unit));
}

std::string ByteSizes::Of(double count) {
    int unit = UnitOf(count);
    return Number(count, unit) + " " + kUnits[unit];
}

std::string ByteSizes::Share(double used, double total) {
    int totalUnit = UnitOf(total);
    std::string part = UnitOf(used) < totalUnit ? Of(used) : Number(used, totalUnit);
    return part + " of " + Of(total);
}

}  // namespace duvran::cli
