// The built program started as a process for a test: its standard output and error on pipes (or
// output on a pipe whose reading end is already closed, on /dev/full, or on a pseudo-terminal, or
// error elsewhere), an empty standard input, and the test's environment with the changes the test gives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/BuildPaths.h"
#include "support/ProgramEnvironment.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace duvran::testing {

// Whether a run's peak resident memory tells of the program, so that a bound on it holds: not under
// the address sanitizer, which keeps freed memory in quarantine and adds its shadow of every byte
// used, so that the same run needs several times the memory there.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kPeakMemoryTells = false;
#else
inline constexpr bool kPeakMemoryTells = true;
#endif

// A run ends at once on the signal (or the answer) that ends it; one that doesn't look at its stop
// is ended by its grace, 15 s after the first signal. This bound tells an end from that one, and
// from a hang, however loaded the machine is: how soon a person sees the end is the benchmarks' to
// measure, not the tests'.
inline constexpr std::chrono::seconds kAtOnce{10};

// Where the program's standard error goes when it is not the pipe the test reads.
enum class ErrorEnd { Pipe, Closed, Full, PipeWithoutReader };

// What a run on the hub needs of its environment: a configuration folder of its own, and nothing
// of the test's own keyring, server or key; `more` comes after, so it can set any of them.
inline std::vector<std::string> OnTheirOwn(const TempDir& home, std::vector<std::string> more = {}) {
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + home.Path(),
                                         "APPDATA",
                                         "DUVRAN_CONTEXT",
                                         "DUVRAN_SERVER",
                                         "DUVRAN_API_KEY",
                                         "DUVRAN_KEYRING",
                                         "DUVRAN_PROJECT",
                                         "DUVRAN_ENV"};
    for (auto& variable : more) environment.push_back(std::move(variable));
    return environment;
}

// What an execve of the built program (or of `program`) takes, made before the fork: the test
// process may have threads, so the child only calls what is safe between fork and exec. `arguments`
// outlive it.
struct ExecVectors {
    ExecVectors(const std::vector<std::string>& arguments, const std::vector<std::string>& changes,
                const char* program = duvran::testing::ProgramPath())
        : environment(EnvironmentWith(changes)), file(program) {
        argv.push_back(const_cast<char*>(program));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    std::vector<std::string> environment;
    const char* file;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

struct ProgramOptions {
    // "NAME=value" sets a variable; "NAME" alone removes it.
    std::vector<std::string> environment;
    bool closedOutput = false;
    // Standard output on /dev/full, where every write fails with ENOSPC.
    bool fullOutput = false;
    ErrorEnd errorEnd = ErrorEnd::Pipe;
    // A terminal for standard output (a pseudo-terminal's program side) in place of the pipe.
    int outputTerminal = -1;
    // A cap on the program's address space, so that it runs out of memory early; 0 for none.
    rlim_t addressSpaceBytes = 0;
    // Run as the unprivileged user `kNobody` when the test runs as the superuser, whom permissions
    // don't bind (the files the program needs must be the user's: GiveToNobody), from a path that
    // user may reach wherever the build lies (ProgramForNobody).
    bool asNobody = false;
    // Standard input from this descriptor in place of /dev/null.
    int input = -1;
};

class RunningProgram {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RunningProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {}) {
        const std::string program = options.asNobody ? ProgramForNobody(duvran::testing::ProgramPath())
                                                     : duvran::testing::ProgramPath();
        ExecVectors exec(arguments, options.environment, program.c_str());
        int out[2], error[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (options.closedOutput) ::close(out[0]);
        if (options.errorEnd == ErrorEnd::PipeWithoutReader) ::close(error[0]);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            const int input = options.input >= 0 ? options.input : ::open("/dev/null", O_RDONLY);
            ::dup2(input, STDIN_FILENO);
            const int output = options.fullOutput ? ::open("/dev/full", O_WRONLY)
                               : options.outputTerminal >= 0 ? options.outputTerminal
                                                             : out[1];
            ::dup2(output, STDOUT_FILENO);
            if (options.addressSpaceBytes > 0) {
                const rlimit cap{options.addressSpaceBytes, options.addressSpaceBytes};
                ::setrlimit(RLIMIT_AS, &cap);
            }
            if (options.errorEnd == ErrorEnd::Closed) {
                ::close(STDERR_FILENO);
            } else if (options.errorEnd == ErrorEnd::Full) {
                ::dup2(::open("/dev/full", O_WRONLY), STDERR_FILENO);
            } else {
                ::dup2(error[1], STDERR_FILENO);
            }
            if (options.asNobody && !BecomeNobody()) ::_exit(126);
            // The test process ignores nothing the program should see: put the defaults back.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::execve(exec.file, exec.argv.data(), exec.envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(error[1]);
        out_ = options.closedOutput ? -1 : out[0];
        error_ = options.errorEnd == ErrorEnd::PipeWithoutReader ? -1 : error[0];
    }

    ~RunningProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (error_ >= 0) ::close(error_);
        if (ends_ >= 0) ::close(ends_);
    }

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // One line of standard output, without its line end.
    std::string ReadLine() {
        std::string line;
        char c;
        while (::read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

    void CloseOutput() {
        ::close(out_);
        out_ = -1;
    }

    void Signal(int signal) { ::kill(pid_, signal); }

    pid_t Pid() const { return pid_; }

    // Whether the program waits in the system for its standard output to be taken: in a poll of the
    // pipe, through whichever descriptor of it.
    bool WaitsOnOutput() const {
        struct stat pipe {};
        return out_ >= 0 && ::fstat(out_, &pipe) == 0 && PollsOn(pid_, 0, pipe);
    }

    // The bytes standard output holds that nobody has read yet.
    std::size_t OutputWaiting() const {
        int waiting = 0;
        if (out_ < 0 || ::ioctl(out_, FIONREAD, &waiting) != 0) return 0;
        return static_cast<std::size_t>(waiting);
    }

    // The exit code, or none when the program has not ended by the deadline (or ended by a signal,
    // given as 128 + its number). The deadline only keeps a broken program from holding the test:
    // the wait is on the program's end itself, which the system tells through a descriptor of it.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + within;
        if (ends_ < 0 && !status_) ends_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        while (!status_) {
            int status = 0;
            pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage_);
            if (ended == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            if (ends_ >= 0) {
                pollfd end{ends_, POLLIN, 0};
                ::poll(&end, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
            } else {
                // A system without descriptors of processes: looked at again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return status_;
    }

    // The program's peak resident memory in KiB, once it has ended. It counts what the test process
    // held when it forked, so tests fork while they hold little.
    long PeakMemoryKiB() const { return usage_.ru_maxrss; }

    std::string Output() { return Drain(out_); }
    std::string Error() { return Drain(error_); }

  private:
    static std::string Drain(int fd) {
        std::string text;
        if (fd < 0) return text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int error_ = -1;
    int ends_ = -1;  // the program's own descriptor, readable once it has ended
    std::optional<int> status_;
    rusage usage_{};
};

}  // namespace duvran::testing
