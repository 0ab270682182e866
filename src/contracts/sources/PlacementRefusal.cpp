/*
 * Takes a line about a draining agent apart into two text fields and the moment draining began.
 * TryReadDrainingAgent cuts the line at fixed words and hands the rest to ParseRoundTripMoment,
 * which accepts one exact timestamp layout and gives the UTC instant and the written offset. Both
 * return nothing as soon as a part doesn't fit.
 */
#include "contracts/sources/PlacementRefusal.h"

#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {

namespace {

// The value of `count` ASCII digits at `at`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!text::IsAsciiDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, or the index leaves the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Moment> PlacementRefusal::ParseRoundTripMoment(std::string_view text, std::int32_t& offsetMinutes) {
    // 0123456789012345678901234567
    // yyyy-MM-ddTHH:mm:ss.fffffff
    constexpr std::size_t kLocalLength = 27;
    // 28 characters with Z, 33 with an offset such as +02:00. The fixed lengths also keep the
    // indexing below in range.
    if (text.size() != kLocalLength + 1 && text.size() != kLocalLength + 6) return std::nullopt;
    for (auto [at, c] : {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {19, '.'}}) {
        if (text[at] != c) return std::nullopt;
    }
    int year = Digits(text, 0, 4);
    int month = Digits(text, 5, 2);
    int day = Digits(text, 8, 2);
    int hour = Digits(text, 11, 2);
    int minute = Digits(text, 14, 2);
    int second = Digits(text, 17, 2);
    int fraction = Digits(text, 20, 7);
    // Digits gives -1 for anything but digits, which the lower bounds catch. The day test stands
    // last because DaysInMonth needs a valid month.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || fraction < 0 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    int offset = 0;
    std::string_view zone = text.substr(kLocalLength);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
        int hours = Digits(zone, 1, 2);
        int minutes = Digits(zone, 4, 2);
        if (hours < 0 || minutes < 0 || minutes > 59 || hours * 60 + minutes > 14 * 60) return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    Ticks local = std::chrono::days(days) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                  std::chrono::seconds(second) + Ticks(fraction);
    // 01:00 at +02:00 is 23:00 UTC of the day before, so a valid local date can still leave the
    // allowed years.
    Ticks utc = local - std::chrono::minutes(offset);
    // The instant itself must be a date between the years 1 and 9999.
    if (utc < std::chrono::days(DaysFromCivil(1, 1, 1)) || utc >= std::chrono::days(DaysFromCivil(10000, 1, 1))) {
        return std::nullopt;
    }
    // Written only on success, so a failed parse leaves the caller's value alone.
    offsetMinutes = offset;
    return Moment(utc);
}

std::optional<DrainingAgent> PlacementRefusal::TryReadDrainingAgent(std::string_view line) {
    constexpr std::string_view kLead = "agent ";
    constexpr std::string_view kDraining = " draining since ";
    if (!line.starts_with(kLead)) return std::nullopt;
    std::size_t space = line.find(' ', kLead.size());
    // The last match counts, so the second field may itself hold these words.
    std::size_t draining = line.rfind(kDraining);
    // With no second field, as in "agent a1 draining since ...", both positions are 8 and the line
    // is turned down.
    if (space == std::string_view::npos || draining == std::string_view::npos || space >= draining) return std::nullopt;
    std::int32_t offset = 0;
    auto since = ParseRoundTripMoment(line.substr(draining + kDraining.size()), offset);
    if (!since) return std::nullopt;
    return DrainingAgent{std::string(line.substr(kLead.size(), space - kLead.size())),
                         std::string(line.substr(space + 1, draining - space - 1)), *since, offset};
}

}  // namespace duvran::contracts
