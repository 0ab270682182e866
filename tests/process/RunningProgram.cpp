/*
 * Runs the binary at DUVRAN_BINARY as a child process, so that a test can read its output, signal
 * it and collect its exit code. The constructor prepares arguments and environment, forks, and
 * keeps the reading ends of two pipes. Wait reaps the child and records its status, which the
 * destructor consults before killing anything. A descriptor of -1 means this side has no such end.
 */
#include "process/RunningProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <thread>

namespace duvran {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Inherited entries named by a change are dropped first, then the changes that hold '=' are
// appended. With A=1 and B=2 inherited, the changes "A=3" and "B" leave just A=3.
std::vector<std::string> EnvironmentWith(const Variables& changes) {
    std::vector<std::string> environment;
    // A bare name has no '=', so find gives npos and substr keeps the whole entry.
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view name = nameOf(*entry);
        bool changed = false;
        for (const auto& change : changes) changed = changed || nameOf(change) == name;
        if (!changed) environment.emplace_back(*entry);
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    return environment;
}

Variables OnTheirOwn(const testing::TempDir& home, Variables more) {
    Variables variables{"XDG_CONFIG_HOME=" + home.Path(),
                        "APPDATA",
                        "DUVRAN_CONTEXT",
                        "DUVRAN_SERVER",
                        "DUVRAN_API_KEY",
                        "DUVRAN_KEYRING",
                        "DUVRAN_PROJECT",
                        "DUVRAN_ENV"};
    // A bare name above removes the inherited entry alone, so "DUVRAN_ENV=dev" given here still
    // reaches the program.
    for (auto& variable : more) variables.push_back(std::move(variable));
    return variables;
}

Program::Program(const std::vector<std::string>& arguments, bool closedOutput, const Variables& variables,
                 ErrorEnd errorEnd) {
    // Made before the fork: the test process may have threads, so the child only calls what is
    // safe between fork and exec.
    std::vector<std::string> environment = EnvironmentWith(variables);
    std::vector<char*> argv{const_cast<char*>(DUVRAN_BINARY)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers borrow from the strings, so `environment` must not change before execve.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2], error[2];
    // dup2 clears close-on-exec on its copies, so the program keeps its standard streams but not
    // the pipes' original descriptors.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Closed before the fork, so even the program's first write finds no reader.
    if (closedOutput) ::close(out[0]);
    if (errorEnd == ErrorEnd::PipeWithoutReader) ::close(error[0]);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (errorEnd == ErrorEnd::Closed) {
            ::close(STDERR_FILENO);
        } else if (errorEnd == ErrorEnd::Full) {
            ::dup2(::open("/dev/full", O_WRONLY), STDERR_FILENO);
        } else {
            ::dup2(error[1], STDERR_FILENO);
        }
        // The test process ignores nothing the program should see: put the defaults back.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(DUVRAN_BINARY, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(error[1]);
    out_ = closedOutput ? -1 : out[0];
    error_ = errorEnd == ErrorEnd::PipeWithoutReader ? -1 : error[0];
}

Program::~Program() {
    // Once a status is recorded the child is reaped and its pid may belong to another process, so
    // it must not be signalled.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (error_ >= 0) ::close(error_);
}

// Reads byte by byte, so what follows the line stays in the pipe for later reads. An empty result
// is an empty line or the end of output.
std::string Program::ReadLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

void Program::CloseOutput() {
    ::close(out_);
    out_ = -1;
}

void Program::Signal(int signal) {
    ::kill(pid_, signal);
}

std::optional<int> Program::Wait(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (!status_) {
        int status = 0;
        pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage_);
        if (ended == pid_) {
            // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Checked after wait4, so even a zero wait looks once. After nullopt, Wait can be called
        // again.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::string Program::Drain(int fd) {
    std::string text;
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

}  // namespace duvran
