/*
 * Extends a command line by inserting words at an offset.
 */
#include "cli/base/CommandLines.h"

namespace duvran::cli {

std::string CommandLines::WithOptions(std::string_view line, std::size_t optionsEnd, std::string_view words) {
    // Clamped because substr throws past the end. "rm -- a" at 2 with "-y" gives "rm -y -- a".
    const std::size_t at = optionsEnd < line.size() ? optionsEnd : line.size();
    std::string result(line.substr(0, at));
    if (!words.empty()) result.append(" ").append(words);
    result.append(line.substr(at));
    return result;
}

}  // namespace duvran::cli
