// Number text read and written the same way on every machine: never through the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::text {

// The shortest text that reads back to the same double, laid out as the platform's runtime
// writes it: fixed notation for decimal exponents from -5 up to (but not including) 15 or the
// digit count, otherwise "d.dddE+XX" with at least two exponent digits. So 1 → "1", 0.1 → "0.1",
// 1e20 → "1E+20", 1e-5 → "1E-05", -0.0 → "-0", infinities "Infinity"/"-Infinity", NaN "NaN".
std::string FormatDouble(double value);

// The value with exactly `decimals` digits after the point (0 to 30; none and no point for 0),
// never in exponent form: the digits FormatDouble shows, rounded half away from zero. So 12.25 →
// "12.3", 12.24 → "12.2", 1 → "1.0" (one decimal), -0.04 → "0.0". Infinities and NaN as FormatDouble.
std::string FormatFixed(double value, int decimals);

// A whole number with its digits grouped in threes by ",", as counts read in sentences: 1234567 →
// "1,234,567", -1000 → "-1,000". Every 64-bit value, the most negative too.
std::string FormatGrouped(std::int64_t value);
// The same grouping of the whole digits of a number's text, of any length: "-1234567.25" →
// "-1,234,567.25". Text that is not [-]digits[.digits...] ("NaN", "Infinity", "1E+20") is kept.
std::string FormatGrouped(std::string_view number);

// [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits], nothing else (no white space).
// A value beyond the double range reads as an infinity, one below it as zero.
std::optional<double> ParseDouble(std::string_view text);

// ASCII digits with at most one leading '+' or '-' (only when allowSign), no white space.
std::optional<std::int64_t> ParseInt64(std::string_view text, bool allowSign = true);
std::optional<std::int32_t> ParseInt32(std::string_view text, bool allowSign = true);

}  // namespace duvran::text
