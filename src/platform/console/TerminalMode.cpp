#include "platform/console/TerminalMode.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

ssize_t ReadUnstopped(int fd, void* into, std::size_t size) {
    sigset_t ttin, before;
    sigemptyset(&ttin);
    sigaddset(&ttin, SIGTTIN);
    ::pthread_sigmask(SIG_BLOCK, &ttin, &before);
    const ssize_t got = ::read(fd, into, size);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return got;
}

bool AwayFromTerminal(int fd, int error) {
    return error == EIO && ::isatty(fd) == 1 && !InForeground(fd);
}

}  // namespace duvran::console
