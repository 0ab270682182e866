// The built program run as a process: its exit codes, a reader that goes away, Ctrl+C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/SilentBus.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using Clock = std::chrono::steady_clock;

// Environment variables set for the program ("NAME=value") or taken away ("NAME").
using Variables = std::vector<std::string>;

// The test's own environment with the changes made.
std::vector<std::string> EnvironmentWith(const Variables& changes) {
    std::vector<std::string> environment;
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

// Where the program's standard error goes when it is not the pipe the test reads.
enum class ErrorEnd { Pipe, Closed, Full, PipeWithoutReader };

// The program started with its standard output and error on pipes (or output on a pipe whose
// reading end is already closed, or error elsewhere) and an empty standard input.
class Program {
  public:
    explicit Program(const std::vector<std::string>& arguments, bool closedOutput = false,
                     const Variables& variables = {}, ErrorEnd errorEnd = ErrorEnd::Pipe) {
        // Made before the fork: the test process may have threads, so the child only calls what is
        // safe between fork and exec.
        std::vector<std::string> environment = EnvironmentWith(variables);
        std::vector<char*> argv{const_cast<char*>(DUVRAN_BINARY)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        int out[2], error[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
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

    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (error_ >= 0) ::close(error_);
    }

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
    // given as 128 + its number).
    std::optional<int> Wait(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + within;
        while (!status_) {
            int status = 0;
            pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage_);
            if (ended == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // The program's peak resident memory in KiB, once it has ended.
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
    std::optional<int> status_;
    rusage usage_{};
};

TEST(Program, ExitCodesAndWhereTheyArePrinted) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        bool printsOutput;
        std::string error;
    } cases[] = {
        {"the root help", {"--help"}, 0, true, ""},
        {"a group without its kind",
         {"get"},
         2,
         false,
         "error: Choose the kind to list, such as 'duvran get integrations'.\n"
         "       To see options, run:\n"
         "         duvran get --help\n"},
        {"an option without its value",
         {"get", "integrations", "--project", "--env", "dev"},
         2,
         false,
         "error: Option '--project' needs a value.\n"
         "       To see options, run:\n"
         "         duvran get integrations --help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(c.arguments);
        const std::string out = program.Output();
        EXPECT_EQ(program.Wait(), c.code);
        EXPECT_EQ(!out.empty(), c.printsOutput);
        EXPECT_EQ(program.Error(), c.error);
    }
}

// A refusal that can't be printed keeps its exit code: a usage error is 2 and a broken
// configuration file 8, wherever standard error leads.
TEST(Program, ARefusalThatCannotBePrintedKeepsItsExitCode) {
    char folder[] = "/tmp/duvran-program-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/duvran";
    ::mkdir(config.c_str(), 0700);
    const std::string file = config + "/config.yaml";
    FILE* broken = std::fopen(file.c_str(), "w");
    ASSERT_NE(broken, nullptr);
    std::fputs("contexts: [\n", broken);
    std::fclose(broken);

    for (const auto& [end, name] : {std::pair{ErrorEnd::Closed, "closed"}, std::pair{ErrorEnd::Full, "full"},
                                    std::pair{ErrorEnd::PipeWithoutReader, "a pipe without its reader"}}) {
        SCOPED_TRACE(name);
        Program usage({"get"}, false, {}, end);
        EXPECT_EQ(usage.Wait(), 2);
        Program unreadable({"context", "list"}, false, {"APPDATA=" + std::string(folder)}, end);
        EXPECT_EQ(unreadable.Wait(), 8);
    }
    // The same configuration file with standard error on the pipe: the refusal says which file.
    Program said({"context", "list"}, false, {"APPDATA=" + std::string(folder)});
    EXPECT_EQ(said.Wait(), 8);
    EXPECT_EQ(said.Error(),
              "error: Couldn't read a document as YAML.\n"
              "       At line 1 of '" +
                  file +
                  "': A '[' or '{' isn't closed. Close it with ']' or '}'.\n"
                  "       Check the file and run the command again.\n");

    std::remove(file.c_str());
    ::rmdir(config.c_str());
    ::rmdir(folder);
}

TEST(Program, AReaderThatGoesAwayEndsAListingQuietly) {
    // duvran --help | head -1
    Program head({"--help"});
    EXPECT_EQ(head.ReadLine(), "Description:");
    head.CloseOutput();
    EXPECT_EQ(head.Wait(), 0);
    EXPECT_EQ(head.Error(), "");

    // The reader gone before the first write: the write meets the closed pipe for certain.
    Program gone({"--help"}, true);
    EXPECT_EQ(gone.Wait(), 0);
    EXPECT_EQ(gone.Error(), "");
}

// What a run on the hub needs of its environment: a configuration folder of its own, and nothing
// of the test's own keyring, server or key.
Variables OnTheirOwn(const testing::TempDir& home, Variables more) {
    Variables variables{"XDG_CONFIG_HOME=" + home.Path(),
                        "APPDATA",
                        "DUVRAN_CONTEXT",
                        "DUVRAN_SERVER",
                        "DUVRAN_API_KEY",
                        "DUVRAN_KEYRING",
                        "DUVRAN_PROJECT",
                        "DUVRAN_ENV"};
    for (auto& variable : more) variables.push_back(std::move(variable));
    return variables;
}

// A server that sends more than a reply may hold (a mistyped address that streams forever does)
// ends the run as an unreadable reply, in bounded memory, with nothing written.
TEST(Program, AReplyPastItsLimitIsUnreadableInBoundedMemory) {
    testing::TestHub hub;
    // The replies are made as they are sent: the program's peak counts the test's memory it started
    // with before it became the program.
    struct Case {
        const char* name;
        std::function<testing::HubReply()> reply;
    } cases[] = {
        {"65 MiB",
         [] {
             return testing::HubReply::Repeated("application/json", std::string(1 << 20, ' '), 65)
                 .With("Duvran-Position", "9");
         }},
        {"never ending",
         [] {
             return testing::HubReply::Endless("application/json", std::string(64 * 1024, ' '))
                 .With("Duvran-Position", "9");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.On("GET", "/api/v1/whoami", [&](const testing::RecordedRequest&) { return c.reply(); });
        testing::TempDir home;
        Program program(
            {"whoami"}, false,
            OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"}));
        const std::string out = program.Output();
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 6);
        EXPECT_EQ(out, "");
        EXPECT_EQ(program.Error(),
                  "error: Unexpected reply from the server.\n"
                  "       To check the address, run:\n"
                  "         duvran context show\n"
                  "       To compare the CLI and server versions, run:\n"
                  "         duvran version\n");
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer keeps freed memory in quarantine, so the peak says nothing there.
        EXPECT_LT(program.PeakMemoryKiB(), 100 * 1000) << "peak resident memory in KiB";
#endif
        EXPECT_FALSE(std::filesystem::exists(home / "duvran/positions.yaml"));
    }
}

// A keyring that never answers (a locked collection's unlock prompt, a hung service) doesn't hold
// the run: Ctrl+C ends it as it ends any wait.
TEST(Program, CtrlCWhileTheKeyringWaitsEndsWith130) {
    testing::SilentBus bus;
    testing::TempDir home;
    home.Write("duvran/config.yaml",
               "current: local\ncontexts:\n  - name: local\n    server: http://127.0.0.1:" +
                   std::to_string(testing::ClosedPort()) + "\n");
    Program program({"whoami"}, false, OnTheirOwn(home, {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address()}));
    ASSERT_TRUE(bus.WaitForConnection(10)) << program.Error();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(std::chrono::seconds(1)), 130);
    EXPECT_EQ(program.Error(), "");
}

#ifdef DUVRAN_TEST_HOOKS
TEST(Program, CtrlCEndsAWaitingRunWith130AndNothingPrinted) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "interrupt" : "termination request");
        Program program({"__wait"});
        ASSERT_EQ(program.ReadLine(), "waiting");
        program.Signal(signal);
        // An action that ends on the cancellation ends the run with 130, whichever signal came.
        EXPECT_EQ(program.Wait(std::chrono::seconds(1)), 130);
        EXPECT_EQ(program.Error(), "");
    }
}

TEST(Program, TheWaitingHookIsNotInTheHelp) {
    Program program({"--help"});
    EXPECT_EQ(program.Output().find("__wait"), std::string::npos);
    EXPECT_EQ(program.Wait(), 0);
}
#endif

}  // namespace
}  // namespace duvran
