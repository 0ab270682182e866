// The terminal's mode changed by a process that may no longer own the terminal: a job stopped with
// Ctrl+Z and ended with `kill %1` goes on in the background, where the shell's mode is the one that
// counts and where a change of mode would stop the process (SIGTTOU), again each time it is
// continued, so that no signal could end it.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct termios;

namespace duvran::console {

// Whether this process's group is the terminal's foreground group; also true when the terminal
// can't say (it is not this process's controlling terminal, or it has hung up).
bool InForeground(int fd);

// Sets the mode unless another group owns the terminal now, without ever being stopped for it
// (SIGTTOU is held back on this thread meanwhile): a change from the background is given up, not
// waited for. False when the mode was not set.
bool SetModeInForeground(int fd, const termios& mode);

// Whether this process's group is orphaned: no member of it has a parent in another group of its
// session, so nobody with job control is left who could give it the terminal or continue it. The
// system discards the stops it would make such a group take for its terminal, and a read from the
// background fails at once: for a job there, input has ended. Asked of /proc, member by member only
// when this process's own parent doesn't settle it.
bool GroupOrphaned();

// How often a job waiting for its terminal in the background looks whether it has it again, for a
// continuation it was not told of.
inline constexpr int kBackgroundLookMs = 200;

// One read that the system never stops the process for (SIGTTIN is held back on this thread
// meanwhile): from the background a terminal answers -1 with EIO instead of stopping the process,
// again each time a signal continues it.
ssize_t ReadUnstopped(int fd, void* into, std::size_t size);

// Whether a read that failed with `error` failed only because the process is in the background
// now: the terminal is the shell's until the job has it again.
bool AwayFromTerminal(int fd, int error);

}  // namespace duvran::console
