// The built program started as a process for a test: its standard output and error on pipes (or
// output on a pipe whose reading end is already closed), an empty standard input, and the test's
// environment with the changes the test gives.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace duvran::testing {

struct ProgramOptions {
    // "NAME=value" sets a variable; "NAME" alone removes it.
    std::vector<std::string> environment;
    bool closedOutput = false;
};

class RunningProgram {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RunningProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {}) {
        int out[2], error[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (options.closedOutput) ::close(out[0]);
        // Everything the child needs is made before the fork: it may only call what is safe there.
        std::vector<char*> argv{const_cast<char*>(DUVRAN_BINARY)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            int none = ::open("/dev/null", O_RDONLY);
            ::dup2(none, STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(error[1], STDERR_FILENO);
            for (const auto& change : options.environment) {
                const auto equals = change.find('=');
                if (equals == std::string::npos) {
                    ::unsetenv(change.c_str());
                } else {
                    ::setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
                }
            }
            // The test process ignores nothing the program should see: put the defaults back.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::execv(DUVRAN_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(error[1]);
        out_ = options.closedOutput ? -1 : out[0];
        error_ = error[0];
    }

    ~RunningProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        ::close(error_);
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

    // The exit code, or none when the program has not ended by the deadline (or ended by a signal,
    // given as 128 + its number). The deadline only keeps a broken program from holding the test.
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + within;
        while (!status_) {
            int status = 0;
            pid_t ended = ::waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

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
    std::optional<int> status_;
};

}  // namespace duvran::testing
