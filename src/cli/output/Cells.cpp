/*
 * Turns times, counts, lists and tags into the short texts of table cells, holding no state
 * between calls. The time formats share one path: an absent moment returns early, any other goes
 * through Split into UTC calendar fields, and fmt lays these out with fixed widths. A hub's
 * date-time first passes Stated, which maps the earliest moment to no value, so that the early
 * return covers it too. The list cells all build on the three-argument form of Joined, where key
 * text is replaced before anything is shown.
 */
#include "cli/output/Cells.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "contracts/json/PrivateKeyText.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

struct Parts {
    int year;
    unsigned month, day, hour, minute, second, millisecond;
};

// Fields are cut, not rounded: 12:34:59.999 stays in minute 34 and second 59, so the coarser
// formats never show a time ahead of the finer ones.
Parts Split(Moment moment) {
    using namespace std::chrono;
    // floor goes to the earlier day even before 1970, which keeps the rest non-negative: 1 ms
    // before the epoch gives day -1 and 86,399,999 ms, thus 23:59:59.999. A truncating cast would
    // give day 0 and a negative rest, which the unsigned fields cannot hold.
    auto days = floor<std::chrono::days>(moment);
    year_month_day date{sys_days(days)};
    auto inDay = moment - days;
    auto ms = duration_cast<milliseconds>(inDay).count();
    // 3,723,004 ms gives hour 1, minute 62 % 60 = 2, second 3723 % 60 = 3 and millisecond 4.
    return Parts{static_cast<int>(date.year()),           static_cast<unsigned>(date.month()),
                 static_cast<unsigned>(date.day()),       static_cast<unsigned>(ms / 3'600'000),
                 static_cast<unsigned>(ms / 60'000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                 static_cast<unsigned>(ms % 1000)};
}

}  // namespace

std::string Cells::Time(std::optional<Moment> moment) {
    if (!moment) return {};
    Parts p = Split(*moment);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", p.year, p.month, p.day, p.hour, p.minute);
}

std::string Cells::Second(std::optional<Moment> moment) {
    if (!moment) return {};
    Parts p = Split(*moment);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", p.year, p.month, p.day, p.hour, p.minute,
                       p.second);
}

std::string Cells::Day(std::optional<Moment> moment) {
    if (!moment) return {};
    Parts p = Split(*moment);
    return fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day);
}

std::string Cells::Millisecond(std::optional<Moment> moment) {
    if (!moment) return {};
    Parts p = Split(*moment);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} UTC", p.year, p.month, p.day, p.hour,
                       p.minute, p.second, p.millisecond);
}

std::optional<Moment> Cells::Stated(const DateTimeOffset& at) {
    if (at.utc == kMinMoment) return std::nullopt;
    return at.utc;
}

std::string Cells::Clock(std::optional<Moment> moment) {
    if (!moment) return "-";
    Parts p = Split(*moment);
    return fmt::format("{:02}:{:02}:{:02}.{:03} UTC", p.hour, p.minute, p.second, p.millisecond);
}

std::string Cells::Ago(Moment moment, Moment now) {
    std::int64_t from = moment.time_since_epoch().count();
    std::int64_t to = now.time_since_epoch().count();
    std::int64_t ticks = 0;
    // On overflow the builtin leaves a wrapped number in ticks, so it is replaced: by the largest
    // age when now is later, by 0 when the moment lies ahead.
    if (__builtin_sub_overflow(to, from, &ticks))
        ticks = to > from ? std::numeric_limits<std::int64_t>::max() : 0;
    if (ticks < 0) ticks = 0;
    // A tick is 100 ns, so ten million make a second.
    constexpr std::int64_t kSecond = 10'000'000;
    auto whole = [&](std::int64_t unit, const char* suffix) {
        std::int64_t count = std::min<std::int64_t>(ticks / unit, std::numeric_limits<std::int32_t>::max());
        return fmt::format("{}{} ago", count, suffix);
    };
    // Limits are compared in ticks before dividing, so 59.9 s reads "59s ago", 60 s "1m ago" and
    // 47 h "1d ago".
    if (ticks < 60 * kSecond) return whole(kSecond, "s");
    if (ticks < 3600 * kSecond) return whole(60 * kSecond, "m");
    if (ticks < 86'400 * kSecond) return whole(3600 * kSecond, "h");
    return whole(86'400 * kSecond, "d");
}

std::string Cells::Ago(const DateTimeOffset& at, Moment now) {
    const std::optional<Moment> stated = Stated(at);
    return stated ? Ago(*stated, now) : std::string();
}

// Zero is a value and shows as "0"; only an absent one gives an empty cell.
std::string Cells::Number(std::optional<std::int64_t> value) {
    return value ? std::to_string(*value) : std::string();
}

std::string Cells::Joined(std::span<const std::string> items) {
    return Joined(items, ", ");
}

std::string Cells::Joined(std::span<const std::string> items, std::string_view separator) {
    // The items are one sequence: a key written over several of them, its begin line cut between two
    // or not, shows as the mark in each, which the joined text alone could not tell.
    contracts::KeyRun run;
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) joined.append(separator);
        // The run carries state from item to item, so Next must see each item once and in order,
        // including those shown unchanged. The separator goes only into the result, never into the
        // run.
        const contracts::KeyRun::Step step = run.Next(items[i]);
        joined.append(step.runs ? contracts::KeyRun::Shown(items[i], step) : items[i]);
    }
    return joined;
}

std::string Cells::Scope(std::span<const std::string> items) {
    std::string joined = Joined(items);
    return joined.empty() ? "all" : joined;
}

// Emptiness is judged on the joined text, as in Scope, not on the number of items.
std::string Cells::GrantScope(std::span<const std::string> these, std::span<const std::string> others) {
    std::string joined = Joined(these);
    if (!joined.empty()) return joined;
    return Joined(others).empty() ? "all" : "none";
}

std::string Cells::Capitalized(std::string_view text) {
    if (text.empty()) return {};
    std::size_t end = 0;
    // Moves end past the whole first code point, so a multi-byte letter is upper-cased as a unit
    // instead of being cut after its first byte.
    text::NextCodePoint(text, end);
    std::string capitalized = text::ToUpperInvariant(text.substr(0, end));
    capitalized.append(text.substr(end));
    return capitalized;
}

std::string Cells::ShortCommit(std::optional<std::string_view> commit) {
    if (!commit) return {};
    // Seven characters or fewer stay whole; a longer commit keeps its first seven.
    std::size_t at = 0;
    // Counts code points while at is a byte offset, so the cut cannot fall inside a multi-byte
    // character.
    for (int kept = 0; kept < 7 && at < commit->size(); ++kept) text::NextCodePoint(*commit, at);
    return std::string(commit->substr(0, at));
}

std::string Cells::Revision(std::optional<std::string_view> tag) {
    if (!tag || tag->empty()) return "-";
    std::string_view value = *tag;
    if (!value.starts_with('"') && !value.ends_with('"')) return std::string(value);
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    return std::string(value);
}

std::string Cells::Word(std::string_view memberName) {
    return text::ToLowerInvariant(memberName);
}

}  // namespace duvran::cli
