// The robot head drawn with half blocks: a 24 by 24 pixel picture shown as 12 text rows, with its
// eyes open, half open or closed, and the product name beside or under it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cli/animation/FrameRow.h"

namespace duvran::cli::animation {

enum class Eyes { Open, HalfOpen, Closed };

struct RobotHead {
    static constexpr int Size = 24;      // pixels across and down
    static constexpr int TextRows = 12;  // two pixel rows per text row
    static constexpr std::u32string_view Name = U"duvran";
    static constexpr std::string_view NameStyles = "wwwwii";

    // A pixel holds its style letter, or '\0' when it is absent.
    using Pixels = std::array<char, Size * Size>;

    // The outline with both eye areas cleared; made once.
    static const Pixels& OutlinePixels();

    // The 12 rows of the picture; rows from `visibleRows` on are blank.
    static std::vector<FrameRow> Head(Eyes eyes, int columnShift, int rowShift, int visibleRows);

    // Writes the text with its style letters into row `index` from `column`, adding rows and
    // padding with spaces as needed.
    static std::vector<FrameRow> Put(std::vector<FrameRow> rows, std::size_t index, std::size_t column,
                                     std::u32string_view text, std::string_view styles);

    // The first `letters` letters of the name: beside the head when the window is wider than 34
    // columns, else on a thirteenth row under it.
    static std::vector<FrameRow> WithName(std::vector<FrameRow> rows, std::size_t letters, int width);
};

}  // namespace duvran::cli::animation
