/*
 * Turns the body of a histogram reply into a table with one row per moment and one column per
 * level. Compose parses the body and hands each series of "hits" to Add, which sums its counts
 * into one Buckets map shared by the whole reply. Because that map is ordered by moment, walking
 * it gives the rows in time order, and Times words the first column in the same order. Unreadable
 * pairs are dropped one by one, while a body of the wrong shape gives no table at all.
 */
#include "cli/views/LogHistogram.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "cli/views/LogEntry.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

constexpr Ticks kDay = std::chrono::hours(24);

// Null stands both for a value that isn't an object and for a name it doesn't hold, so callers
// test one pointer.
const json::Value* Member(const json::Value& value, std::string_view name) {
    return value.IsObject() ? value.AsObject().Find(name) : nullptr;
}

std::optional<std::int64_t> WholeNumber(const json::Value& value) {
    if (!value.IsNumber()) return std::nullopt;
    const std::string_view text = value.AsNumberText();
    std::int64_t number = 0;
    // from_chars stops at the first character it can't use, so comparing `end` with the text's end
    // is what refuses "1.5" instead of reading it as 1. A number beyond 64 bits comes back as an
    // error and is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::int64_t Saturated(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of `b` alone tells
    // which limit was passed: the maximum plus 1 stays the maximum.
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

void LogHistogram::Add(Buckets& buckets, const std::string& level, const json::Value& series) {
    const json::Value* timestamps = Member(series, "timestamps");
    const json::Value* values = Member(series, "values");
    if (timestamps == nullptr || values == nullptr || !timestamps->IsArray() || !values->IsArray()) return;
    const auto& times = timestamps->AsArray();
    const auto& counts = values->AsArray();
    // Times and counts pair up by index; three times with two counts give two pairs, and the third
    // time is left out.
    const std::size_t count = std::min(times.size(), counts.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!times[i].IsString()) continue;
        const std::optional<Moment> moment = LogEntry::TimeOf(std::string(times[i].AsString()));
        const std::optional<std::int64_t> lines = WholeNumber(counts[i]);
        if (!moment || !lines) continue;
        // Indexing creates the moment and the level at zero, so it waits until both halves are
        // read; a skipped pair leaves no empty row behind.
        std::int64_t& bucket = buckets[*moment][level];
        bucket = Saturated(bucket, *lines);
    }
}

// One pass over all moments picks a single format for the column, and a second writes it, so text
// i belongs to moment i. 10:00 and 11:00 of one day give "10:00 UTC" and "11:00 UTC"; a moment of
// another day among them puts the date before each.
std::vector<std::string> LogHistogram::Times(const std::vector<Moment>& moments) {
    bool midnights = !moments.empty();
    bool seconds = false;
    std::set<std::int64_t> days;
    for (const Moment moment : moments) {
        const Ticks inDay =
            moment.time_since_epoch() - std::chrono::floor<std::chrono::days>(moment).time_since_epoch();
        if (inDay != Ticks::zero()) midnights = false;
        // Only seconds and milliseconds are shown; a finer fraction alone doesn't ask for them.
        if (std::chrono::floor<std::chrono::milliseconds>(inDay) % std::chrono::minutes(1) != Ticks::zero())
            seconds = true;
        days.insert(std::chrono::floor<std::chrono::days>(moment).time_since_epoch().count());
    }
    const bool dated = days.size() > 1;
    std::vector<std::string> texts;
    texts.reserve(moments.size());
    for (const Moment moment : moments) {
        // "yyyy-MM-ddTHH:mm:ssZ": the fraction is never shown, so it is cut before writing.
        const std::string iso = FormatIsoMoment(std::chrono::floor<std::chrono::seconds>(moment));
        if (midnights) {
            texts.push_back(iso.substr(0, 10));
            continue;
        }
        std::string text = dated ? iso.substr(0, 10) + " " : std::string();
        // Position 11 is just past the "T", so from "2024-05-01T10:30:15Z" 8 characters give
        // "10:30:15" and 5 give "10:30".
        text += iso.substr(11, seconds ? 8 : 5) + " UTC";
        texts.push_back(std::move(text));
    }
    return texts;
}

std::optional<Table> LogHistogram::Compose(std::string_view body, std::string_view interval) {
    json::Value root;
    try {
        root = json::Parse(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    const json::Value* hits = Member(root, "hits");
    if (hits == nullptr || !hits->IsArray()) return std::nullopt;

    Buckets buckets;
    std::set<std::string, std::less<>> levels;
    for (const json::Value& series : hits->AsArray()) {
        const json::Value* fields = Member(series, "fields");
        const std::string level =
            LogLevels::Word(fields == nullptr ? std::nullopt : LogEntry::Text(*fields, "severity_text"));
        // Kept apart from the buckets, so a level whose pairs were all skipped still gets its
        // column, filled with zeros.
        levels.insert(level);
        Add(buckets, level, series);
    }

    std::vector<std::string> columns(levels.begin(), levels.end());
    // The set hands the levels over in alphabetical order, and the stable sort keeps that order
    // among levels of equal rank.
    std::stable_sort(columns.begin(), columns.end(), [](const std::string& a, const std::string& b) {
        return LogLevels::Order(a) < LogLevels::Order(b);
    });
    std::vector<std::string> header{interval.empty() || interval == "1h" ? "hour" : "time"};
    header.insert(header.end(), columns.begin(), columns.end());
    Table table(std::move(header));

    std::vector<Moment> moments;
    moments.reserve(buckets.size());
    for (const auto& bucket : buckets) moments.push_back(bucket.first);
    const std::vector<std::string> times = Times(moments);
    std::size_t row = 0;
    for (const auto& [moment, counts] : buckets) {
        // `row` counts along with the map's walk; this matches only because `moments` was filled
        // from the same map in the same order.
        std::vector<std::string> cells{times[row++]};
        for (const std::string& level : columns) {
            const auto found = counts.find(level);
            cells.push_back(std::to_string(found == counts.end() ? 0 : found->second));
        }
        table.Add(std::move(cells));
    }
    return table;
}

}  // namespace duvran::cli
