/*
 * Gathers independent helpers for logs: line ids, severity levels, query text, histogram limits
 * and the integration part of a resource. ToString and TryParse are two halves of one format and
 * must change together. Quote turns a value into a quoted literal, while EscapeOf inspects a whole
 * search text and names the character that would carry it beyond its own bounds.
 */
#include "contracts/grammars/LogVocabulary.h"

#include <cstdio>

#include "contracts/grammars/DurationGrammar.h"
#include "platform/text/Base64.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

// Writes High as eight bytes and the lower 56 bits of Low as seven, most significant first.
// Fifteen bytes divide evenly by three, so the Base64 text has exactly 20 characters and needs no
// padding.
std::string LogLineId::ToString() const {
    char bytes[15];
    auto high = static_cast<std::uint64_t>(High);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(high >> (8 * (7 - i)));
    for (int i = 0; i < 7; ++i) bytes[8 + i] = static_cast<char>(Low >> (8 * (6 - i)));
    return text::Base64UrlEncode(std::string_view(bytes, sizeof bytes));
}

std::optional<LogLineId> LogLineId::TryParse(std::optional<std::string_view> text) {
    if (!text || text->size() != 20) return std::nullopt;
    auto bytes = text::Base64UrlDecode(*text);
    if (!bytes || bytes->size() != 15) return std::nullopt;
    auto at = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>((*bytes)[i])); };
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < 8; ++i) high = (high << 8) | at(i);
    std::uint64_t low = 0;
    for (std::size_t i = 8; i < 15; ++i) low = (low << 8) | at(i);
    // A larger high part would turn negative in the cast below; the low part may be at most 2^53 -
    // 1.
    if (high > static_cast<std::uint64_t>(INT64_MAX) || low > 9007199254740991ULL) return std::nullopt;
    LogLineId id{static_cast<std::int64_t>(high), low};
    // Writing the id back and comparing accepts only the spelling ToString produces, so two
    // different texts can't stand for the same id.
    if (id.ToString() != *text) return std::nullopt;
    return id;
}

std::optional<int> LogQueryLanguage::SeverityOf(std::string_view word) {
    for (const auto& [name, severity] : Levels) {
        if (text::EqualsIgnoreCase(name, word)) return severity;
    }
    return std::nullopt;
}

std::optional<std::string_view> LogQueryLanguage::LevelOf(int severity) {
    if (severity < 1 || severity > 24) return std::nullopt;
    // Searches from the last level down for the first whose severity isn't above the given one,
    // which relies on LevelNames rising in severity. Stopping at 1 keeps the unsigned index from
    // wrapping, and the first name is the fallback.
    for (std::size_t i = LevelNames.size() - 1; i >= 1; --i) {
        if (*SeverityOf(LevelNames[i]) <= severity) return LevelNames[i];
    }
    return LevelNames[0];
}

std::string LogQueryLanguage::Quote(std::string_view value) {
    std::string out = "\"";
    for (std::size_t at = 0; at < value.size();) {
        std::size_t start = at;
        char32_t c = text::NextCodePoint(value, at);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
            // The code point is at most 0x9F here, so the six characters of the escape and the
            // terminator fit.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            // Copies the original bytes, so a multi-byte character isn't encoded again.
            out.append(value, start, at - start);
        }
    }
    return out + "\"";
}

// Scans once, tracking the open quote and the depth of parentheses. A bare a | b returns '|', the
// same text inside quotes returns none, and "(a" returns '(' at the end.
std::optional<char> LogQueryLanguage::EscapeOf(std::string_view search) {
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < search.size(); ++i) {
        char c = search[i];
        if (quote) {
            // A backslash hides the next character inside double or single quotes, so an escaped
            // quote doesn't close them; between backticks it is an ordinary character.
            if (c == '\\' && quote != '`') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
            case '`':
                quote = c;
                break;
            case '#':
            case '|':
                return c;
            case '(':
                ++depth;
                break;
            case ')':
                // Checked at each step, because ")(" would balance by the end although its first
                // character closes a parenthesis opened outside the search.
                if (--depth < 0) return ')';
                break;
            default:
                break;
        }
    }
    if (quote) return quote;
    if (depth != 0) return '(';
    return std::nullopt;
}

std::optional<double> LogReadLimits::IntervalMilliseconds(std::string_view interval) {
    auto duration = DurationGrammar::Read(interval);
    // Zero is refused along with unreadable text, since HistogramFits divides by the interval.
    if (!duration || *duration <= Ticks::zero()) return std::nullopt;
    return static_cast<double>(duration->count()) / kTicksPerMillisecond;
}

bool LogReadLimits::HistogramFits(double intervalMilliseconds, Moment from, Moment to) {
    double window = static_cast<double>((to - from).count()) / kTicksPerMillisecond;
    return window / intervalMilliseconds <= kMaxHistogramIntervals;
}

std::optional<std::string> LogResource::IntegrationOf(std::optional<std::string_view> resource,
                                                      std::optional<std::string_view> project) {
    if (!resource || !project || project->empty()) return std::nullopt;
    // The length test comes first so that the index of the '/' is in range. Requiring that '/'
    // keeps project "shop" from claiming "shopping/x", while "shop/orders" gives "orders".
    if (resource->size() <= project->size() || resource->substr(0, project->size()) != *project ||
        (*resource)[project->size()] != '/') {
        return std::nullopt;
    }
    return std::string(resource->substr(project->size() + 1));
}

}  // namespace duvran::contracts
