#include "platform/console/TerminalMode.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace duvran::console {

bool InForeground(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    return foreground == -1 || foreground == ::getpgrp();
}

namespace {

struct Member {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// What /proc/<pid>/stat says of the process, when it can be read: the fields after the command's
// name, which ends at the last ')' (a name may hold any character).
bool ReadMember(pid_t pid, Member& member) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    const std::string_view line(text, static_cast<std::size_t>(got));
    const std::size_t name = line.rfind(')');
    if (name == std::string_view::npos) return false;
    int parent = 0, group = 0, session = 0;
    char state = 0;
    if (std::sscanf(text + name + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) return false;
    member = Member{state, parent, group, session};
    return true;
}

// Whether the member's parent is in another group of the same session: someone with job control.
bool ParentOutside(const Member& member) {
    Member parent;
    return member.parent > 0 && ReadMember(member.parent, parent) && parent.group != member.group &&
           parent.session == member.session;
}

}  // namespace

bool GroupOrphaned() {
    Member self;
    // Without /proc nothing can be told: the group counts as one a shell still keeps.
    if (!ReadMember(::getpid(), self)) return false;
    if (ParentOutside(self)) return false;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool orphaned = true;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == ::getpid()) continue;
        Member member;
        if (!ReadMember(static_cast<pid_t>(pid), member) || member.group != self.group || member.state == 'Z')
            continue;
        if (ParentOutside(member)) {
            orphaned = false;
            break;
        }
    }
    ::closedir(processes);
    return orphaned;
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
