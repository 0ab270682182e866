/*
 * Converts between ISO 8601 text and counts of 100 ns ticks since 1970-01-01. Both parsers move
 * one position through the text, check each field as they go, turn the calendar fields into
 * seconds and subtract the offset to reach UTC. Formatting goes the other way, splitting ticks
 * into days, time of day and fraction with divisions that round down, so that moments before 1970
 * come out right. A text without an offset is UTC to one parser, while the other asks the C
 * library for the machine's offset at that local time.
 */
#include "platform/time/Iso8601.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace duvran {

// Counts in years that begin on 1 March, so the leap day falls at the end of a year and doesn't
// disturb the month formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down.
    // Year -1 then gives era -1 and yoe 399, which keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The -3 wraps when converted to unsigned, and the sum still comes out as 0 for March up to 9
    // for December; January and February become 10 and 11.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {
// All or nothing: the position and the result change only when all count characters are digits.
// Signs and blanks are refused.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    out = value;
    return true;
}

// The month indexes the table, so it must already be known to lie in 1..12.
unsigned DaysInMonth(int year, int month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}


// "yyyy-MM-dd" of a day that exists.
bool ReadDate(std::string_view text, std::size_t& at, int& year, int& month, int& day) {
    // The tests run left to right, and each size check must come before the read that advances the
    // position.
    if (!Digits(text, at, 4, year) || at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, month) ||
        at >= text.size() || text[at++] != '-' || !Digits(text, at, 2, day)) {
        return false;
    }
    // The month range is tested before DaysInMonth, which would otherwise read outside its table.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && static_cast<unsigned>(day) <= DaysInMonth(year, month);
}

std::int64_t SecondsFromCivil(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

// "." and 1 to maxDigits digits, as 100 ns ticks (digits beyond the seventh dropped).
bool ReadFraction(std::string_view text, std::size_t& at, std::size_t maxDigits, std::int64_t& fraction) {
    // The caller has already seen the '.' here and passes fraction as 0, because the digits are
    // accumulated onto it.
    ++at;
    std::size_t count = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Digits after the seventh are still counted, so that maxDigits applies to the whole run.
        if (count < 7) fraction = fraction * 10 + (text[at] - '0');
        ++count, ++at;
    }
    if (count == 0 || count > maxDigits) return false;
    // Scales a short fraction up to ticks: ".5" reads as 5 and is multiplied by 10 six times,
    // giving 5,000,000.
    for (std::size_t k = count; k < 7; ++k) fraction *= 10;
    return true;
}
}  // namespace

std::optional<Moment> ParseIsoMoment(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDate(text, at, year, month, day)) return std::nullopt;
    std::int64_t fraction = 0;
    std::int64_t offsetMinutes = 0;
    if (at < text.size()) {
        if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
        ++at;
        if (!Digits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, minute)) {
            return std::nullopt;
        }
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!Digits(text, at, 2, second)) return std::nullopt;
            if (at < text.size() && text[at] == '.' && !ReadFraction(text, at, SIZE_MAX, fraction)) {
                return std::nullopt;
            }
        }
        // A leap second written as :60 and an hour of 24 are both refused.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (at < text.size()) {
            char c = text[at++];
            if (c == 'Z' || c == 'z') {
                if (at != text.size()) return std::nullopt;
            } else if (c == '+' || c == '-') {
                int oh = 0, om = 0;
                // Hours and minutes are limited separately here, so +14:59 passes;
                // ParseIsoDateTimeOffset limits their sum instead.
                if (!Digits(text, at, 2, oh) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, om) ||
                    at != text.size() || oh > 14 || om > 59) {
                    return std::nullopt;
                }
                offsetMinutes = (c == '+' ? 1 : -1) * (oh * 60 + om);
            } else {
                return std::nullopt;
            }
        }
    }
    // A positive offset is ahead of UTC, so it is subtracted: 10:00+02:00 is 08:00Z.
    std::int64_t seconds = SecondsFromCivil(year, month, day, hour, minute, second) - offsetMinutes * 60;
    // Years of four digits keep this within 64 bits: the end of 9999 is about 2.5e11 seconds, or
    // 2.5e18 ticks.
    return Moment(Ticks(seconds * 10'000'000 + fraction));
}

std::string FormatIsoMoment(Moment moment) {
    std::int64_t ticks = moment.time_since_epoch().count();
    // Rounds down rather than toward zero, so the fraction is never negative. One tick before 1970
    // gives second -1 and fraction 9,999,999, printed as 23:59:59.9999999 on 1969-12-31.
    std::int64_t seconds = ticks >= 0 ? ticks / 10'000'000 : -((-ticks + 9'999'999) / 10'000'000);
    std::int64_t fraction = ticks - seconds * 10'000'000;
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - days * 86400;
    // civil_from_days
    std::int64_t z = days + 719468;
    // Undoes DaysFromCivil step by step, with the same March-based years and 400-year eras.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, the
    // final term makes the dividend 145999 and the year 399; without it the year would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                          static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                          static_cast<long long>(rest % 60));
    std::string out(buffer, static_cast<std::size_t>(n));
    if (fraction != 0) {
        char digits[8];
        // The zero padding holds each digit's place, so 50 ticks become "0000050" and, once
        // trimmed, "000005".
        std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(fraction));
        std::string f(digits);
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += '.' + f;
    }
    out += 'Z';
    return out;
}

std::optional<DateTimeOffset> ParseIsoDateTimeOffset(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDate(text, at, year, month, day)) return std::nullopt;
    std::int64_t fraction = 0;
    // Stays empty until an offset is read, which keeps a written "Z" apart from no offset at all.
    std::optional<std::int32_t> offset;
    if (at < text.size()) {
        if (text[at++] != 'T') return std::nullopt;
        if (!Digits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, minute)) {
            return std::nullopt;
        }
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!Digits(text, at, 2, second)) return std::nullopt;
            if (at < text.size() && text[at] == '.' && !ReadFraction(text, at, 16, fraction)) return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (at < text.size()) {
            char sign = text[at++];
            if (sign == 'Z') {
                offset = 0;
            } else if (sign == '+' || sign == '-') {
                int hours = 0, minutes = 0;
                if (!Digits(text, at, 2, hours)) return std::nullopt;
                if (at < text.size() && text[at] == ':') {
                    ++at;
                    if (!Digits(text, at, 2, minutes) || minutes > 59) return std::nullopt;
                }
                // The sum is limited, so +14:00 passes and +14:01 doesn't.
                if (hours * 60 + minutes > 14 * 60) return std::nullopt;
                offset = (sign == '+' ? 1 : -1) * (hours * 60 + minutes);
            } else {
                return std::nullopt;
            }
            if (at != text.size()) return std::nullopt;
        }
    }
    std::int64_t localSeconds = SecondsFromCivil(year, month, day, hour, minute, second);
    if (!offset) offset = LocalOffsetMinutes(localSeconds);
    Moment utc{Ticks{(localSeconds - std::int64_t{*offset} * 60) * 10'000'000 + fraction}};
    // An offset can carry a date in year 1 or 9999 over the edge of the range, so the check is
    // made on the UTC moment.
    if (utc < kMinMoment || utc > kMaxMoment) return std::nullopt;
    return DateTimeOffset{utc, *offset};
}

std::string FormatIsoDateTimeOffset(const DateTimeOffset& value) {
    std::string out = FormatIsoMoment(value.Local());
    out.pop_back();  // the 'Z' of a UTC text
    // The sign is written separately, so the division needs a positive number: -90 becomes
    // "-01:30".
    std::int32_t minutes = value.offsetMinutes < 0 ? -value.offsetMinutes : value.offsetMinutes;
    char offset[8];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", value.offsetMinutes < 0 ? '-' : '+', minutes / 60 % 100,
                  minutes % 60);
    return out + offset;
}

std::int32_t LocalOffsetMinutes(std::int64_t localSeconds) {
    auto offsetAt = [](std::int64_t utcSeconds) -> std::int64_t {
        std::time_t at = static_cast<std::time_t>(utcSeconds);
        std::tm parts{};
        return localtime_r(&at, &parts) ? parts.tm_gmtoff : 0;
    };
    // The offsets a day before and after bracket any change of offset near this time; the right one
    // is the one that maps the local time back onto itself.
    std::int64_t before = offsetAt(localSeconds - 86400);
    std::int64_t after = offsetAt(localSeconds + 86400);
    // With clocks going from +60 to +120 minutes at 02:00, a local 02:30 fits neither offset; when
    // they go back, it fits both. The smaller one, 60, is taken either way.
    bool beforeFits = offsetAt(localSeconds - before) == before;
    bool afterFits = offsetAt(localSeconds - after) == after;
    std::int64_t offset = beforeFits && !afterFits ? before : !beforeFits && afterFits ? after : std::min(before, after);
    // Offsets come in seconds, and a part below one minute is dropped: 1172 seconds give 19
    // minutes.
    return static_cast<std::int32_t>(offset / 60);
}

}  // namespace duvran
