/*
 * Runs real child processes, many of them small shell scripts, and checks how they are started,
 * read, waited for and stopped. The helpers build options, start a child, gather its lines until
 * the output ends and then fetch its exit status. Later tests keep process ids to see what
 * outlives a child that is dropped, detached or stopped along with its own children. The deadlines
 * in the helpers turn a hang into a failed expectation.
 */
#include "platform/process/ChildProcess.h"

#include "platform/process/Descendants.h"

#include "support/SystemWaits.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

namespace duvran::process {
namespace {

using namespace std::chrono_literals;

// Returns a started child or ends the whole test program. A failed start leaves no ChildProcess to
// return, and the ASSERT macros need a void function, so the message is recorded first and abort
// follows.
ChildProcess StartOk(StartOptions options) {
    auto started = ChildProcess::Start(options);
    if (auto* failure = std::get_if<StartFailure>(&started)) {
        ADD_FAILURE() << "could not start " << options.arguments[0] << ": " << failure->message;
        std::abort();
    }
    return std::move(std::get<ChildProcess>(started));
}

// Without captureOutput the child's output is dropped and ReadLine has nothing to give.
StartOptions Captured(std::vector<std::string> arguments) {
    StartOptions options;
    options.arguments = std::move(arguments);
    options.captureOutput = true;
    return options;
}

struct Lines {
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// One deadline of 30 seconds covers the whole output, not each line. An end other than Finished
// fails the test but still returns the lines read so far. Order is kept within a stream; the order
// between the two streams is lost.
Lines ReadAll(ChildProcess& child) {
    Lines lines;
    OutputLine line;
    Deadline deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        auto end = child.ReadLine(line, deadline, {});
        if (end != ChildProcess::ReadEnd::Line) {
            EXPECT_EQ(end, ChildProcess::ReadEnd::Finished);
            return lines;
        }
        (line.stream == OutputLine::Stream::Out ? lines.out : lines.err).push_back(line.text);
    }
}

ExitStatus WaitOk(ChildProcess& child) {
    EXPECT_EQ(child.Wait(std::chrono::steady_clock::now() + 30s, {}), WaitEnd::Ready);
    // A missing status becomes -1 for both code and signal, which no caller expects, so the
    // caller's own checks fail too.
    return child.Status().value_or(ExitStatus{-1, -1});
}

// Counts a zombie as gone. Signal 0 still succeeds for one, so its state has to be read from
// /proc, which ties this helper to Linux.
bool Gone(pid_t pid) {
    // Killed and reaped, or killed and waiting for a parent that does not reap (a container's init).
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself contain one, so the state is looked
    // for after the last: in "42 (sleep) Z 1" it is two characters on. Finding none means the file
    // could not be read, as when the process vanished after the kill above.
    auto close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// Tries 200 times, 10 ms apart, so about two seconds, for effects that other processes bring about
// in their own time.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ChildProcessTest, ReadsBothStreamsLineByLine) {
    ChildProcess child = StartOk(Captured(
        {"sh", "-c", "printf 'one\\r\\ntwo\\n\\n'; printf 'oops\\n' >&2; printf 'last without end'"}));
    Lines lines = ReadAll(child);
    // A carriage return before the line feed is dropped, an empty line is kept, and text without a
    // final line feed still counts as a line.
    EXPECT_EQ(lines.out, (std::vector<std::string>{"one", "two", "", "last without end"}));
    EXPECT_EQ(lines.err, (std::vector<std::string>{"oops"}));
    EXPECT_TRUE(WaitOk(child).Succeeded());
}

TEST(ChildProcessTest, ArgumentsReachTheProgramAsGivenWithoutAShell) {
    ChildProcess child = StartOk(Captured({"printf", "%s|", "a b", "$HOME", "*", "`id`", "", "x;y"}));
    // printf repeats its format for each argument, so every bar closes one argument. The empty
    // argument shows as two bars in a row, and $HOME, * and `id` arrive unexpanded.
    EXPECT_EQ(ReadAll(child).out, (std::vector<std::string>{"a b|$HOME|*|`id`||x;y|"}));
    WaitOk(child);
}

TEST(ChildProcessTest, HowItEnded) {
    struct Case {
        const char* name;
        std::string script;
        int code;
        int signal;
    } cases[] = {
        {"success", "exit 0", 0, 0},
        {"exit code", "exit 3", 3, 0},
        {"signal", "kill -TERM $$", 0, SIGTERM},
    };
    // A child ended by a signal has code 0 as well, so the code alone does not tell success; the
    // signal must be 0 too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOptions options;
        options.arguments = {"sh", "-c", c.script};
        ChildProcess child = StartOk(options);
        ExitStatus status = WaitOk(child);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.signal, c.signal);
    }
}

TEST(ChildProcessTest, ProgramsThatCannotStart) {
    testing::TempDir dir;
    std::string plain = dir.Write("not-executable", "#!/bin/sh\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int error;
    } cases[] = {
        {"missing path", {dir / "missing"}, ENOENT},
        {"not on PATH", {"duvran-no-such-program"}, ENOENT},
        {"not executable", {plain}, EACCES},
        {"no program", {""}, ENOENT},
    };
    // Start itself reports these failures with their errno value, which keeps a program that could
    // not run apart from one that ran and exited with an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOptions options;
        options.arguments = c.arguments;
        auto started = ChildProcess::Start(options);
        ASSERT_TRUE(std::holds_alternative<StartFailure>(started));
        EXPECT_EQ(std::get<StartFailure>(started).error, c.error);
    }
}

TEST(ChildProcessTest, StartsCleanWhateverThisProcessHolds) {
    // An ignored SIGPIPE and a descriptor left open without close-on-exec stay with us.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    // This changes the whole test process, so the former handling is kept in `before` and put back
    // once the output is read.
    sigaction(SIGPIPE, &ignore, &before);
    int leaked = ::open("/dev/null", O_RDONLY);
    // The order of the three commands fixes how the lines are taken apart below: the signal mask
    // first, the descriptors between, the result of read last.
    ChildProcess child = StartOk(Captured({"sh", "-c", "grep SigIgn /proc/self/status; ls /proc/self/fd; read x; echo \"[$x]\""}));
    Lines lines = ReadAll(child);
    ::close(leaked);
    sigaction(SIGPIPE, &before, nullptr);
    ASSERT_FALSE(lines.out.empty());
    // Signals 1 to 31; the C library's own real-time signals above them are its business.
    ASSERT_EQ(lines.out.front().rfind("SigIgn:\t", 0), 0u);
    // The mask is hexadecimal, with bit n - 1 for signal n, and starts after the 8 characters of
    // its label. An inherited ignored SIGPIPE, signal 13, would show as 0x1000.
    EXPECT_EQ(std::stoull(lines.out.front().substr(8), nullptr, 16) & 0x7FFFFFFFull, 0u) << lines.out.front();
    std::vector<std::string> fds(lines.out.begin() + 1, lines.out.end() - 1);
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"})) << "ls itself holds 3";
    EXPECT_EQ(lines.out.back(), "[]") << "standard input is empty";
    WaitOk(child);
}

TEST(ChildProcessTest, WorkingDirectoryAndEnvironment) {
    testing::TempDir dir;
    StartOptions options = Captured({"sh", "-c", "pwd; echo \"$ONLY|$HOME\""});
    options.workingDirectory = dir.Path();
    // The given list replaces the inherited environment instead of adding to it, so HOME expands
    // to nothing and the second line is "this|".
    options.environment = std::vector<std::string>{"ONLY=this"};
    ChildProcess child = StartOk(options);
    EXPECT_EQ(ReadAll(child).out,
              (std::vector<std::string>{std::filesystem::canonical(dir.Path()).string(), "this|"}));
    WaitOk(child);
}

TEST(ChildProcessTest, DroppedOutputLeavesNothingToRead) {
    StartOptions options;
    options.arguments = {"sh", "-c", "echo out; echo err >&2"};
    ChildProcess child = StartOk(options);
    OutputLine line;
    // There is neither deadline nor stop here, so the read has to finish by itself when no output
    // is captured.
    EXPECT_EQ(child.ReadLine(line, std::nullopt, {}), ChildProcess::ReadEnd::Finished);
    EXPECT_TRUE(WaitOk(child).Succeeded());
}

TEST(ChildProcessTest, WaitsEndOnTheDeadlineOrTheStop) {
    ChildProcess child = StartOk(Captured({"sleep", "30"}));
    // Running out of time leaves the child alive, so the waits that follow still have the same
    // process to wait for.
    EXPECT_EQ(child.Wait(std::chrono::steady_clock::now() + 50ms, {}), WaitEnd::TimedOut);
    OutputLine line;
    EXPECT_EQ(child.ReadLine(line, std::chrono::steady_clock::now() + 50ms, {}), ChildProcess::ReadEnd::TimedOut);

    std::stop_source stop;
    // The waits below have no deadline and block this thread, so the request has to come from
    // another one.
    std::jthread stopper = testing::OnceItPolls([&] { stop.request_stop(); });
    EXPECT_EQ(child.Wait(std::nullopt, stop.get_token()), WaitEnd::Stopped);
    // A stop request stays set, so this read ends on the same one.
    EXPECT_EQ(child.ReadLine(line, std::nullopt, stop.get_token()), ChildProcess::ReadEnd::Stopped);
    EXPECT_FALSE(child.Status());
    child.StopTree();
    ASSERT_TRUE(child.Status());
    EXPECT_EQ(child.Status()->signal, SIGTERM);
}

TEST(ChildProcessTest, StopTreeEndsWhatTheChildStarted) {
    // The child ignores SIGTERM, so the kill after the grace period has to do it, for both.
    ChildProcess child = StartOk(Captured({"sh", "-c", "trap '' TERM; sleep 30 & echo $!; wait"}));
    OutputLine line;
    // Receiving this line proves that the trap is set and the grandchild exists before StopTree
    // runs.
    ASSERT_EQ(child.ReadLine(line, std::chrono::steady_clock::now() + 10s, {}), ChildProcess::ReadEnd::Line);
    pid_t grandchild = std::stoi(line.text);
    child.StopTree(100ms);
    EXPECT_EQ(child.Status()->signal, SIGKILL);
    // The grandchild is not this process's own child to reap, so its end is polled for rather than
    // expected at once.
    EXPECT_TRUE(Eventually([&] { return Gone(grandchild); }));
}

TEST(ChildProcessTest, AChildNobodyWaitsForIsStopped) {
    pid_t pid;
    {
        ChildProcess child = StartOk(Captured({"sleep", "30"}));
        pid = child.Id();
    }
    // Leaving the block destroyed the ChildProcess, which must have ended the child by then; hence
    // no polling.
    EXPECT_TRUE(Gone(pid));
}

TEST(ChildProcessTest, ADetachedChildKeepsRunning) {
    pid_t pid;
    {
        ChildProcess child = StartOk(Captured({"sleep", "30"}));
        pid = child.Id();
        child.Detach();
    }
    // Detach takes the process out of the destructor's hands, so the test has to kill and reap it
    // itself.
    EXPECT_FALSE(Gone(pid));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ChildProcessTest, KillingOwnDescendantsEndsAndReapsEvenWhatAnEndedChildLeft) {
    // A subreaper adopts descendants whose parent has ended. Without the mark, the sleep left by
    // `ended` would pass to another process and could not be reaped here.
    ASSERT_TRUE(MarkSubreaper(true));
    // The mark holds for the whole test process, so a destructor takes it back even when an ASSERT
    // leaves the test early.
    struct Unmark {
        ~Unmark() { MarkSubreaper(false); }
    } unmark;
    // One child ignores the polite signals and waits for its own; the other has ended, its child
    // handed to this process as their subreaper.
    ChildProcess stubborn = StartOk(Captured({"sh", "-c", "trap '' INT TERM; sleep 30 & echo $!; wait"}));
    ChildProcess ended = StartOk(Captured({"sh", "-c", "sleep 30 & echo $!"}));
    // Grows to three ids: the stubborn shell, its sleep, and the sleep that the ended shell leaves
    // behind.
    std::vector<pid_t> pids{stubborn.Id()};
    for (ChildProcess* child : {&stubborn, &ended}) {
        OutputLine line;
        ASSERT_EQ(child->ReadLine(line, std::chrono::steady_clock::now() + 10s, {}),
                  ChildProcess::ReadEnd::Line);
        pids.push_back(std::stoi(line.text));
    }
    // Only after this shell has ended is its sleep an orphan, which is the case to be tested.
    ASSERT_EQ(ended.Wait(std::chrono::steady_clock::now() + 10s, {}), WaitEnd::Ready);

    KillOwnDescendants();
    for (pid_t pid : pids) {
        SCOPED_TRACE(pid);
        // Reaped here, not left a zombie.
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
    }
    EXPECT_TRUE(DescendantsOf(::getpid()).empty());
}

}  // namespace
}  // namespace duvran::process
