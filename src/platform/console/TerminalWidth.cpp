/*
 * Asks the terminal driver for its window size in character cells; a negative descriptor is turned
 * down before the call.
 */
#include "platform/console/TerminalWidth.h"

#include <sys/ioctl.h>

namespace duvran::console {

std::optional<WindowSize> WindowSizeOf(int fd) {
    winsize size{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return WindowSize{size.ws_col, size.ws_row};
}

}  // namespace duvran::console
