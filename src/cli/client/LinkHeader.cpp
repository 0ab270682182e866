/*
 * Finds the next-page target in a reply's Link fields and reads single parameters out of such a
 * link. NextOf returns the target as written; QueryValue splits the text after the '?' and passes
 * names and values through Decoded. Splitting comes before decoding, so an escaped '&' or '='
 * stays part of its name or value.
 */
#include "cli/client/LinkHeader.h"

#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A malformed escape stays as written; bytes that are not UTF-8 become U+FFFD.
std::string Decoded(std::string_view part) {
    std::string bytes;
    bytes.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 &&
                   HexDigit(part[i + 2]) >= 0) {
            // Both digits must lie inside the text, so a trailing "%2" is copied as it stands.
            // "%2C" gives 2 * 16 + 12 = 44, a comma; i += 2 and the loop's own step pass all three
            // characters.
            bytes += static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    if (text::IsValidUtf8(bytes)) return bytes;
    std::string repaired;
    for (std::size_t at = 0; at < bytes.size();) text::AppendUtf8(repaired, text::NextCodePoint(bytes, at));
    return repaired;
}

}  // namespace

std::optional<std::string> LinkHeader::NextOf(const http::Headers& headers) {
    static const text::Regex kNext(R"(<(?<target>[^>]*)>\s*;\s*rel="?next"?\s*(?=,|$))");
    auto [first, last] = headers.equal_range("Link");
    if (first == last) return std::nullopt;
    // The pattern wants a comma or the end of the text after an entry, so the separator also lets
    // an entry that ends one field value match.
    std::string joined;
    for (auto it = first; it != last; ++it) {
        if (it != first) joined += ", ";
        joined += it->second;
    }
    auto match = kNext.Find(joined);
    if (!match) return std::nullopt;
    return std::string(match->GroupOr("target"));
}

std::optional<std::string> LinkHeader::QueryValue(std::string_view link, std::string_view name) {
    std::size_t question = link.find('?');
    std::string_view query =
        question == std::string_view::npos ? std::string_view() : link.substr(question + 1);
    std::optional<std::string> value;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t equals = pair.find('=');
        if (Decoded(pair.substr(0, equals)) != name) continue;
        std::string found =
            equals == std::string_view::npos ? std::string() : Decoded(pair.substr(equals + 1));
        // Testing the optional, not its text, keeps empty values: for the name a, "a&a=1" gives
        // ",1".
        if (value) {
            *value += ',';
            *value += found;
        } else {
            value = std::move(found);
        }
    }
    return value;
}

}  // namespace duvran::cli
