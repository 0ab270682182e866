/*
 * Converts between line and column marks and byte offsets, and cuts pieces out of a text with
 * their shared indentation removed. TextLines records once where each line starts, and its other
 * methods work from that table. It keeps only a view, so the text must outlive it.
 * CollectorText::Piece builds on it and returns a copy of its own.
 */
#include "contracts/collector/TextLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace duvran::contracts {

TextLines::TextLines(std::string_view text) : text_(text) {
    // Even an empty text has one line, so the table is never empty. A final line feed opens one
    // more, empty line: "a\n" has starts 0 and 2.
    starts_.push_back(0);
    const char* data = text.data();
    std::size_t at = 0;
    while (at < text.size()) {
        const void* found = std::memchr(data + at, '\n', text.size() - at);
        if (found == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
        starts_.push_back(at);
    }
}

std::string_view TextLines::Line(std::int32_t n) const {
    if (n < 1 || n > LineCount()) throw std::out_of_range("line " + std::to_string(n) + " is not in the text");
    std::size_t start = starts_[static_cast<std::size_t>(n - 1)];
    // The next line's start less one is the line feed, which stays out; the last line runs to the
    // end of the text.
    std::size_t end = static_cast<std::size_t>(n) < starts_.size() ? starts_[static_cast<std::size_t>(n)] - 1 : text_.size();
    std::string_view line = text_.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Accepts marks outside the text by clamping them. A column past its line's end is not held to
// that line and runs on into the following ones, up to the end of the text.
std::size_t TextLines::OffsetOf(Position position) const {
    std::int32_t line = std::clamp(position.line, 1, LineCount());
    std::size_t offset = starts_[static_cast<std::size_t>(line - 1)] + static_cast<std::size_t>(std::max(position.column - 1, 0));
    return std::min(offset, text_.size());
}

Position TextLines::MarkOf(std::size_t offset) const {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    auto line = static_cast<std::size_t>(after - starts_.begin());  // at least 1: starts_[0] is 0
    return Position{static_cast<std::int32_t>(line), static_cast<std::int32_t>(offset - starts_[line - 1] + 1)};
}

bool TextLines::IsCommentFrom(std::int32_t n, std::int32_t column) const {
    std::string_view line = Line(n);
    std::size_t k = Indentation(line);
    return k < line.size() && line[k] == '#' && static_cast<std::int64_t>(k) >= column - 1;
}

std::size_t TextLines::Indentation(std::string_view characters) {
    std::size_t k = 0;
    while (k < characters.size() && characters[k] == ' ') ++k;
    return k;
}

bool TextLines::IsBlank(std::string_view characters) {
    return std::all_of(characters.begin(), characters.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

TextPiece CollectorText::Piece(const TextLines& lines, Position start, Position end) {
    std::string_view text = lines.Text();
    std::size_t s = lines.OffsetOf(start);
    std::size_t e = std::max(lines.OffsetOf(end), s);
    std::size_t ls = lines.OffsetOf(Position{start.line, 1});
    std::string_view prefix = text.substr(ls, s - ls);
    bool blank = TextLines::IsBlank(prefix);

    std::vector<std::string_view> parts;
    std::string_view raw = text.substr(s, e - s);
    for (std::size_t at = 0;;) {
        std::size_t lf = raw.find('\n', at);
        if (lf == std::string_view::npos) {
            parts.push_back(raw.substr(at));
            break;
        }
        parts.push_back(raw.substr(at, lf - at));
        at = lf + 1;
    }

    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // The first line has a say only when nothing but blanks stands before the piece. Blank lines
    // and comments are passed over below; if no line counts, nothing is removed.
    std::size_t f = blank ? prefix.size() : kNone;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (TextLines::IsBlank(part)) continue;
        std::size_t content = part.find_first_not_of(" \t");
        if (content != std::string_view::npos && part[content] == '#') continue;
        f = std::min(f, TextLines::Indentation(part));
    }
    std::size_t h = f == kNone ? 0 : f;

    TextPiece piece;
    piece.text.reserve(e - s + prefix.size());
    // Gives the first line back the indentation it has beyond the shared one: starting after 4
    // spaces with a later line at 2, it keeps 2.
    if (blank) piece.text.append(prefix.size() - std::min(h, prefix.size()), ' ');
    piece.text += parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        piece.text += '\n';
        // A line indented less than the shared amount, such as a comment, loses just the spaces it
        // has.
        piece.text += parts[i].substr(std::min(TextLines::Indentation(parts[i]), h));
    }
    piece.dedent = h;
    piece.isInline = !blank;
    return piece;
}

}  // namespace duvran::contracts
