/*
 * Turns doubles and integers into text and back by rules that do not depend on the machine's
 * locale. Both double formatters deal with NaN, infinities and zero first, then lay out the
 * decimal digits and exponent that ShortestDigits extracts, so rounding happens on characters and
 * not in binary arithmetic. The integer FormatGrouped writes plain digits and hands them to the
 * text overload, which puts in the commas. The parsers take the whole text or give nullopt, and
 * ParseInt32 narrows what ParseInt64 returns. The one lasting state is the C locale handle that
 * ParseDouble makes on its first call.
 */
#include "platform/text/Numbers.h"

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace duvran::text {

namespace {

// The shortest decimal digits that read back to the value (no trailing zeros, at least one digit)
// and the decimal exponent of the first of them: 1234.5 gives "12345" and 3. The value is finite
// and not zero.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    explicit ShortestDigits(double value) {
        char buffer[64];
        // With no precision given, to_chars writes the shortest form that round-trips: 1234.5
        // becomes "1.2345e+03", which the lines below split at the 'e'.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
        negative = sci.front() == '-';
        if (negative) sci.remove_prefix(1);
        std::size_t e = sci.find('e');
        for (char c : sci.substr(0, e)) {
            if (c != '.') digits.push_back(c);
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        // from_chars takes a leading '-' but not a '+', so a '+' is stepped over; otherwise
        // exponent would stay 0 for 1e+20.
        std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    }
};

}  // namespace

std::string FormatDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return std::signbit(value) ? "-0" : "0";

    const ShortestDigits shortest(value);
    const std::string& digits = shortest.digits;
    const int exponent = shortest.exponent;
    std::string out = shortest.negative ? "-" : "";
    int digitCount = static_cast<int>(digits.size());
    int scale = exponent + 1;  // digits before the decimal point
    // The limit grows with the digits, so a 17-digit whole number still prints in full, while 1e15
    // (one digit, scale 16) goes to exponent form.
    int maxDigits = digitCount > 15 ? digitCount : 15;
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (digitCount > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    // 0.05 has digits "5" and exponent -2, so scale is -1: "0.", one zero, then "5".
    if (scale <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += digits;
    } else if (scale >= digitCount) {
        // The digits end before the decimal point: 1200 is "12" with scale 4, so two zeros are
        // added.
        out += digits;
        out.append(static_cast<std::size_t>(scale - digitCount), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(scale));
        out += '.';
        out.append(digits, static_cast<std::size_t>(scale));
    }
    return out;
}

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    decimals = std::clamp(decimals, 0, 30);
    // ShortestDigits must not be given zero, so it ends here; negative zero loses its sign, unlike
    // in FormatDouble.
    if (value == 0) return decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');

    // The digits as the value prints, rounded at the wanted place: a 5 there goes away from zero, so
    // 12.25 gives 12.3 whatever the binary value's last bits say.
    const ShortestDigits shortest(value);
    // Whole-number digits, then the fraction's, with no exponent left.
    const int scale = shortest.exponent + 1;
    std::string fixed;
    if (scale <= 0) {
        // Leading zeros supply one whole digit and those after the point: 0.04 has scale -1 and
        // becomes "004", read as 0.04.
        fixed.assign(static_cast<std::size_t>(1 - scale), '0');
        fixed += shortest.digits;
    } else {
        fixed = shortest.digits;
        if (static_cast<int>(fixed.size()) < scale)
            fixed.append(static_cast<std::size_t>(scale) - fixed.size(), '0');
    }
    const std::size_t whole = static_cast<std::size_t>(std::max(scale, 1));
    const std::size_t keep = whole + static_cast<std::size_t>(decimals);
    // Looking at the first dropped digit is enough for half away from zero. It has to be read
    // before the resize cuts it off.
    bool up = fixed.size() > keep && fixed[keep] >= '5';
    fixed.resize(keep, '0');
    // The carry runs left through the nines. 9.96 to one decimal keeps "99", turns it into "00"
    // and gains a leading '1', giving "100", printed as "10.0".
    if (up) {
        std::size_t at = keep;
        while (at > 0 && fixed[at - 1] == '9') fixed[--at] = '0';
        if (at == 0) {
            fixed.insert(fixed.begin(), '1');
        } else {
            ++fixed[at - 1];
        }
    }
    // Counted from the right because a carry may have added a whole digit, which makes `whole` one
    // too small.
    const std::size_t wholeDigits = fixed.size() - static_cast<std::size_t>(decimals);
    std::string out;
    const bool zero = fixed.find_first_not_of('0') == std::string::npos;
    // The sign waits until after rounding, so that -0.04 to one decimal gives "0.0" and not
    // "-0.0".
    if (shortest.negative && !zero) out.push_back('-');
    out.append(fixed, 0, wholeDigits);
    if (decimals > 0) {
        out.push_back('.');
        out.append(fixed, wholeDigits);
    }
    return out;
}

std::string FormatGrouped(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return FormatGrouped(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string FormatGrouped(std::string_view number) {
    const std::size_t first = number.starts_with('-') ? 1 : 0;
    const std::size_t end = std::min(number.find('.'), number.size());
    // Only the part between the sign and the point must be digits. "1E+20" has its 'E' before the
    // end and comes back unchanged, as does text with no whole digits, such as ".5".
    if (end <= first || number.find_first_not_of("0123456789", first) < end) return std::string(number);
    std::string out;
    out.reserve(number.size() + (end - first) / 3);
    out.append(number, 0, first);
    for (std::size_t i = first; i < end; ++i) {
        // A comma goes where a multiple of three digits remains: in "1234567" before '2' (six
        // left) and '5' (three left). The i > first test keeps "123" from starting with one.
        if (i > first && (end - i) % 3 == 0) out.push_back(',');
        out.push_back(number[i]);
    }
    out.append(number, end);
    return out;
}

// The grammar is checked by hand first, because strtod_l alone would also take leading white
// space, hexadecimal, "inf" and "nan", and would stop quietly at trailing text.
std::optional<double> ParseDouble(std::string_view text) {
    std::size_t at = 0;
    auto digitsFrom = [&](std::size_t& i) {
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t whole = digitsFrom(at);
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digitsFrom(at);
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
    if (whole == 0 && fraction == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digitsFrom(at) == 0) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    // strtod_l in the C locale rounds correctly and turns overflow into an infinity and underflow
    // into zero, which is what the text means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // A string_view need not end in a null character, which strtod_l relies on to find the end.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::optional<std::int64_t> ParseInt64(std::string_view text, bool allowSign) {
    bool negative = false;
    if (allowSign && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed: the step is
        // allowed only if magnitude * 10 + digit still fits in 64 bits.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative side reaches one further, to 9223372036854775808. That magnitude has no
        // positive int64 to negate, so the minimum is returned directly.
        if (magnitude > kMax + 1) return std::nullopt;
        return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> ParseInt32(std::string_view text, bool allowSign) {
    // Signs, stray characters and 64-bit overflow are settled there; "2147483648" passes that call
    // and is refused by the range test below.
    auto value = ParseInt64(text, allowSign);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

}  // namespace duvran::text
