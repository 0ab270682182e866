#include "platform/console/TerminalWidth.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace duvran::console {

int StandardOutputWidth::Width() const {
    if (::isatty(STDOUT_FILENO) != 1) return kUnlimitedWidth;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kUnlimitedWidth;
    return size.ws_col;
}

}  // namespace duvran::console
