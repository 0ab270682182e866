/*
 * Paint walks a row once and remembers which style is open, asking Sgr for a code at each switch,
 * which in turn takes the colour part from Colour. Move stands apart and gives relative steps
 * between rows.
 */
#include "cli/animation/FramePainter.h"

#include "platform/text/Utf8.h"

namespace duvran::cli::animation {

namespace {
constexpr std::string_view kReset = "\x1b[0m";
}

std::string FramePainter::Paint(const FrameRow& row, int depth) {
    std::size_t end = row.Chars.size();
    while (end > 0 && text::IsWhiteSpace(row.Chars[end - 1])) --end;

    std::string painted;
    painted.reserve(end * 3 + 16);
    char current = ' ';
    for (std::size_t i = 0; i < end; ++i) {
        char32_t c = row.Chars[i];
        // Spaces never switch styles, so a run of one colour with gaps stays one span.
        char style = depth == 0 ? ' ' : c == U' ' ? current : row.Styles[i];
        if (style != current) {
            // Without the reset, the bold of 'i' or 'w' would carry over into a following 'o' or
            // 'b'.
            if (current != ' ') painted += kReset;
            painted += Sgr(style, depth);
        }
        text::AppendUtf8(painted, c);
        current = style;
    }
    if (current != ' ') painted += kReset;
    return painted;
}

std::string FramePainter::Sgr(char letter, int depth) {
    switch (letter) {
        case ' ':
            return {};
        case 'i':
            // At depth 3 the codes are 1;38;2;30;173;225: bold, then the blue.
            return "\x1b[1;" + std::string(Colour('b', depth)) + "m";
        case 'w':
            return "\x1b[1m";
        default:
            return "\x1b[" + std::string(Colour(letter, depth)) + "m";
    }
}

std::string_view FramePainter::Colour(char letter, int depth) {
    // Every letter but 'o' comes out blue, and a depth other than 2 or 3 gets the basic codes.
    bool orange = letter == 'o';
    switch (depth) {
        case 2:
            return orange ? "38;5;202" : "38;5;38";
        case 3:
            return orange ? "38;2;240;112;48" : "38;2;30;173;225";
        default:
            return orange ? "33" : "36";
    }
}

std::string FramePainter::Move(int fromRow, int toRow) {
    // From row 5 to row 2 the cursor goes up 3. Equal rows give no code, since terminals read a
    // count of 0 as 1. The column is left as it is.
    if (toRow < fromRow) return "\x1b[" + std::to_string(fromRow - toRow) + "A";
    if (toRow > fromRow) return "\x1b[" + std::to_string(toRow - fromRow) + "B";
    return {};
}

}  // namespace duvran::cli::animation
