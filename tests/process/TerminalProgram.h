// The built program started on a pseudo-terminal of its own, as a person runs it: standard input,
// output and error are the terminal, which is also its controlling terminal, so what is typed goes
// through the terminal's line discipline (line editing, echo, Ctrl+C sent as an interrupt to the
// program) exactly as on a real one.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process/RunningProgram.h"

namespace duvran::testing {

class TerminalProgram {
  public:
    using Clock = std::chrono::steady_clock;

    // `environment` as ProgramOptions takes it; the program runs in `directory`.
    TerminalProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::string& directory) {
        ExecVectors exec(arguments, environment);
        winsize size{24, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::execve(DUVRAN_BINARY, exec.argv.data(), exec.envp.data());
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
    // deadline only keeps a broken program from holding the test.
    bool WaitFor(std::string_view text, std::size_t from = 0,
                 std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + within;
        while (Shown().find(text, from) == std::string::npos) {
            if (Clock::now() >= deadline || closed_) return false;
            Take(50);
        }
        return true;
    }

    // The exit code, or none when the program has not ended by the deadline (or ended by a signal,
    // given as 128 + its number). What it showed until then is kept.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + within;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            Take(5);
        }
        while (Take(0)) {
        }
        return status_;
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
    // Takes what the terminal has within `waitMs`; false when nothing came (or it has closed).
    bool Take(int waitMs) {
        pollfd wait{master_, POLLIN, 0};
        if (::poll(&wait, 1, waitMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            closed_ = got == 0 || errno != EINTR;  // EIO once the program and its terminal are gone
            return false;
        }
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string shown_;
    bool closed_ = false;
    std::optional<int> status_;
};

}  // namespace duvran::testing
