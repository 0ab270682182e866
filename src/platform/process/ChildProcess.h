// Child programs started directly (an argument vector, never a shell), each in a process group of
// its own so that it can be stopped with everything it started. Output goes to /dev/null or is
// read line by line; standard input is /dev/null. A program that shares the terminal instead keeps
// all three streams and this program's process group, so that a Ctrl+C reaches both.
#pragma once

#include "platform/process/FileDescriptors.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace duvran::process {

struct StartOptions {
    // The program first, then its arguments. A program name without "/" is looked up on PATH.
    std::vector<std::string> arguments;
    // Standard output and standard error: dropped, or kept for ReadLine.
    bool captureOutput = false;
    std::optional<std::string> workingDirectory;
    // Standard input, output and error are this program's, and the child stays in this program's
    // process group; captureOutput is then ignored.
    bool shareTerminal = false;
    // "NAME=value" entries; none: this process's environment.
    std::optional<std::vector<std::string>> environment;
};

// Why a program could not be started: not found, not executable, no such folder, no resources.
struct StartFailure {
    int error = 0;  // errno
    std::string message;
};

struct OutputLine {
    enum class Stream { Out, Err };
    Stream stream = Stream::Out;
    std::string text;  // without its "\n" (or "\r\n")
};

struct ExitStatus {
    int code = 0;    // the exit code, when it exited
    int signal = 0;  // the signal that ended it, or 0
    bool Succeeded() const { return signal == 0 && code == 0; }
};

class ChildProcess {
  public:
    static std::variant<ChildProcess, StartFailure> Start(const StartOptions& options);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child that has not been waited for and was not detached is stopped with its group.
    ~ChildProcess();

    pid_t Id() const { return pid_; }

    enum class ReadEnd { Line, Finished, TimedOut, Stopped };
    // The next whole line of captured output, from either stream as it arrives; a last line
    // without a line end counts. Finished once both streams are closed and every line was read.
    ReadEnd ReadLine(OutputLine& line, std::optional<Deadline> deadline, const std::stop_token& stop);

    // Waits for the child to end; Ready means Status() holds how it ended.
    WaitEnd Wait(std::optional<Deadline> deadline, const std::stop_token& stop);
    const std::optional<ExitStatus>& Status() const { return status_; }

    // Asks the whole process group to end (SIGTERM), and kills what is left of it (SIGKILL) after
    // `grace` or at once when the child is gone. The child is reaped.
    void StopTree(std::chrono::milliseconds grace = std::chrono::seconds(5));

    // Leaves the child running: nothing waits for it or stops it any more.
    void Detach();

    // Sends one signal to the child alone; nothing once it has been reaped.
    void Signal(int signal);
    // Kills the child and every process it started that is still running (found through /proc,
    // so also for a child that shares this program's process group), and reaps those that are
    // this program's own children.
    void KillTree();

  private:
    ChildProcess() = default;
    bool Reap(bool block);
    void Abandon() noexcept;

    pid_t pid_ = -1;
    UniqueFd exitFd_;  // a pidfd, readable once the child has ended; empty where unsupported
    UniqueFd out_;
    UniqueFd err_;
    std::string outBuffer_;
    std::string errBuffer_;
    std::optional<ExitStatus> status_;
    bool detached_ = false;
    bool ownGroup_ = true;
};

}  // namespace duvran::process
