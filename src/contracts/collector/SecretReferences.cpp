/*
 * Finds the ${...} references in scalar values and works out where each stands in the
 * configuration's text. Find walks the nodes, scans each parsed value, then cuts the node's raw
 * text out by its start and end marks and looks for the same references there. Double-quoted
 * scalars are decoded again with a byte-by-byte map back to the raw text; other styles are matched
 * by their characters. A reference that cannot be located is still reported, at its node's start
 * and with asWritten false.
 */
#include "contracts/collector/SecretReferences.h"

#include "contracts/collector/TextLines.h"
#include "contracts/grammars/ContractPatterns.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

// Does not look at asWritten, so a secret reference spelled with escapes counts here as well.
bool ValueReference::IsSecret() const { return scheme == "secret" && ContractPatterns::IsName(name); }

// The results are views into the text passed in, which must outlive them. In "$${a} ${b}" the
// first two characters are skipped as a pair, so "{a}" is plain text and the one result is "${b}"
// at index 6. The shortest result is "${}", so callers can cut three characters off its length.
std::vector<FoundReference> SecretReferences::Scan(std::string_view text, std::size_t start) {
    std::vector<FoundReference> found;
    for (std::size_t i = start; i + 1 < text.size();) {
        if (text[i] != '$') {
            ++i;
        } else if (text[i + 1] == '$') {
            i += 2;
        } else if (text[i + 1] == '{') {
            // The first '}' closes the reference, with no nesting: "${a${b}" is one reference. An
            // opening without any '}' after it is stepped over.
            std::size_t close = text.find('}', i + 2);
            if (close == std::string_view::npos) {
                i += 2;
            } else {
                found.push_back(FoundReference{text.substr(i, close - i + 1), i});
                i = close + 1;
            }
        } else {
            ++i;
        }
    }
    return found;
}

namespace {

// The largest std::size_t, which no index into a text can reach.
constexpr std::size_t kNoSource = static_cast<std::size_t>(-1);

// A double-quoted scalar's characters as the parser reads them, each byte with the index in the
// raw text it was copied from, or none when an escape or a fold made it.
struct Decoded {
    std::string text;
    // Runs parallel to text, one element per byte, so an index that Scan gives for text can be
    // used here directly.
    std::vector<std::size_t> source;

    void Keep(char c, std::size_t at) {
        text += c;
        source.push_back(at);
    }
    void Made(char32_t cp) {
        std::size_t before = text.size();
        text::AppendUtf8(text, cp);
        // One code point can take several bytes, and each of them needs its own mark to keep the
        // two members the same length.
        source.insert(source.end(), text.size() - before, kNoSource);
    }
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBreak(std::string_view raw, std::size_t i) { return raw[i] == '\n' || raw[i] == '\r'; }

// Expects i to be at a break. A carriage return with a line feed after it is one break, not two.
std::size_t SkipBreak(std::string_view raw, std::size_t i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') return i + 2;
    return i + 1;
}

char32_t Escaped(char c) {
    switch (c) {
        case '0': return 0;
        case 'a': return 0x07;
        case 'b': return 0x08;
        case 't': return 0x09;
        case '\t': return 0x09;
        case 'n': return 0x0A;
        case 'v': return 0x0B;
        case 'f': return 0x0C;
        case 'r': return 0x0D;
        case 'e': return 0x1B;
        case 'N': return 0x85;
        case '_': return 0xA0;
        case 'L': return 0x2028;
        case 'P': return 0x2029;
        // Covers escapes that stand for the character itself, such as a quote or a backslash. The
        // cast keeps a byte above 0x7F from turning into a huge value where char is signed.
        default: return static_cast<unsigned char>(c);
    }
}

Decoded DecodeDoubleQuoted(std::string_view raw) {
    Decoded out;
    // Leaves the surrounding quotes out, each only if it is there.
    std::size_t end = raw.size() >= 2 && raw.back() == '"' ? raw.size() - 1 : raw.size();
    std::size_t i = raw.empty() || raw[0] != '"' ? 0 : 1;
    while (i < end) {
        char c = raw[i];
        if (IsBreak(raw, i)) {
            while (i < end && (raw[i] == ' ' || raw[i] == '\t' || IsBreak(raw, i))) i = IsBreak(raw, i) ? SkipBreak(raw, i) : i + 1;
            // The whole run of breaks, spaces and tabs becomes one space without a source, so a
            // reference folded across lines cannot pass as written.
            out.Made(' ');
            continue;
        }
        if (c != '\\' || i + 1 >= end) {
            out.Keep(c, i);
            ++i;
            continue;
        }
        char e = raw[i + 1];
        // An escaped break adds nothing and takes the next line's leading blanks with it. The
        // bytes on either side become neighbours in the decoded text, but their sources are apart,
        // which the check for consecutive bytes notices.
        if (IsBreak(raw, i + 1)) {
            i = SkipBreak(raw, i + 1);
            while (i < end && (raw[i] == ' ' || raw[i] == '\t')) ++i;
            continue;
        }
        int digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
        if (digits > 0) {
            char32_t cp = 0;
            int taken = 0;
            // Stops early at the end or at a character that is not a hex digit. For "\x24" it
            // takes 2 and 4, giving 0x24, a '$', and i then moves on by 4.
            while (taken < digits && i + 2 + static_cast<std::size_t>(taken) < end) {
                int v = HexValue(raw[i + 2 + static_cast<std::size_t>(taken)]);
                if (v < 0) break;
                cp = cp * 16 + static_cast<char32_t>(v);
                ++taken;
            }
            out.Made(cp > 0xFFFF ? text::kReplacement : cp);
            i += 2 + static_cast<std::size_t>(taken);
            continue;
        }
        out.Made(Escaped(e));
        i += 2;
    }
    return out;
}

struct Place {
    bool found = false;
    std::size_t index = 0;  // in the raw text
};

// Plain, single-quoted and block scalars: the value's references matched in order against those
// of the raw text with the same characters.
std::vector<Place> PlacesByText(std::string_view raw, std::size_t from, const std::vector<FoundReference>& references) {
    std::vector<FoundReference> written = SecretReferences::Scan(raw, from);
    std::vector<Place> places;
    // Search resumes after the last match, so two equal references get two successive places
    // instead of the first one twice. A reference without a match leaves this unchanged, and later
    // ones can still be found.
    std::size_t next = 0;
    for (const FoundReference& reference : references) {
        Place place;
        for (std::size_t j = next; j < written.size(); ++j) {
            if (written[j].text == reference.text) {
                place = Place{true, written[j].index};
                next = j + 1;
                break;
            }
        }
        places.push_back(place);
    }
    return places;
}

std::vector<Place> PlacesInDoubleQuoted(std::string_view raw, const std::vector<FoundReference>& references) {
    Decoded decoded = DecodeDoubleQuoted(raw);
    std::vector<FoundReference> read = SecretReferences::Scan(decoded.text, 0);
    std::vector<Place> places(references.size());
    // The decoding here must give the same references as the parsed value. On a difference in
    // count or text none gets a place, but the result still has one element per reference, because
    // Find indexes it that way.
    if (read.size() != references.size()) return places;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].text != references[i].text) return std::vector<Place>(references.size());
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        // In the raw text "a ${b}" with its quotes, the '$' is at 2 once decoded and its source is
        // 3; the bytes after it come from 4, 5 and 6, so the place is 3. Written as "\x24{b}", the
        // '$' has no source and the reference stays unplaced.
        std::size_t first = decoded.source[read[i].index];
        bool consecutive = first != kNoSource;
        for (std::size_t k = 1; consecutive && k < read[i].text.size(); ++k)
            consecutive = decoded.source[read[i].index + k] == first + k;
        if (consecutive && raw.substr(first, read[i].text.size()) == read[i].text) places[i] = Place{true, first};
    }
    return places;
}

}  // namespace

std::vector<ValueReference> SecretReferences::Find(const CollectorConfiguration& configuration) {
    std::vector<ValueReference> references;
    if (configuration.root == nullptr) return references;
    TextLines lines(configuration.text);
    std::string_view text = configuration.text;
    std::vector<const CollectorNode*> pending{configuration.root};
    while (!pending.empty()) {
        const CollectorNode* node = pending.back();
        pending.pop_back();
        if (node->kind == CollectorNodeKind::Mapping) {
            // Pushed in reverse so that the first child is popped first and references come out in
            // document order.
            for (auto pair = node->pairs.rbegin(); pair != node->pairs.rend(); ++pair) pending.push_back(pair->value);
            continue;
        }
        if (node->kind == CollectorNodeKind::Sequence) {
            for (auto item = node->items.rbegin(); item != node->items.rend(); ++item) pending.push_back(*item);
            continue;
        }
        if (node->kind != CollectorNodeKind::Scalar || !node->value) continue;
        std::vector<FoundReference> found = Scan(*node->value, 0);
        if (found.empty()) continue;
        std::size_t rawStart = lines.OffsetOf(node->start);
        // Keeps an end mark before the start from making the unsigned length wrap around.
        std::size_t rawEnd = std::max(lines.OffsetOf(node->end), rawStart);
        std::string_view raw = text.substr(rawStart, rawEnd - rawStart);
        std::vector<Place> places;
        switch (node->style) {
            case CollectorScalarStyle::DoubleQuoted: places = PlacesInDoubleQuoted(raw, found); break;
            case CollectorScalarStyle::Literal:
            case CollectorScalarStyle::Folded: {
                // A block scalar's first line is its header, which may carry a comment. Scanning
                // starts after it, so a "${...}" in that comment is not matched, while indexes
                // still count from the start of raw.
                std::size_t lf = raw.find('\n');
                places = PlacesByText(raw, lf == std::string_view::npos ? raw.size() : lf + 1, found);
                break;
            }
            default: places = PlacesByText(raw, 0, found); break;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            ValueReference reference;
            reference.text = std::string(found[i].text);
            // "${env:A:-b}" leaves "env:A:-b", which splits at its first colon into the scheme
            // "env" and the name "A:-b".
            std::string_view inside = found[i].text.substr(2, found[i].text.size() - 3);
            std::size_t colon = inside.find(':');
            if (colon == std::string_view::npos) {
                reference.name = std::string(inside);
            } else {
                reference.scheme = std::string(inside.substr(0, colon));
                reference.name = std::string(inside.substr(colon + 1));
            }
            reference.asWritten = places[i].found;
            Position at = places[i].found ? lines.MarkOf(rawStart + places[i].index) : node->start;
            reference.line = at.line;
            reference.column = at.column;
            references.push_back(std::move(reference));
        }
    }
    return references;
}

}  // namespace duvran::contracts
