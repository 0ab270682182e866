// The terminal's mode changed by a process that may no longer own the terminal: a job stopped with
// Ctrl+Z and ended with `kill %1` goes on in the background, where the shell's mode is the one that
// counts and where a change of mode would stop the process (SIGTTOU), again each time it is
// continued, so that no signal could end it.
#pragma once

struct termios;

namespace duvran::console {

// Whether this process's group is the terminal's foreground group; also true when the terminal
// can't say (it is not this process's controlling terminal, or it has hung up).
bool InForeground(int fd);

// Sets the mode unless another group owns the terminal now, without ever being stopped for it
// (SIGTTOU is held back on this thread meanwhile): a change from the background is given up, not
// waited for. False when the mode was not set.
bool SetModeInForeground(int fd, const termios& mode);

}  // namespace duvran::console
