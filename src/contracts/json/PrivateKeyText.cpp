#include "contracts/json/PrivateKeyText.h"

#include <algorithm>
#include <iterator>

namespace duvran::contracts {

namespace {

using key_text_detail::Marked;

constexpr std::size_t kNone = std::string_view::npos;

constexpr std::string_view kBegins[kKeyFormats] = {"-----BEGIN ", "---- BEGIN ", "PuTTY-User-Key-File-"};
constexpr std::string_view kEnds[kKeyFormats] = {"-----END ", "---- END ", "Private-"};
constexpr std::string_view kArmouredLabels[] = {"PRIVATE KEY-----", "PRIVATE KEY BLOCK-----"};
constexpr std::string_view kSsh2Label = "PRIVATE KEY ----";
constexpr std::string_view kPuttyEnds[] = {"MAC:", "Hash:"};
// What closes an armoured or SSH2 line's label, private or not: a line without it yet may be cut.
constexpr std::string_view kClosings[] = {"-----", " ----"};

// The headers a key's own text may open with after its begin line: PEM's of an encrypted key, the
// armour headers of PGP and SSH2, PuTTY's second line.
constexpr std::string_view kKeyHeaders[] = {"Proc-Type", "DEK-Info", "Version", "Comment",
                                            "Hash",      "Charset",  "Subject", "Encryption"};
// The least of base64 that a key's line begins with where it follows a begin line after other
// words: every form writes 64 or more to a line, and a word of a sentence is shorter. A key's base64
// mixes capitals, small letters and digits; an identifier in hexadecimal (a trace, a digest) does not.
constexpr std::size_t kKeyLineLetters = 24;
// The most of a line's end a cut marker is looked for in: a marker and the longest label people use.
constexpr std::size_t kLongestCut = 96;

constexpr std::size_t Index(KeyFormat format) {
    return static_cast<std::size_t>(format);
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiAlphanumeric(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBase64(char c) {
    return IsAsciiAlphanumeric(c) || c == '+' || c == '/' || c == '=';
}

// A line break written as JSON writes it, "\n" or "\r": JSON text printed as it came (a refusal's
// words, a line of a log) holds its texts' lines so.
bool EscapedBreakAt(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '\\' && (text[at + 1] == 'n' || text[at + 1] == 'r');
}

// Where the line that `from` stands in ends: at a line break, written out or escaped, or at the
// text's end.
std::size_t LineEnd(std::string_view text, std::size_t from) {
    std::size_t end = text.find_first_of("\r\n\\", from);
    while (end != kNone && text[end] == '\\' && !EscapedBreakAt(text, end))
        end = text.find_first_of("\r\n\\", end + 1);
    return end == kNone ? text.size() : end;
}

// Where the text goes on after blanks and line breaks, written out or escaped, from `from` on, and
// after the separators a key's lines are joined with on one line (a list written as one text).
std::size_t PastSpace(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        if (IsBlank(text[from]) || IsLineBreak(text[from]) || text[from] == ',' || text[from] == ';') {
            ++from;
        } else if (EscapedBreakAt(text, from)) {
            from += 2;
        } else {
            break;
        }
    }
    return from;
}

// Whether only blanks stand between the line's start and `at`; the text's start is a line's start
// where `startsLine` says so.
bool FirstOnItsLine(std::string_view text, std::size_t at, bool startsLine) {
    while (at > 0 && IsBlank(text[at - 1])) --at;
    if (at == 0) return startsLine;
    return IsLineBreak(text[at - 1]) || (at >= 2 && EscapedBreakAt(text, at - 2));
}

// A PuTTY header's rest after its marker: the version, ":", blanks and the algorithm, to the line's end.
bool IsPuttyHeader(std::string_view rest) {
    std::size_t at = 0;
    while (at < rest.size() && IsDigit(rest[at])) ++at;
    if (at == 0 || at == rest.size() || rest[at] != ':') return false;
    const std::size_t blanks = ++at;
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    const std::size_t algorithm = at;
    while (at < rest.size() && !IsBlank(rest[at])) ++at;
    if (at == blanks || at == algorithm) return false;
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    return at == rest.size();
}

// Where the label of the begin or end line whose marker stands at `at` ends; none when the line
// names no private key.
std::optional<std::size_t> LabelEnd(std::string_view text, KeyFormat format, bool begin, std::size_t at) {
    const std::size_t from = at + (begin ? kBegins : kEnds)[Index(format)].size();
    const std::size_t lineEnd = LineEnd(text, from);
    const std::string_view line = text.substr(from, lineEnd - from);
    switch (format) {
        case KeyFormat::Armoured: {
            std::optional<std::size_t> first;
            for (const std::string_view label : kArmouredLabels) {
                const std::size_t found = line.find(label);
                if (found != kNone && (!first || from + found + label.size() < *first))
                    first = from + found + label.size();
            }
            return first;
        }
        case KeyFormat::Ssh2: {
            const std::size_t found = line.find(kSsh2Label);
            if (found == kNone) return std::nullopt;
            return from + found + kSsh2Label.size();
        }
        case KeyFormat::Putty:
            break;
    }
    if (begin) return IsPuttyHeader(line) ? std::optional(lineEnd) : std::nullopt;
    for (const std::string_view end : kPuttyEnds) {
        if (line.starts_with(end)) return lineEnd;
    }
    return std::nullopt;
}

std::optional<Marked> Search(std::string_view text, KeyFormat format, bool begin, std::size_t from) {
    const std::string_view marker = (begin ? kBegins : kEnds)[Index(format)];
    for (std::size_t at = text.find(marker, from); at != kNone;) {
        if (const auto end = LabelEnd(text, format, begin, at)) return Marked{format, at, *end};
        // A label that ends in PRIVATE KEY after any marker of the line ends after the first one
        // too, so each line is looked at once; PuTTY's lines are read from their marker on.
        at = text.find(marker, format == KeyFormat::Putty ? at + 1 : LineEnd(text, at + marker.size()));
    }
    return std::nullopt;
}

std::optional<Marked> Cached(std::string_view text, auto& found, KeyFormat format, bool begin,
                             std::size_t from) {
    auto& each = found[Index(format)];
    if (each.from > from || (each.line && each.line->at < from)) {
        each.from = from;
        each.line = Search(text, format, begin, from);
    }
    return each.line;
}

// Whether the text goes on, at `from`, with what only a key's own text begins with.
bool BeginsKeyText(std::string_view text, std::size_t from) {
    const std::string_view rest = text.substr(from);
    for (const std::string_view header : kKeyHeaders) {
        if (rest.size() > header.size() && rest.starts_with(header) && rest[header.size()] == ':')
            return true;
    }
    bool capital = false;
    bool small = false;
    bool digit = false;
    std::size_t letters = 0;
    for (; letters < rest.size() && IsBase64(rest[letters]); ++letters) {
        const char c = rest[letters];
        capital = capital || (c >= 'A' && c <= 'Z');
        small = small || (c >= 'a' && c <= 'z');
        digit = digit || IsDigit(c);
        if (letters + 1 >= kKeyLineLetters && capital && small && digit) return true;
    }
    return false;
}

bool HoldsLetterOrDigit(std::string_view text, std::size_t from, std::size_t to) {
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(to), IsAsciiAlphanumeric);
}

// What a begin line is by what follows it.
struct Decision {
    enum class Kind : std::uint8_t {
        // A key: `block`, ended or running to the text's end.
        Key,
        // None; the search goes on at `next`.
        None,
        // Nothing but blanks and punctuation to the text's end, the marker first on its line: what
        // a later text holds is the key.
        Opens,
        // Nothing but blanks to the text's end after other words on its line: a later text may go
        // on with the key's own text.
        Awaits,
    };
    Kind kind = Kind::None;
    PrivateKeyBlock block;
    bool ended = false;
    std::size_t next = 0;
};

// A begin line whose marker stands first on its line begins a key where a letter or a digit follows
// it (a key, in any of its encodings, holds one). One that follows other words on its line may be a
// sentence that names it: it begins a key where the key's own text follows it, or its end line on a
// later line with a letter or a digit between.
Decision Decide(std::string_view text, key_text_detail::Lines& lines, const Marked& begin, bool startsLine) {
    const auto end = lines.End(begin.format, begin.end);
    const std::size_t keyEnd = end ? end->at : text.size();
    const Decision key{
        Decision::Kind::Key, {begin.at, begin.end, keyEnd, end ? end->end : text.size()}, end.has_value(), 0};
    if (FirstOnItsLine(text, begin.at, startsLine)) {
        if (HoldsLetterOrDigit(text, begin.end, keyEnd)) return key;
        if (end) return {Decision::Kind::None, {}, false, end->at};
        return {Decision::Kind::Opens, {}, false, text.size()};
    }
    const std::size_t from = PastSpace(text, begin.end);
    if (from < keyEnd && BeginsKeyText(text, from)) return key;
    if (end && lines.BreakAfter(begin.end) < end->at && HoldsLetterOrDigit(text, begin.end, keyEnd))
        return key;
    if (!end && from == text.size()) return {Decision::Kind::Awaits, {}, false, text.size()};
    return {Decision::Kind::None, {}, false, begin.end};
}

// Whether the line of the marker at `at` already shows what it is: the label closed (an armoured or
// SSH2 line), the algorithm begun (a PuTTY header), the name read (PuTTY's end line).
bool Shows(std::string_view text, KeyFormat format, bool begin, std::size_t at) {
    const std::string_view rest = text.substr(at + (begin ? kBegins : kEnds)[Index(format)].size());
    if (format != KeyFormat::Putty) return rest.find(kClosings[Index(format)]) != kNone;
    if (!begin) {
        return std::none_of(std::begin(kPuttyEnds), std::end(kPuttyEnds), [&](std::string_view end) {
            return end.starts_with(rest) && end.size() > rest.size();
        });
    }
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    return std::string_view(rest.substr(digits)).find_first_not_of(": \t") != kNone;
}

// Whether the text ends with the first letters of the marker, and with how many.
std::size_t EndsWithFirstLetters(std::string_view text, std::string_view marker) {
    if (text.empty()) return 0;
    // Only the few lengths whose last letter is the text's own are compared: this runs on every text.
    for (std::size_t letters = std::min(marker.size() - 1, text.size()); letters > 0; --letters) {
        if (marker[letters - 1] == text.back() && text.ends_with(marker.substr(0, letters))) return letters;
    }
    return 0;
}

// Where, in the last line of the text from `from` on, a begin marker (`begin`, of every form) or an
// end marker (of `format`) begins that the text's end cuts: its first letters at the very end, or the
// whole marker with a line that does not yet show what it is.
std::optional<std::size_t> CutAt(std::string_view text, std::size_t from, bool begin, KeyFormat format) {
    const std::size_t lineBreak = text.find_last_of("\r\n");
    std::size_t start = lineBreak == kNone ? 0 : lineBreak + 1;
    start = std::max({start, from, text.size() > kLongestCut ? text.size() - kLongestCut : 0});
    if (start >= text.size()) return std::nullopt;
    std::optional<std::size_t> cut;
    for (std::size_t each = 0; each < kKeyFormats; ++each) {
        const auto form = static_cast<KeyFormat>(each);
        if (!begin && form != format) continue;
        const std::string_view marker = (begin ? kBegins : kEnds)[each];
        for (std::size_t at = text.find(marker, start); at != kNone; at = text.find(marker, at + 1)) {
            if (!Shows(text, form, begin, at)) {
                cut = std::min(cut.value_or(at), at);
                break;
            }
        }
        if (const std::size_t letters = EndsWithFirstLetters(text.substr(start), marker))
            cut = std::min(cut.value_or(text.size()), text.size() - letters);
    }
    return cut;
}

void AppendAsIs(std::string& out, std::string_view text) {
    out.append(text);
}

}  // namespace

namespace key_text_detail {

std::optional<Marked> Lines::Begin(std::size_t from) {
    std::optional<Marked> first;
    for (std::size_t each = 0; each < kKeyFormats; ++each) {
        const auto line = Cached(text_, begins_, static_cast<KeyFormat>(each), true, from);
        if (line && (!first || line->at < first->at)) first = line;
    }
    return first;
}

std::optional<Marked> Lines::End(KeyFormat format, std::size_t from) {
    return Cached(text_, ends_, format, false, from);
}

std::size_t Lines::BreakAfter(std::size_t at) {
    if (breakFrom_ > at || break_ < at) {
        breakFrom_ = at;
        break_ = duvran::contracts::LineEnd(text_, at);
    }
    return break_;
}

}  // namespace key_text_detail

std::optional<PrivateKeyBlock> KeyBlocks::Next() {
    while (const auto begin = lines_.Begin(from_)) {
        const Decision decision = Decide(text_, lines_, *begin, true);
        if (decision.kind == Decision::Kind::Key) {
            from_ = decision.block.end;
            return decision.block;
        }
        if (decision.kind != Decision::Kind::None) break;
        from_ = decision.next;
    }
    from_ = text_.size();
    return std::nullopt;
}

bool HoldsPrivateKey(std::string_view text) {
    return KeyBlocks(text).Next().has_value();
}

std::optional<PrivateKeyBlock> FindKeyToWithhold(std::string_view text, std::size_t from) {
    return KeyBlocks(text, from).Next();
}

std::string WithholdKeysIn(std::string_view text) {
    KeyBlocks keys(text);
    const auto key = keys.Next();
    return key ? WithholdingKeys(text, keys, key, AppendAsIs) : std::string(text);
}

bool MayBeginKey(std::string_view text) {
    if (text.find("BEGIN ") != kNone || text.find(kBegins[Index(KeyFormat::Putty)]) != kNone) return true;
    return std::any_of(std::begin(kBegins), std::end(kBegins),
                       [&](std::string_view marker) { return EndsWithFirstLetters(text, marker) > 0; });
}

bool JsonMayHoldKey(std::string_view json) {
    // Every marker holds "----" or "PuTTY" but where a text ends with its first letters, before the
    // text's closing quote; any letter may stand behind an escape.
    static constexpr std::string_view kSigns[] = {"----", "-\"",   "PuTTY",  "P\"",
                                                  "Pu\"", "PuT\"", "PuTT\"", "\\u"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](std::string_view sign) { return json.find(sign) != kNone; }) ||
           MayBeginKey(json);
}

void KeyRun::Step::Merge(const Step& other) {
    runs = runs || other.runs;
    if (other.keys.empty()) return;
    std::vector<Span> all;
    all.reserve(keys.size() + other.keys.size());
    std::merge(keys.begin(), keys.end(), other.keys.begin(), other.keys.end(), std::back_inserter(all),
               [](const Span& a, const Span& b) { return a.begin < b.begin; });
    keys.clear();
    for (const Span& span : all) {
        if (!keys.empty() && span.begin <= keys.back().end) {
            keys.back().end = std::max(keys.back().end, span.end);
        } else {
            keys.push_back(span);
        }
    }
}

void KeyRun::Count() {
    if (++texts_ >= bound_) {
        mode_ = Mode::Idle;
        cut_.clear();
    }
}

void KeyRun::Pass() {
    cut_.clear();
    if (mode_ == Mode::Within) {
        Count();
    } else {
        mode_ = Mode::Idle;
    }
}

void KeyRun::KeepCut(std::string_view scanned, std::size_t from, bool startsLine) {
    const auto cut = CutAt(scanned, from, mode_ != Mode::Within, format_);
    if (!cut) return;
    cut_ = std::string(scanned.substr(*cut));
    cutFirst_ = FirstOnItsLine(scanned, *cut, startsLine);
}

KeyRun::Step KeyRun::Next(std::string_view text, bool mayBegin) {
    Step step;
    if (mode_ == Mode::Idle && cut_.empty() && !mayBegin) return step;
    // A marker cut at the last text's end is read with this text, as one line.
    std::string joined;
    std::string_view scanned = text;
    std::size_t shift = 0;
    bool startsLine = true;
    if (!cut_.empty()) {
        joined.swap(cut_);
        shift = joined.size();
        joined.append(text);
        scanned = joined;
        startsLine = cutFirst_;
    }
    const auto withheld = [&](std::size_t begin, std::size_t end, bool runs) {
        begin = begin > shift ? begin - shift : 0;
        end = end > shift ? end - shift : 0;
        if (end <= begin) return;
        step.keys.push_back({begin, end});
        step.runs = step.runs || runs;
    };
    const auto opened = [&](KeyFormat format) {
        mode_ = Mode::Within;
        format_ = format;
        texts_ = 1;
    };
    key_text_detail::Lines lines(scanned);
    std::size_t at = 0;
    if (mode_ == Mode::Awaiting) {
        const std::size_t from = PastSpace(scanned, 0);
        if (from == scanned.size()) {
            Count();
            return step;
        }
        mode_ = BeginsKeyText(scanned, from) ? Mode::Within : Mode::Idle;
    }
    if (mode_ == Mode::Within) {
        const auto end = lines.End(format_, 0);
        if (!end) {
            withheld(0, scanned.size(), true);
            Count();
            if (mode_ == Mode::Within) KeepCut(scanned, 0, startsLine);
            return step;
        }
        withheld(0, end->end, true);
        mode_ = Mode::Idle;
        at = end->end;
    }
    while (const auto begin = lines.Begin(at)) {
        const Decision decision = Decide(scanned, lines, *begin, startsLine);
        switch (decision.kind) {
            case Decision::Kind::Key:
                // A key whose begin line a cut joined to this text is one that the text alone
                // does not show whole.
                withheld(decision.block.begin, decision.block.end,
                         decision.block.begin < shift || !decision.ended);
                if (!decision.ended) {
                    opened(begin->format);
                    KeepCut(scanned, decision.block.key, startsLine);
                    return step;
                }
                at = decision.block.end;
                continue;
            case Decision::Kind::None:
                at = decision.next;
                continue;
            case Decision::Kind::Opens:
                withheld(begin->at, scanned.size(), true);
                opened(begin->format);
                KeepCut(scanned, begin->end, startsLine);
                return step;
            case Decision::Kind::Awaits:
                mode_ = Mode::Awaiting;
                format_ = begin->format;
                texts_ = 1;
                return step;
        }
    }
    KeepCut(scanned, at, startsLine);
    return step;
}

std::string KeyRun::Shown(std::string_view text, const Step& step) {
    if (step.keys.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const Span& span : step.keys) {
        out.append(text.substr(at, span.begin - at));
        out.append(kKeyWithheld);
        at = span.end;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace duvran::contracts
