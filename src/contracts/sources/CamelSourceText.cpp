/*
 * Blanks the comments of Java, properties, XML and YAML text in one forward walk per format,
 * writing spaces over them so that offsets hold. CamelText picks the walk by the path's ending.
 * The two Java walks share JavaCommentEnd and Literal, so a comment sign inside a literal and a
 * quote inside a comment both count as plain contents. The YAML walk goes line by line and carries
 * an open quote or an open block scalar from one line to the next; CanStartScalar and
 * BlockScalarColumn decide when these begin.
 */
#include "contracts/sources/CamelSourceText.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks out[from, to) but keeps every line feed, so the output keeps its lines.
std::size_t Blank(std::string_view text, std::string& out, std::size_t from, std::size_t to) {
    // Works byte by byte: a carriage return, and each byte of a multi-byte character, becomes one
    // space.
    for (std::size_t i = from; i < to; ++i) out[i] = text[i] == '\n' ? '\n' : ' ';
    return to;
}

// `at` must not be greater than text.size(), or compare throws std::out_of_range. Close to the end
// the compared piece is shorter than the token and so doesn't match.
bool StartsAt(std::string_view text, std::size_t at, std::string_view token) {
    return text.compare(at, token.size(), token) == 0;
}

// A Java string literal, text block or character literal that starts at `at`: where its contents
// begin and end, and where the walk goes on. Unterminated, a text block runs to the end of the
// text and the others stop before their line break.
struct LiteralSpan {
    std::size_t contentStart;
    std::size_t contentEnd;
    std::size_t next;
};

LiteralSpan Literal(std::string_view text, std::size_t at) {
    const std::size_t n = text.size();
    // Tested before the single quote, since three quotes would otherwise read as an empty string
    // followed by the start of another.
    if (StartsAt(text, at, R"(""")")) {
        std::size_t j = at + 3;
        while (j < n) {
            if (StartsAt(text, j, R"(""")")) return {at + 3, j, j + 3};
            // A backslash takes the next byte with it, so an escaped quote doesn't count towards
            // the closing three. A backslash as the last byte advances by one, which keeps j
            // within n.
            j += text[j] == '\\' && j + 1 < n ? 2 : 1;
        }
        return {at + 3, n, n};
    }
    const char quote = text[at];
    std::size_t j = at + 1;
    while (j < n) {
        char c = text[j];
        if (c == quote) return {at + 1, j, j + 1};
        if (c == '\n') return {at + 1, j, j};
        j += c == '\\' && j + 1 < n ? 2 : 1;
    }
    return {at + 1, n, n};
}

// The end of a "//" comment (its line break is not part of it) or a "/*" comment (to and with
// "*/"), or npos when no comment starts at `at`.
std::size_t JavaCommentEnd(std::string_view text, std::size_t at) {
    if (text[at] != '/' || at + 1 >= text.size()) return npos;
    if (text[at + 1] == '/') {
        std::size_t end = text.find('\n', at + 2);
        return end == npos ? text.size() : end;
    }
    if (text[at + 1] == '*') {
        std::size_t end = text.find("*/", at + 2);
        return end == npos ? text.size() : end + 2;
    }
    return npos;
}

// Where a node property (a tag "!..." or an anchor "&...") starts in the token of non-blank
// characters that ends at `end`, or npos.
std::size_t NodePropertyStart(std::string_view text, std::size_t lineStart, std::size_t end) {
    std::size_t start = end;
    while (start > lineStart && !IsBlank(text[start - 1])) --start;
    if (start == end) return npos;
    if (text[start] == '!' || text[start] == '&') return start;
    // In a flow collection the property may follow punctuation without a blank: for "[!!str" the
    // nearest '[' is followed by '!', so the property starts at offset 1. The walk begins at end -
    // 2, which keeps i + 1 inside the token.
    for (std::size_t i = end - 1; i-- > start;) {
        char c = text[i];
        if (c == '[' || c == '{' || c == ',') {
            return text[i + 1] == '!' || text[i + 1] == '&' ? i + 1 : npos;
        }
    }
    return npos;
}

// Whether a quote at `position` begins a quoted scalar rather than standing inside a plain one
// (as the apostrophe of "it's" does).
bool CanStartScalar(std::string_view text, std::size_t lineStart, std::size_t position) {
    // Walks left from the quote over blanks and node properties until something settles the
    // matter. For key: !!str "a" it passes the blank, jumps over !!str, passes the next blank and
    // meets the ':', so the quote opens a scalar.
    std::size_t p = position;
    for (;;) {
        std::size_t blanks = 0;
        while (p > lineStart && IsBlank(text[p - 1])) --p, ++blanks;
        if (p == lineStart) return true;
        if (blanks > 0) {
            std::size_t property = NodePropertyStart(text, lineStart, p);
            if (property != npos) {
                p = property;
                continue;
            }
        }
        switch (text[p - 1]) {
            case ',':
            case '[':
            case '{':
                return true;
            case '-':
                // A dash is a list item sign only when it stands alone, with a blank after it and
                // the line start or a blank before it. In a- "b" it ends a plain scalar, and the
                // quote is text.
                return blanks > 0 && (p - 1 == lineStart || IsBlank(text[p - 2]));
            case ':':
            case '?':
                // Without a blank the sign belongs to a plain scalar, so the quote in a:'b' opens
                // nothing.
                return blanks > 0;
            default:
                return false;
        }
    }
}

bool IsBlockHeaderChar(char c) {
    return c == '+' || c == '-' || (c >= '1' && c <= '9');
}

std::string_view TrimBlanksEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The column that the lines of a block scalar opened on this (already scanned) line must be
// indented beyond, or npos when the line opens none.
std::size_t BlockScalarColumn(std::string_view line) {
    // Looks at the last token of the line for a header such as "|", ">-" or "|2+", then at what
    // stands before it for the parent's column. "  key: |" gives 2 and "- key: |" also gives 2,
    // the column of the key after the dash.
    std::string_view trimmed = text::TrimEnd(line);
    std::size_t space = trimmed.rfind(' ');
    std::size_t tokenStart = space == npos ? 0 : space + 1;
    std::string_view token = trimmed.substr(tokenStart);
    if (token.empty() || (token[0] != '|' && token[0] != '>') || token.size() > 3) return npos;
    if (!std::all_of(token.begin() + 1, token.end(), IsBlockHeaderChar)) return npos;

    std::string_view head = TrimBlanksEnd(trimmed.substr(0, tokenStart));
    // Drops tags and anchors between the key and the header, so "key: !!str |" is judged by
    // "key:".
    while (!head.empty()) {
        std::size_t last = head.rfind(' ');
        std::size_t start = last == npos ? 0 : last + 1;
        if (head[start] != '!' && head[start] != '&') break;
        head = TrimBlanksEnd(head.substr(0, start));
    }

    std::size_t content = 0;
    while (content < head.size() && head[content] == ' ') ++content;
    // Each "- " opens a nested list on the same line and moves the parent's column to the right.
    while (content + 1 < head.size() && head[content] == '-' && head[content + 1] == ' ') {
        ++content;
        while (content < head.size() && head[content] == ' ') ++content;
    }
    std::string_view rest = content < head.size() ? head.substr(content) : std::string_view{};
    if (rest.empty()) return 0;
    if (rest.back() == ':') return content;
    // For a bare dash the parent is the dash itself: "  - |" gives 2, the count of characters
    // before it.
    if (rest.back() == '-') return text::CodePointCount(head.substr(0, head.size() - 1));
    // Any other text before the sign makes it part of a plain scalar, as in "a: b >".
    return npos;
}

std::size_t Indentation(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to && text[i] == ' ') ++i;
    return i - from;
}

}  // namespace

std::string CamelSourceText::CamelText(std::string_view path, std::string_view text) {
    if (text.empty()) return {};
    if (IsJava(path)) {
        // JavaStrings demands a number per byte; here the numbers are thrown away.
        std::vector<std::int32_t> numbers(text.size());
        return JavaStrings(text, numbers);
    }
    if (HasExtension(path, ".properties")) return PropertiesWithoutComments(text);
    if (IsXml(path)) return XmlWithoutComments(text);
    if (IsYaml(path)) return CamelYamlText(text);
    return std::string(text);
}

std::string CamelSourceText::JavaStrings(std::string_view text, std::span<std::int32_t> numbers) {
    if (numbers.size() != text.size()) throw std::invalid_argument("numbers");
    std::fill(numbers.begin(), numbers.end(), 0);
    // Starting from spaces means that code outside literals needs no writing at all; the walk only
    // puts back line feeds and literal contents.
    std::string out(text.size(), ' ');
    std::int32_t literal = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            out[i++] = '\n';
        } else if (std::size_t end = JavaCommentEnd(text, i); end != npos) {
            i = Blank(text, out, i, end);
        } else if (c == '"' || c == '\'') {
            LiteralSpan span = Literal(text, i);
            ++literal;
            // Contents are copied raw, with escapes undecoded, and the quote marks keep number 0.
            // For "a"+'b' the numbers are 0 1 0 0 0 2 0, and only the a is left in the output.
            for (std::size_t j = span.contentStart; j < span.contentEnd; ++j) {
                out[j] = text[j];
                numbers[j] = literal;
            }
            if (c == '\'') Blank(text, out, span.contentStart, span.contentEnd);
            i = span.next;
        } else {
            ++i;
        }
    }
    return out;
}

std::string CamelSourceText::JavaWithoutComments(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (std::size_t end = JavaCommentEnd(text, i); end != npos) {
            i = Blank(text, out, i, end);
        } else if (c == '"' || c == '\'') {
            // Jumping over the whole literal keeps the "//" in a string such as "a//b" from being
            // blanked as a comment.
            i = Literal(text, i).next;
        } else {
            ++i;
        }
    }
    return out;
}

std::string CamelSourceText::PropertiesWithoutComments(std::string_view text) {
    // A line ends at a line feed, a carriage return or both, as the properties format reads it.
    std::string out(text);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\f')) ++i;
        // The sign starts a comment only as the first character after the blanks of a line, so in
        // a=b#c it belongs to the value.
        if (i < n && (text[i] == '#' || text[i] == '!')) {
            while (i < n && text[i] != '\n' && text[i] != '\r') out[i++] = ' ';
        }
        while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
        // Passes one byte of the line end. After a carriage return, the line feed is then read as
        // an empty line, which changes nothing.
        if (i < n) ++i;
    }
    return out;
}

std::string CamelSourceText::XmlWithoutComments(std::string_view text) {
    std::string out(text);
    std::size_t i = text.find('<');
    while (i != npos && i < text.size()) {
        // A CDATA section is passed over unchanged, because "<!--" inside it is text. If it isn't
        // closed, i becomes text.size(), the next find gives npos and the walk ends.
        if (StartsAt(text, i, "<![CDATA[")) {
            std::size_t end = text.find("]]>", i + 9);
            i = end == npos ? text.size() : end + 3;
        } else if (StartsAt(text, i, "<!--")) {
            std::size_t end = text.find("-->", i + 4);
            i = Blank(text, out, i, end == npos ? text.size() : end + 3);
        } else {
            ++i;
        }
        i = text.find('<', i);
    }
    return out;
}

std::string CamelSourceText::CamelYamlText(std::string_view text) {
    std::string out(text);
    const std::size_t n = text.size();
    // An open quote and an open block are never held at once: a quote can open only on a line
    // outside a block, and a block is set only when no quote is open.
    char quote = 0;            // the quote still open from an earlier line
    std::size_t block = npos;  // the parent column of an open block scalar
    std::size_t lineStart = 0;
    for (;;) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == npos) lineEnd = n;
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        bool inBlock = false;
        if (quote == 0 && block != npos) {
            // Blank lines stay in the block whatever their indentation. After "key: |", whose
            // column is 0, the line "  # x" is text, while "# x" at column 0 closes the block and
            // is then scanned as a comment.
            if (text::Trim(line).empty() || Indentation(text, lineStart, lineEnd) > block) {
                inBlock = true;
            } else {
                block = npos;
            }
        }
        if (!inBlock) {
            for (std::size_t p = lineStart; p < lineEnd; ++p) {
                char c = text[p];
                if (quote == '"') {
                    if (c == '"')
                        quote = 0;
                    else if (c == '\\')
                        ++p;
                } else if (quote == '\'') {
                    if (c != '\'') continue;
                    // A doubled apostrophe inside single quotes stands for one apostrophe and
                    // doesn't close the scalar.
                    if (p + 1 < lineEnd && text[p + 1] == '\'')
                        ++p;
                    else
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    if (CanStartScalar(text, lineStart, p)) quote = c;
                } else if (c == '#' && (p == lineStart || IsBlank(text[p - 1]))) {
                    Blank(text, out, p, lineEnd);
                    break;
                }
            }
            if (quote == 0) {
                // Reads the line from out, not from text, so the comment in "key: | # note" is
                // already blank and "|" is the last token.
                block = BlockScalarColumn(std::string_view(out).substr(lineStart, lineEnd - lineStart));
            }
        }
        if (lineEnd == n) break;
        lineStart = lineEnd + 1;
    }
    return out;
}

bool CamelSourceText::HasExtension(std::string_view path, std::string_view extension) {
    // The size test must come first, since substr would throw when the path is shorter than the
    // extension.
    return path.size() >= extension.size() &&
           text::EqualsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

bool CamelSourceText::IsYaml(std::string_view path) {
    return HasExtension(path, ".yaml") || HasExtension(path, ".yml");
}

std::optional<char32_t> CamelSourceText::PreviousVisible(std::string_view text, std::size_t position) {
    std::size_t p = std::min(position, text.size());
    while (p > 0) {
        std::size_t start = p - 1;
        // Steps back over UTF-8 continuation bytes to the lead byte, four bytes at most, the
        // length of the longest sequence.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && p - start < 4)
            --start;
        std::size_t at = start;
        char32_t cp = text::NextCodePoint(text, at);
        if (at != p) {
            // Not one whole sequence ending here: take the last byte on its own.
            start = p - 1;
            cp = text::kReplacement;
        }
        if (!text::IsWhiteSpace(cp)) return cp;
        p = start;
    }
    return std::nullopt;
}

std::size_t CamelSourceText::SkipBlanks(std::string_view text, std::size_t position) {
    while (position < text.size() && IsBlank(text[position])) ++position;
    return position;
}

std::size_t CamelSourceText::SkipWhitespace(std::string_view text, std::size_t position) {
    while (position < text.size()) {
        // Decodes on a copy of the position, so the first visible character is not consumed.
        std::size_t at = position;
        if (!text::IsWhiteSpace(text::NextCodePoint(text, at))) break;
        position = at;
    }
    return position;
}

bool CamelSourceText::IsIdentifierChar(char c) {
    return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace duvran::contracts
