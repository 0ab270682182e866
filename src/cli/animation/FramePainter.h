// Turns a frame row into terminal text with SGR codes for a colour depth, and the cursor moves
// between rows.
#pragma once

#include <string>
#include <string_view>

#include "cli/animation/FrameRow.h"

namespace duvran::cli::animation {

struct FramePainter {
    // The row up to its trailing white space; a style switch only where the style changes, and
    // never one left open at the end. Depth 0 paints no SGR code at all.
    static std::string Paint(const FrameRow& row, int depth);
    static std::string Sgr(char letter, int depth);
    static std::string_view Colour(char letter, int depth);
    static std::string Move(int fromRow, int toRow);
};

}  // namespace duvran::cli::animation
