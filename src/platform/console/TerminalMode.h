// The terminal's mode put back by a process that may no longer own the terminal: a job stopped with
// Ctrl+Z and ended with `kill %1` goes on in the background, where the shell's mode is the one that
// counts and where a change of mode would stop the process (SIGTTOU) for good.
#pragma once

struct termios;

namespace duvran::console {

// Whether this process's group is the terminal's foreground group; also true when the terminal
// can't say (it is not this process's controlling terminal, or it has hung up).
bool InForeground(int fd);

// Puts the mode back unless another group owns the terminal now, without ever being stopped for
// it (SIGTTOU is held back on this thread meanwhile). False when it was not put back.
bool PutModeBack(int fd, const termios& mode);

}  // namespace duvran::console
