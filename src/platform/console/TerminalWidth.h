// How many columns and rows a terminal's window has; the width of output that no window shows.
#pragma once

#include <limits>
#include <optional>

namespace duvran::console {

// The width of output that nobody reads on a window (a file, a pipe): nothing is wrapped.
inline constexpr int kUnlimitedWidth = std::numeric_limits<int>::max();

struct WindowSize {
    int Columns = 0;
    int Rows = 0;
};

// The size of the window of the terminal behind the descriptor; none when it is no terminal or
// the terminal gives 0 for either.
std::optional<WindowSize> WindowSizeOf(int fd);

}  // namespace duvran::console
