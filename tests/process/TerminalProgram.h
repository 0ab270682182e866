// The built program started on a pseudo-terminal of its own, as a person runs it: standard input,
// output and error are the terminal, which is also its controlling terminal, so what is typed goes
// through the terminal's line discipline (line editing, echo, Ctrl+C sent as an interrupt to the
// program) exactly as on a real one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process/RunningProgram.h"
#include "support/BuildPaths.h"
#include "support/SystemWaits.h"

namespace duvran::testing {

class TerminalProgram {
  public:
    using Clock = std::chrono::steady_clock;

    // `environment` as ProgramOptions takes it; the program runs in `directory`.
    TerminalProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::string& directory)
        : TerminalProgram(duvran::testing::ProgramPath(), arguments, environment, directory) {}

    // Another program on the terminal: a shell that runs the built one, as a person does.
    TerminalProgram(const char* program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& directory) {
        ExecVectors exec(arguments, environment, program);
        winsize size{24, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::execve(exec.file, exec.argv.data(), exec.envp.data());
            ::_exit(127);
        }
    }

    ~TerminalProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    // Sends keys as if typed on the keyboard: "\r" is Enter, "\x03" Ctrl+C.
    void Type(std::string_view keys) {
        // Who is to read them: the terminal's foreground job (the program, or the job a shell runs
        // it as), whose reads are counted from here on.
        const pid_t reader = ::tcgetpgrp(master_);
        if (reader > 0 && reader != typed_.reader) typed_ = {reader, BytesRead(reader), 0};
        typed_.count += keys.size();
        typed_.last = keys;
        typed_.shownAt = shown_.size();
        while (!keys.empty()) {
            const ssize_t wrote = ::write(master_, keys.data(), keys.size());
            if (wrote < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("typing on the pseudo-terminal failed");
            }
            keys.remove_prefix(static_cast<std::size_t>(wrote));
        }
    }

    // Whether `text` shows on the terminal (at or after `from` of Shown) by the deadline. The
    // deadline only keeps a broken program from holding the test. A terminal that reads slowly
    // takes at most `slowly` bytes every 10 ms (0: whatever comes).
    bool WaitFor(std::string_view text, std::size_t from = 0,
                 std::chrono::milliseconds within = std::chrono::seconds(20), std::size_t slowly = 0) {
        const auto deadline = Clock::now() + within;
        while (Shown().find(text, from) == std::string::npos) {
            if (Clock::now() >= deadline || closed_) return false;
            Step(slowly);
        }
        return true;
    }

    // Whether the terminal's mode shows `flags` (all set) by the deadline: the program's own
    // changes of mode, seen from the keyboard's side.
    bool WaitForMode(tcflag_t flags, bool set, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + within;
        while (((Mode().c_lflag & flags) == flags) != set) {
            if (Clock::now() >= deadline) return false;
            Take(5);
        }
        return true;
    }

    // Takes what the terminal shows for a while, as slowly as WaitFor.
    void Read(std::chrono::milliseconds during, std::size_t slowly = 0) {
        const auto until = Clock::now() + during;
        while (Clock::now() < until) Step(slowly);
    }

    // Takes what the terminal shows until nothing is left on it to show: every process on its
    // program's side gone, their last output taken. False when that hasn't come by the deadline.
    bool ReadToTheEnd(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + within;
        while (!closed_ && Clock::now() < deadline) Take(50);
        return closed_;
    }

    // The exit code, or none when the program has not ended by the deadline (or ended by a signal,
    // given as 128 + its number). What it showed until then is kept, read as slowly as WaitFor.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(20),
                            std::size_t slowly = 0) {
        const auto deadline = Clock::now() + within;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            slowly == 0 ? static_cast<void>(Take(5)) : Step(slowly);
        }
        while (slowly == 0 && Take(0)) {
        }
        return status_;
    }

    // Whether the program has read every key typed, by the deadline: a key still waiting is lost
    // when the terminal's next signal key (Ctrl+Z) empties the queue.
    // The keys reach the program's side of the terminal a moment after they are typed, where a
    // line not yet ended waits for its Enter and the rest is read: they are there once the terminal
    // has echoed the last keys typed (when it echoes), or once the job that reads them has read as
    // many bytes since; and none wait there unread.
    bool WaitUntilKeysAreTaken(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0) return false;
        const auto deadline = Clock::now() + within;
        int waiting = 0;
        const auto taken = [&] {
            const bool echoed = (Mode().c_lflag & ECHO) != 0 && !typed_.last.empty() &&
                                shown_.find(typed_.last, typed_.shownAt) != std::string::npos;
            const bool read = typed_.reader > 0 && BytesRead(typed_.reader) >= typed_.before + typed_.count;
            return (echoed || read) && ::ioctl(terminal, TIOCINQ, &waiting) == 0 && waiting == 0;
        };
        bool done = false;
        while (!(done = taken()) && Clock::now() < deadline) Take(1);
        ::close(terminal);
        return done;
    }

    // The terminal's mode as the program sets it (seen through the keyboard's side).
    termios Mode() const {
        termios mode{};
        ::tcgetattr(master_, &mode);
        return mode;
    }

    // Closes the keyboard's side, as closing the window does: the program, which leads the
    // terminal's session, is told that its terminal hung up.
    void HangUp() {
        ::close(master_);
        master_ = -1;
        closed_ = true;
    }

    // Everything the terminal showed so far (the program's output and the echo of what was typed),
    // with the terminal's CR LF line ends as LF.
    std::string Shown() const {
        std::string text;
        for (std::size_t at = 0; at < shown_.size(); ++at) {
            if (shown_[at] == '\r' && at + 1 < shown_.size() && shown_[at + 1] == '\n') continue;
            text.push_back(shown_[at]);
        }
        return text;
    }

  private:
    void Step(std::size_t slowly) {
        if (slowly == 0) {
            Take(50);
            return;
        }
        Take(0, slowly);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Takes what the terminal has within `waitMs`, at most `most` bytes; false when nothing came
    // (or it has closed).
    bool Take(int waitMs, std::size_t most = 4096) {
        if (master_ < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return false;
        }
        pollfd wait{master_, POLLIN, 0};
        if (::poll(&wait, 1, waitMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, most));
        if (got <= 0) {
            closed_ = got == 0 || errno != EINTR;  // EIO once the program and its terminal are gone
            return false;
        }
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // The keys typed since the job that reads them last changed, and what it had read before.
    struct Typed {
        pid_t reader = -1;
        std::uint64_t before = 0;
        std::size_t count = 0;
        std::string last;  // the last keys typed, and where the terminal showed them from
        std::size_t shownAt = 0;
    };

    pid_t pid_ = -1;
    int master_ = -1;
    Typed typed_;
    std::string shown_;
    bool closed_ = false;
    std::optional<int> status_;
};

}  // namespace duvran::testing
