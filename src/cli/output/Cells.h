// The texts that stand in table cells: times (always in UTC), ages, scopes, revisions, commits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/time/DateTimeOffset.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

struct Cells {
    static std::string Time(std::optional<Moment> moment);         // "yyyy-MM-dd HH:mm UTC"
    static std::string Second(std::optional<Moment> moment);       // "yyyy-MM-dd HH:mm:ss UTC"
    static std::string Day(std::optional<Moment> moment);          // "yyyy-MM-dd"
    static std::string Millisecond(std::optional<Moment> moment);  // "yyyy-MM-dd HH:mm:ss.fff UTC"
    static std::string Clock(std::optional<Moment> moment);        // "HH:mm:ss.fff UTC"; "-" when none
    // A date-time of a reply, none when it is the zero moment a reply that leaves it out reads as.
    static std::optional<Moment> Stated(const DateTimeOffset& at);
    static std::optional<Moment> Stated(const std::optional<DateTimeOffset>& at) {
        return at ? Stated(*at) : std::nullopt;
    }
    // The forms above of a hub's date-time; the empty text for one never set, so that a reply that
    // leaves a time out never shows the zero moment.
    static std::string Time(const DateTimeOffset& at) { return Time(Stated(at)); }
    static std::string Second(const DateTimeOffset& at) { return Second(Stated(at)); }
    static std::string Day(const DateTimeOffset& at) { return Day(Stated(at)); }
    static std::string Millisecond(const DateTimeOffset& at) { return Millisecond(Stated(at)); }

    // "59s ago", "12m ago", "3h ago", "2d ago": whole units, cut off, never negative.
    static std::string Ago(Moment moment, Moment now);
    // The same of a hub's date-time; the empty text for one never set (the earliest date-time).
    static std::string Ago(const DateTimeOffset& at, Moment now);

    // Decimal digits with a minus sign when negative; the empty text when absent.
    static std::string Number(std::optional<std::int64_t> value);

    // The items joined with ", "; the empty text when there are none. The items are one sequence of
    // texts: a private key written over several of them shows as the mark in each (contracts::KeyRun).
    static std::string Joined(std::span<const std::string> items);
    // The items with the separator between each two, also around an empty item.
    static std::string Joined(std::span<const std::string> items, std::string_view separator);
    // The items joined with ", "; "all" when that is empty.
    static std::string Scope(std::span<const std::string> items);
    // These joined; else "none" when the others say something; else "all".
    static std::string GrantScope(std::span<const std::string> these, std::span<const std::string> others);

    // The first character upper-cased (invariant casing), the rest unchanged.
    static std::string Capitalized(std::string_view text);
    // The whole commit when shorter than 8 characters, else its first 7.
    static std::string ShortCommit(std::optional<std::string_view> commit);
    // An entity tag without its surrounding double quotes; "-" when none or empty.
    static std::string Revision(std::optional<std::string_view> tag);
    // An enumeration member's name as a cell: lower case.
    static std::string Word(std::string_view memberName);
};

}  // namespace duvran::cli
