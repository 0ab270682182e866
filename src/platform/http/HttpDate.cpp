/*
 * Turns date text into a Moment by trying three fixed layouts in turn. Each try reads the trimmed
 * text through a fresh Cursor in one && chain, which stops at the first part that does not fit.
 * The first layout that fits to the very end hands its numbers to MomentOf, which checks the
 * calendar and clock ranges and does the arithmetic. A refusal there is final: no later layout is
 * tried.
 */
#include "platform/http/HttpDate.h"

#include <array>

#include "platform/http/Headers.h"
#include "platform/time/Iso8601.h"

namespace duvran::http {

namespace {

// The position in the table is the month counted from 0, as MomentOf expects: "Nov" gives 10.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};

// Reads from the front of `text`, failing softly: every step returns false once a part is missing.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // The match is exact, case included. A failed one leaves text_ where it was, which lets OneOf
    // try word after word.
    bool Literal(std::string_view expected) {
        if (text_.substr(0, expected.size()) != expected) return false;
        text_.remove_prefix(expected.size());
        return true;
    }
    // Exactly `count` digits, or with `padded` a blank then count-1 digits (asctime's day).
    bool Digits(std::size_t count, int& value, bool padded = false) {
        if (text_.size() < count) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text_[i];
            // The skipped blank still counts towards `count`: " 6" reads as 6 and takes two
            // characters.
            if (padded && i == 0 && c == ' ') continue;
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        text_.remove_prefix(count);
        return true;
    }
    template <std::size_t N>
    bool OneOf(const std::array<std::string_view, N>& words, int& index) {
        for (std::size_t i = 0; i < N; ++i) {
            if (Literal(words[i])) {
                index = static_cast<int>(i);
                return true;
            }
        }
        return false;
    }
    bool Time(int& hour, int& minute, int& second) {
        return Digits(2, hour) && Literal(":") && Digits(2, minute) && Literal(":") && Digits(2, second);
    }
    bool AtEnd() const { return text_.empty(); }

  private:
    std::string_view text_;
};

std::optional<Moment> MomentOf(int year, int month, int day, int hour, int minute, int second) {
    static constexpr std::array<int, 12> kLengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table gives February 29 days, and the last test takes the 29th away outside leap years:
    // 1900 is refused, 2000 passes.
    if (day < 1 || day > kLengths[static_cast<std::size_t>(month)] || (month == 1 && day == 29 && !leap)) {
        return std::nullopt;
    }
    // The numbers are read from digits alone, so none is negative. Second 60 is let through for
    // leap seconds and carries over in the sum: 23:59:60 becomes 00:00:00 of the next day.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month + 1), static_cast<unsigned>(day));
    std::chrono::seconds since = std::chrono::hours(days * 24) + std::chrono::hours(hour) +
                                 std::chrono::minutes(minute) + std::chrono::seconds(second);
    return Moment(std::chrono::duration_cast<Ticks>(since));
}

}  // namespace

std::optional<Moment> ParseHttpDate(std::string_view text) {
    text = TrimBlanks(text);
    int weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    {
        // A text starting with "Sunday" also passes the day table here, as "Sun", but then fails
        // at ", " and falls to the next layout.
        Cursor c(text);  // Sun, 06 Nov 1994 08:49:37 GMT
        if (c.OneOf(kDays, weekday) && c.Literal(", ") && c.Digits(2, day) && c.Literal(" ") &&
            c.OneOf(kMonths, month) && c.Literal(" ") && c.Digits(4, year) && c.Literal(" ") &&
            c.Time(hour, minute, second) && c.Literal(" GMT") && c.AtEnd()) {
            return MomentOf(year, month, day, hour, minute, second);
        }
    }
    {
        Cursor c(text);  // Sunday, 06-Nov-94 08:49:37 GMT
        if (c.OneOf(kLongDays, weekday) && c.Literal(", ") && c.Digits(2, day) && c.Literal("-") &&
            c.OneOf(kMonths, month) && c.Literal("-") && c.Digits(2, year) && c.Literal(" ") &&
            c.Time(hour, minute, second) && c.Literal(" GMT") && c.AtEnd()) {
            // Two-digit years from 70 are read as 19xx, the rest as 20xx, as most readers do.
            return MomentOf(year + (year < 70 ? 2000 : 1900), month, day, hour, minute, second);
        }
    }
    {
        // Numbers left behind by the failed tries do no harm, since each one is read again before
        // it is used.
        Cursor c(text);  // Sun Nov  6 08:49:37 1994
        if (c.OneOf(kDays, weekday) && c.Literal(" ") && c.OneOf(kMonths, month) && c.Literal(" ") &&
            c.Digits(2, day, true) && c.Literal(" ") && c.Time(hour, minute, second) && c.Literal(" ") &&
            c.Digits(4, year) && c.AtEnd()) {
            return MomentOf(year, month, day, hour, minute, second);
        }
    }
    return std::nullopt;
}

}  // namespace duvran::http
