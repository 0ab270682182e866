#include "contracts/json/PrivateKeyText.h"

#include <utility>

namespace duvran::contracts {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kLabelEnd = "PRIVATE KEY-----";

// Where the first line that starts at a `marker` from `from` on has a label ending in PRIVATE KEY:
// the marker's offset and the end of its label. Each line is looked at once, from its first marker
// to its end: a label that ends in PRIVATE KEY after any marker of the line ends after the first one
// too.
std::optional<std::pair<std::size_t, std::size_t>> FindLabelled(std::string_view text,
                                                                std::string_view marker, std::size_t from) {
    for (std::size_t at = text.find(marker, from); at != std::string_view::npos;) {
        const std::size_t labelFrom = at + marker.size();
        const std::size_t lineEnd = text.find_first_of("\r\n", labelFrom);
        const std::string_view line = text.substr(
            labelFrom, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - labelFrom);
        if (const std::size_t label = line.find(kLabelEnd); label != std::string_view::npos)
            return std::pair{at, labelFrom + label + kLabelEnd.size()};
        if (lineEnd == std::string_view::npos) return std::nullopt;
        at = text.find(marker, lineEnd);
    }
    return std::nullopt;
}

}  // namespace

bool HoldsPrivateKey(std::string_view text) {
    return FindLabelled(text, kBegin, 0).has_value();
}

std::optional<PrivateKeyBlock> FindPrivateKey(std::string_view text, std::size_t from) {
    const auto begin = FindLabelled(text, kBegin, from);
    if (!begin) return std::nullopt;
    PrivateKeyBlock block{begin->first, begin->second, text.size(), text.size()};
    if (const auto end = FindLabelled(text, kEnd, block.key)) {
        block.keyEnd = end->first;
        block.end = end->second;
    }
    return block;
}

}  // namespace duvran::contracts
