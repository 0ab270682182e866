// The built program run as a process: its exit codes, a reader that goes away, Ctrl+C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace duvran {
namespace {

using Clock = std::chrono::steady_clock;

// Where the program's standard error goes when it is not the pipe the test reads.
enum class ErrorEnd { Pipe, Closed, Full, PipeWithoutReader };

// The program started with its standard output and error on pipes (or output on a pipe whose
// reading end is already closed, or error elsewhere) and an empty standard input; `appData`, when
// given, is its APPDATA (the configuration folder's parent).
class Program {
  public:
    explicit Program(const std::vector<std::string>& arguments, bool closedOutput = false,
                     ErrorEnd errorEnd = ErrorEnd::Pipe, const std::string& appData = {}) {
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
            if (!appData.empty()) ::setenv("APPDATA", appData.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(DUVRAN_BINARY)};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            // The test process ignores nothing the program should see: put the defaults back.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ::execv(DUVRAN_BINARY, argv.data());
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
        Program usage({"get"}, false, end);
        EXPECT_EQ(usage.Wait(), 2);
        Program unreadable({"context", "list"}, false, end, folder);
        EXPECT_EQ(unreadable.Wait(), 8);
    }
    // The same configuration file with standard error on the pipe: the refusal says which file.
    Program said({"context", "list"}, false, ErrorEnd::Pipe, folder);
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
