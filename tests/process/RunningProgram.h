// The built program started as a child process for the process tests: its arguments and
// environment, its standard streams on pipes, its exit code and its peak memory.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace duvran {

// Environment variables set for the program ("NAME=value") or taken away ("NAME").
using Variables = std::vector<std::string>;

// The test's own environment with the changes made.
std::vector<std::string> EnvironmentWith(const Variables& changes);

// What a run on the hub needs of its environment: a configuration folder of its own, and nothing
// of the test's own keyring, server or key.
Variables OnTheirOwn(const testing::TempDir& home, Variables more);

// Where the program's standard error goes when it is not the pipe the test reads.
enum class ErrorEnd { Pipe, Closed, Full, PipeWithoutReader };

// The program started with its standard output and error on pipes (or output on a pipe whose
// reading end is already closed, or error elsewhere) and an empty standard input.
class Program {
  public:
    explicit Program(const std::vector<std::string>& arguments, bool closedOutput = false,
                     const Variables& variables = {}, ErrorEnd errorEnd = ErrorEnd::Pipe);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // One line of standard output, without its line end.
    std::string ReadLine();
    void CloseOutput();
    void Signal(int signal);

    // The exit code, or none when the program has not ended by the deadline (or ended by a signal,
    // given as 128 + its number).
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(10));

    // The program's peak resident memory in KiB, once it has ended. It counts what the test process
    // held when it forked, so tests fork while they hold little.
    long PeakMemoryKiB() const { return usage_.ru_maxrss; }

    std::string Output() { return Drain(out_); }
    std::string Error() { return Drain(error_); }

  private:
    static std::string Drain(int fd);

    pid_t pid_ = -1;
    int out_ = -1;
    int error_ = -1;
    std::optional<int> status_;
    rusage usage_{};
};

}  // namespace duvran
