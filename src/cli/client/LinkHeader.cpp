#include "cli/client/LinkHeader.h"

#include "platform/text/Regex.h"

namespace duvran::cli {

std::optional<std::string> LinkHeader::NextOf(const http::Headers& headers) {
    static const text::Regex kNext(R"(<(?<target>[^>]*)>\s*;\s*rel="?next"?\s*(?=,|$))");
    auto [first, last] = headers.equal_range("Link");
    if (first == last) return std::nullopt;
    std::string joined;
    for (auto it = first; it != last; ++it) {
        if (it != first) joined += ", ";
        joined += it->second;
    }
    auto match = kNext.Find(joined);
    if (!match) return std::nullopt;
    return std::string(match->GroupOr("target"));
}

}  // namespace duvran::cli
