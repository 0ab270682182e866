#include "platform/console/TerminalMode.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace duvran::console {

bool InForeground(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    return foreground == -1 || foreground == ::getpgrp();
}

bool SetModeInForeground(int fd, const termios& mode) {
    if (!InForeground(fd)) return false;
    // Blocked, the signal is not sent: the system lets a change it would have stopped go through,
    // for the moment between the look above and the change.
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
    const bool put = ::tcsetattr(fd, TCSANOW, &mode) == 0;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return put;
}

}  // namespace duvran::console
