#include "platform/process/ChildProcess.h"

#include "platform/process/Descendants.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace duvran::process {
namespace {

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (const std::string& t : texts) out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

struct Actions {
    posix_spawn_file_actions_t value;
    Actions() { posix_spawn_file_actions_init(&value); }
    ~Actions() { posix_spawn_file_actions_destroy(&value); }
};

struct Attributes {
    posix_spawnattr_t value;
    Attributes() { posix_spawnattr_init(&value); }
    ~Attributes() { posix_spawnattr_destroy(&value); }
};

void Pipe(UniqueFd& read, UniqueFd& write) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    ::fcntl(read.Get(), F_SETFL, ::fcntl(read.Get(), F_GETFL) | O_NONBLOCK);
}

ExitStatus StatusOf(int raw) {
    ExitStatus s;
    if (WIFEXITED(raw))
        s.code = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        s.signal = WTERMSIG(raw);
    return s;
}

// Takes one whole line from the front of the buffer, or the rest when `all`.
bool TakeLine(std::string& buffer, bool all, std::string& line) {
    std::size_t end = buffer.find('\n');
    if (end == std::string::npos) {
        if (!all || buffer.empty()) return false;
        line = std::move(buffer);
        buffer.clear();
        return true;
    }
    std::size_t cut = end > 0 && buffer[end - 1] == '\r' ? end - 1 : end;
    line.assign(buffer, 0, cut);
    buffer.erase(0, end + 1);
    return true;
}

// Reads what is there now; closes the descriptor at end of stream.
void Drain(UniqueFd& fd, std::string& buffer) {
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        fd.Reset();  // end of stream, or an error that ends it all the same
        return;
    }
}

}  // namespace

std::variant<ChildProcess, StartFailure> ChildProcess::Start(const StartOptions& options) {
    if (options.arguments.empty() || options.arguments[0].empty())
        return StartFailure{ENOENT, std::strerror(ENOENT)};
    Actions actions;
    Attributes attributes;
    UniqueFd outRead, outWrite, errRead, errWrite;
    auto& fa = actions.value;
    if (options.shareTerminal) {
        // The three standard streams stay as they are.
    } else if (options.captureOutput) {
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        Pipe(outRead, outWrite);
        Pipe(errRead, errWrite);
        posix_spawn_file_actions_adddup2(&fa, outWrite.Get(), 1);
        posix_spawn_file_actions_adddup2(&fa, errWrite.Get(), 2);
    } else {
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    // Nothing of ours leaks into the child, whether or not it was opened close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (options.workingDirectory)
        posix_spawn_file_actions_addchdir_np(&fa, options.workingDirectory->c_str());

    // Its own process group, every signal at its default and none blocked: a child should not
    // inherit this program's ignored SIGPIPE or its blocked termination signals.
    auto& at = attributes.value;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!options.shareTerminal) {
        posix_spawnattr_setpgroup(&at, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setsigdefault(&at, &all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setflags(&at, flags);

    std::vector<char*> argv = Pointers(options.arguments);
    std::vector<char*> envp;
    if (options.environment) envp = Pointers(*options.environment);
    char** env = options.environment ? envp.data() : environ;

    pid_t pid = -1;
    int rc = options.arguments[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, argv[0], &fa, &at, argv.data(), env)
                 : posix_spawn(&pid, argv[0], &fa, &at, argv.data(), env);
    if (rc != 0) return StartFailure{rc, std::strerror(rc)};

    ChildProcess child;
    child.pid_ = pid;
    child.ownGroup_ = !options.shareTerminal;
    // Called directly: the C library's declaration of pidfd_open is not usable from C++ everywhere.
    child.exitFd_.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    child.out_ = std::move(outRead);
    child.err_ = std::move(errRead);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exitFd_(std::move(other.exitFd_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)),
      outBuffer_(std::move(other.outBuffer_)),
      errBuffer_(std::move(other.errBuffer_)),
      status_(std::move(other.status_)),
      detached_(other.detached_),
      ownGroup_(other.ownGroup_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Abandon();
        pid_ = std::exchange(other.pid_, -1);
        exitFd_ = std::move(other.exitFd_);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
        outBuffer_ = std::move(other.outBuffer_);
        errBuffer_ = std::move(other.errBuffer_);
        status_ = std::move(other.status_);
        detached_ = other.detached_;
        ownGroup_ = other.ownGroup_;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Abandon();
}

void ChildProcess::Abandon() noexcept {
    // Nobody will wait for it any more: stop it rather than leave it running unowned.
    if (pid_ > 0 && !status_ && !detached_) {
        if (!ownGroup_) {
            KillTree();
            return;
        }
        try {
            StopTree(std::chrono::milliseconds(500));
        } catch (...) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
}

bool ChildProcess::Reap(bool block) {
    if (status_) return true;
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        status_ = StatusOf(raw);
        exitFd_.Reset();
        return true;
    }
    if (r < 0) {
        // Reaped elsewhere (a SIGCHLD handler set to ignore): its end is all there is to know.
        status_ = ExitStatus{-1, 0};
        return true;
    }
    return false;
}

ChildProcess::ReadEnd ChildProcess::ReadLine(OutputLine& line, std::optional<Deadline> deadline,
                                             const std::stop_token& stop) {
    for (;;) {
        if (TakeLine(outBuffer_, !out_, line.text)) {
            line.stream = OutputLine::Stream::Out;
            return ReadEnd::Line;
        }
        if (TakeLine(errBuffer_, !err_, line.text)) {
            line.stream = OutputLine::Stream::Err;
            return ReadEnd::Line;
        }
        if (!out_ && !err_) return ReadEnd::Finished;
        pollfd fds[2] = {{out_.Get(), POLLIN, 0}, {err_.Get(), POLLIN, 0}};
        WaitEnd end = WaitAny(fds, deadline, stop);
        if (end == WaitEnd::TimedOut) return ReadEnd::TimedOut;
        if (end == WaitEnd::Stopped) return ReadEnd::Stopped;
        if (out_ && fds[0].revents) Drain(out_, outBuffer_);
        if (err_ && fds[1].revents) Drain(err_, errBuffer_);
    }
}

WaitEnd ChildProcess::Wait(std::optional<Deadline> deadline, const std::stop_token& stop) {
    if (pid_ <= 0) throw std::logic_error("no child process");
    for (;;) {
        if (Reap(false)) return WaitEnd::Ready;
        if (exitFd_) {
            WaitEnd end = WaitFor(exitFd_.Get(), POLLIN, deadline, stop);
            if (end != WaitEnd::Ready) return end;
            continue;
        }
        // Without process descriptors: look again every 20 ms.
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        WaitEnd end = WaitAny({}, deadline && *deadline < next ? *deadline : next, stop);
        if (end == WaitEnd::Stopped) return end;
        if (end == WaitEnd::TimedOut && deadline && std::chrono::steady_clock::now() >= *deadline) {
            return Reap(false) ? WaitEnd::Ready : WaitEnd::TimedOut;
        }
    }
}

void ChildProcess::StopTree(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    if (!ownGroup_) {
        // Its group is this program's own: signalling the group would end this program too.
        if (!status_) {
            Signal(SIGTERM);
            Wait(std::chrono::steady_clock::now() + grace, std::stop_token{});
        }
        KillTree();
        return;
    }
    if (!status_) {
        ::kill(-pid_, SIGTERM);
        Wait(std::chrono::steady_clock::now() + grace, std::stop_token{});
    }
    // Whatever the child started may still run in its group after the child has gone.
    ::kill(-pid_, SIGKILL);
    Reap(true);
}

void ChildProcess::Detach() {
    detached_ = true;
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

void ChildProcess::KillTree() {
    if (pid_ <= 0) return;
    // Found while the child still holds them: once it is gone they belong to a subreaper.
    const std::vector<pid_t> descendants = status_ ? std::vector<pid_t>{} : DescendantsOf(pid_);
    if (!status_) ::kill(pid_, SIGKILL);
    for (pid_t descendant : descendants) ::kill(descendant, SIGKILL);
    Reap(true);
    for (pid_t descendant : descendants) {
        // Only those handed to this program (as a subreaper) can be reaped here.
        while (::waitpid(descendant, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace duvran::process
