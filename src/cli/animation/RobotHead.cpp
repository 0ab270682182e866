/*
 * Draws the head on a square of pixels, two pixel rows to each text row, and turns it into
 * half-block characters. Head copies the outline, which is built once, draws the eyes onto the
 * copy and converts it to rows. WithName adds the first letters of the name to such rows through
 * Put, which also widens or adds rows where needed.
 */
#include "cli/animation/RobotHead.h"

#include <algorithm>

namespace duvran::cli::animation {

namespace {

constexpr std::u32string_view kOutline[RobotHead::TextRows] = {
    U"      ▄██▄    ▄██▄",      U"      ▀██▀    ▀██▀",       U"       ██      ██",
    U"       ██      ██",       U"    ▄▄████████████▄▄",     U"  ▄█▀▀            ▀▀█▄",
    U" ██                  ██", U"██                    ██", U"██        ▄       ▄   ██",
    U" ██      ▀██▄    ▀██▄██", U"  ▀█▄▄     ▀██▄   ▄███",   U"    ▀▀████████████████",
};

// Differs from ' ', which is a pixel that is drawn, in the terminal's own colour.
constexpr char kAbsent = '\0';
// Counted in pixel rows: the eye area, 14 to 17, covers the text rows 7 and 8.
constexpr int kEyeTop = 14;
constexpr int kEyeArea = 4;

struct Eye {
    int column;
    char letter;
};
constexpr Eye kEyes[] = {{6, 'o'}, {14, 'b'}};

struct Offset {
    int row;
    int column;
};
// Offsets from the top left corner of an eye's area. The half-open shape is the lower half of this
// one, and the closed shape its third row.
constexpr Offset kOpen[] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                            {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
constexpr Offset kHalfOpen[] = {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
constexpr Offset kClosed[] = {{2, 0}, {2, 1}, {2, 2}, {2, 3}};

void Set(RobotHead::Pixels& pixels, int row, int column, char letter) {
    // A shift may carry part of an eye off the square. Without this test a column past the right
    // edge would land at the start of the next row.
    if (row < 0 || row >= RobotHead::Size || column < 0 || column >= RobotHead::Size) return;
    pixels[row * RobotHead::Size + column] = letter;
}

template <std::size_t N>
void Draw(RobotHead::Pixels& pixels, const Offset (&shape)[N], int top, int left, char letter) {
    for (const auto& at : shape) Set(pixels, top + at.row, left + at.column, letter);
}

}  // namespace

const RobotHead::Pixels& RobotHead::OutlinePixels() {
    static const Pixels outline = [] {
        Pixels pixels;
        pixels.fill(kAbsent);
        for (int r = 0; r < TextRows; ++r) {
            for (std::size_t c = 0; c < kOutline[r].size(); ++c) {
                char32_t cell = kOutline[r][c];
                // In text row 1, '▀' fills pixel row 2, '▄' fills pixel row 3 and '█' fills both.
                bool upper = cell == U'█' || cell == U'▀';
                bool lower = cell == U'█' || cell == U'▄';
                if (upper) Set(pixels, 2 * r, static_cast<int>(c), ' ');
                if (lower) Set(pixels, 2 * r + 1, static_cast<int>(c), ' ');
            }
        }
        for (const auto& eye : kEyes) {
            for (int r = 0; r < kEyeArea; ++r) {
                for (int c = 0; c < kEyeArea; ++c) Set(pixels, kEyeTop + r, eye.column + c, kAbsent);
            }
        }
        return pixels;
    }();
    return outline;
}

std::vector<FrameRow> RobotHead::Head(Eyes eyes, int columnShift, int rowShift, int visibleRows) {
    // A copy, since the outline is shared by all calls and the eyes are drawn over it.
    Pixels pixels = OutlinePixels();
    for (const auto& eye : kEyes) {
        switch (eyes) {
            case Eyes::Open:
                Draw(pixels, kOpen, kEyeTop + rowShift, eye.column + columnShift, eye.letter);
                break;
            case Eyes::HalfOpen:
                Draw(pixels, kHalfOpen, kEyeTop + rowShift, eye.column + columnShift, eye.letter);
                break;
            case Eyes::Closed:
                // A closed eye is a line of the outline; the mark under its right edge goes with it.
                Draw(pixels, kClosed, kEyeTop, eye.column, ' ');
                // For the first eye this is pixel row 17, column 10, which the outline fills with
                // the '▄' in text row 8.
                Set(pixels, kEyeTop + 3, eye.column + kEyeArea, kAbsent);
                break;
        }
    }

    std::vector<FrameRow> rows;
    rows.reserve(TextRows);
    for (int r = 0; r < TextRows; ++r) {
        std::u32string chars(Size, U' ');
        std::string styles(Size, ' ');
        // Rows from visibleRows on come out blank but are still returned, so the picture keeps its
        // height while the head is partly shown.
        if (r < visibleRows) {
            for (int c = 0; c < Size; ++c) {
                char upper = pixels[(2 * r) * Size + c];
                char lower = pixels[(2 * r + 1) * Size + c];
                // An open eye without a shift has pixels in columns 7 and 8 of row 14 and 6 to 9
                // of row 15, so text row 7 shows it as ▄██▄.
                if (upper != kAbsent && lower != kAbsent) {
                    chars[c] = U'█';
                } else if (upper != kAbsent) {
                    chars[c] = U'▀';
                } else if (lower != kAbsent) {
                    chars[c] = U'▄';
                }
                // One cell has one style for both halves. A coloured upper pixel wins, otherwise a
                // lower pixel decides: ' ' above 'o' makes the whole cell 'o'.
                if (upper != kAbsent && upper != ' ') {
                    styles[c] = upper;
                } else if (lower != kAbsent) {
                    styles[c] = lower;
                }
            }
        }
        rows.emplace_back(std::move(chars), std::move(styles));
    }
    return rows;
}

// Writes over what stands at the place and fills gaps with unstyled spaces: five letters at column
// 28 widen a row of 24 to 33. The rows come in by value, so a caller that doesn't move them keeps
// its own unchanged.
std::vector<FrameRow> RobotHead::Put(std::vector<FrameRow> rows, std::size_t index, std::size_t column,
                                     std::u32string_view text, std::string_view styles) {
    if (text.size() != styles.size()) {
        throw ArgumentRefused("The styles must hold one style letter for each character.", "styles");
    }
    while (rows.size() <= index) rows.push_back(FrameRow::Empty());
    // Taken only after the rows are added, because push_back may move them in memory.
    FrameRow& row = rows[index];
    std::size_t end = column + text.size();
    if (row.Chars.size() < end) {
        row.Chars.resize(end, U' ');
        row.Styles.resize(end, ' ');
    }
    std::copy(text.begin(), text.end(), row.Chars.begin() + static_cast<std::ptrdiff_t>(column));
    std::copy(styles.begin(), styles.end(), row.Styles.begin() + static_cast<std::ptrdiff_t>(column));
    return rows;
}

std::vector<FrameRow> RobotHead::WithName(std::vector<FrameRow> rows, std::size_t letters, int width) {
    letters = std::min(letters, Name.size());
    // A width of 35 or more puts the name beside the head, at row 7 and column 28; at 34 it goes
    // into row 12, just under the head's rows 0 to 11. Put adds that row even for 0 letters, so
    // the height stays the same as letters appear.
    bool beside = width > 34;
    return Put(std::move(rows), beside ? 7 : 12, beside ? 28 : 8, Name.substr(0, letters),
               NameStyles.substr(0, letters));
}

}  // namespace duvran::cli::animation
