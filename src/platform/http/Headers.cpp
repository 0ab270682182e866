/*
 * Compares field names without regard to ASCII case, and checks or trims the text of a field.
 * Ordering and equality share one folding step, so names the multimap groups together also compare
 * as equal. The views handed back point into the caller's text or map and last only as long as
 * that does.
 */
#include "platform/http/Headers.h"

#include <algorithm>

namespace duvran::http {
namespace {

constexpr unsigned char Lower(unsigned char c) noexcept {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const noexcept {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Lower(static_cast<unsigned char>(x)) < Lower(static_cast<unsigned char>(y));
    });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    // Sizes go first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(static_cast<unsigned char>(x)) == Lower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string_view> FirstValue(const Headers& headers, std::string_view name) {
    auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::string_view TrimBlanks(std::string_view text) noexcept {
    constexpr std::string_view kBlanks = " \t";
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // A non-blank exists here, so the last search succeeds: " a b\t" gives first 1, last 3, length
    // 3.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsFieldName(std::string_view name) noexcept {
    if (name.empty()) return false;
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

bool IsFieldValue(std::string_view value) noexcept {
    // The length 3 is given because the literal would otherwise stop at its NUL.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace duvran::http
