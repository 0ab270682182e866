/*
 * Tells a terminal from other descriptors through isatty; a closed descriptor counts as none.
 */
#include "platform/console/TerminalDetect.h"

#include <unistd.h>

namespace duvran::console {

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

}  // namespace duvran::console
