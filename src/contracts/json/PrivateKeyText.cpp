#include "contracts/json/PrivateKeyText.h"

#include <algorithm>
#include <utility>

namespace duvran::contracts {

namespace {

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

bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendAsIs(std::string& out, std::string_view text) {
    out.append(text);
}

}  // namespace

bool HoldsPrivateKey(std::string_view text) {
    return FindLabelled(text, kKeyBegins, 0).has_value();
}

std::optional<PrivateKeyBlock> FindPrivateKey(std::string_view text, std::size_t from) {
    const auto begin = FindLabelled(text, kKeyBegins, from);
    if (!begin) return std::nullopt;
    PrivateKeyBlock block{begin->first, begin->second, text.size(), text.size()};
    if (const auto end = FindLabelled(text, kEnd, block.key)) {
        block.keyEnd = end->first;
        block.end = end->second;
    }
    return block;
}

// The search goes on at a block's end line, which may begin another block itself; a block without a
// key holds no begin marker before it, so every line is looked at a few times at most.
std::optional<PrivateKeyBlock> FindKeyToWithhold(std::string_view text, std::size_t from) {
    while (auto block = FindPrivateKey(text, from)) {
        const std::string_view key = text.substr(block->key, block->keyEnd - block->key);
        if (std::any_of(key.begin(), key.end(), IsAsciiAlphanumeric)) return block;
        from = block->keyEnd;
    }
    return std::nullopt;
}

std::string WithholdKeysIn(std::string_view text) {
    const auto key = FindKeyToWithhold(text);
    return key ? WithholdingKeys(text, key, AppendAsIs) : std::string(text);
}

std::optional<std::size_t> UnendedKey(std::string_view text, std::size_t from) {
    // An end line lies after every key but the last, so the walk is one pass over the text.
    for (auto block = FindPrivateKey(text, from); block; block = FindPrivateKey(text, block->end)) {
        if (block->keyEnd == text.size()) return block->begin;
    }
    return std::nullopt;
}

KeyRun::Step KeyRun::Next(std::string_view text) {
    if (!open_) {
        const auto begins = UnendedKey(text);
        if (!begins) return {};
        open_ = true;
        within_ = 1;
        return {Place::Begins, *begins};
    }
    if (const auto end = FindLabelled(text, kEnd, 0)) {
        // A key may begin again on the line after its end: the run goes on from there.
        open_ = UnendedKey(text, end->second).has_value();
        within_ = 1;
    } else {
        Pass();
    }
    return {Place::Within, 0};
}

void KeyRun::Pass() {
    if (open_ && ++within_ >= bound_) open_ = false;
}

std::string KeyRun::Shown(std::string_view text, Step step) {
    switch (step.place) {
        case Place::Outside:
            return std::string(text);
        case Place::Begins:
            return WithholdKeysIn(text.substr(0, step.from)).append(kKeyWithheld);
        case Place::Within:
            break;
    }
    return std::string(kKeyWithheld);
}

}  // namespace duvran::contracts
