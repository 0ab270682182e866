/*
 * Checks a new row's two lengths, so that one index can serve for both characters and styles.
 */
#include "cli/animation/FrameRow.h"

namespace duvran::cli::animation {

FrameRow::FrameRow(std::u32string chars, std::string styles)
    : Chars(std::move(chars)), Styles(std::move(styles)) {
    // Reads the members, as the parameters have already been moved from.
    if (Chars.size() != Styles.size()) {
        throw ArgumentRefused("The styles must hold one style letter for each character.", "styles");
    }
}

const FrameRow& FrameRow::Empty() {
    static const FrameRow empty(U" ", " ");
    return empty;
}

}  // namespace duvran::cli::animation
