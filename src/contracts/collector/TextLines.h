// Lines of a text by their byte offsets, and the cutting and dedenting of a piece of it, for the
// collector configuration reader. Columns count bytes of the UTF-8 text, 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

struct Position {
    std::int32_t line = 1;
    std::int32_t column = 1;

    bool operator==(const Position&) const = default;
};

class TextLines {
public:
    explicit TextLines(std::string_view text);

    std::string_view Text() const { return text_; }
    const std::vector<std::size_t>& LineStarts() const { return starts_; }
    std::int32_t LineCount() const { return static_cast<std::int32_t>(starts_.size()); }

    // Line n (1-based) without its line feed and one carriage return before it; a line outside
    // the text is an std::out_of_range error.
    std::string_view Line(std::int32_t n) const;
    std::size_t OffsetOf(Position position) const;
    Position MarkOf(std::size_t offset) const;
    // Whether line n is a comment that starts at its indentation, indented at least column − 1.
    bool IsCommentFrom(std::int32_t n, std::int32_t column) const;

    static std::size_t Indentation(std::string_view characters);  // leading spaces; tabs do not count
    static bool IsBlank(std::string_view characters);             // only spaces, tabs and carriage returns

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

struct TextPiece {
    std::string text;
    std::size_t dedent = 0;  // spaces removed from every line after the first
    bool isInline = false;   // the piece begins after other text on its first line
};

struct CollectorText {
    // The text from start up to end, its common indentation removed; comment lines do not count
    // towards that indentation.
    static TextPiece Piece(const TextLines& lines, Position start, Position end);
};

}  // namespace duvran::contracts
