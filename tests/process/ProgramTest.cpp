// The built program run as a process: its exit codes, a reader that goes away, Ctrl+C once and twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process/RunningProgram.h"
#include "support/SilentBus.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using Program = testing::RunningProgram;
using testing::ErrorEnd;
using testing::OnTheirOwn;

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
        Program usage({"get"}, {.errorEnd = end});
        EXPECT_EQ(usage.Wait(), 2);
        Program unreadable({"context", "list"},
                           {.environment = {"APPDATA=" + std::string(folder)}, .errorEnd = end});
        EXPECT_EQ(unreadable.Wait(), 8);
    }
    // The same configuration file with standard error on the pipe: the refusal says which file.
    Program said({"context", "list"}, {.environment = {"APPDATA=" + std::string(folder)}});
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
    Program gone({"--help"}, {.closedOutput = true});
    EXPECT_EQ(gone.Wait(), 0);
    EXPECT_EQ(gone.Error(), "");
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
        Program program({"whoami"},
                        {.environment = OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k",
                                                          "DUVRAN_KEYRING=off"})});
        const std::string out = program.Output();
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 6);
        EXPECT_EQ(out, "");
        EXPECT_EQ(program.Error(),
                  "error: Unexpected reply from the server.\n"
                  "       To check the address, run:\n"
                  "         duvran context show\n"
                  "       To compare the CLI and server versions, run:\n"
                  "         duvran version\n");
        if (testing::kPeakMemoryTells) {
            EXPECT_LT(program.PeakMemoryKiB(), 100 * 1000) << "peak resident memory in KiB";
        }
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
    Program program({"whoami"},
                    {.environment = OnTheirOwn(home, {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address()})});
    ASSERT_TRUE(bus.WaitForConnection(10)) << program.Error();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(testing::kAtOnce), 130);
    EXPECT_EQ(program.Error(), "");
}

// Local work over large inputs ends on the first Ctrl+C, well before it would have ended: the
// contexts of a 15 MB configuration file listed, and 15 MB of documents checked.
TEST(Program, LongLocalWorkStopsOnTheFirstInterrupt) {
    constexpr std::size_t kBytes = 15'000'000;
    std::string contexts = "current: c0\ncontexts:\n";
    for (std::size_t i = 0; contexts.size() < kBytes; ++i) {
        const std::string n = std::to_string(i);
        contexts += "- name: c" + n + "\n  server: https://hub" + n + ".example.com\n  project: shop\n";
    }
    std::string documents;
    for (std::size_t i = 0; documents.size() < kBytes; ++i) {
        documents += "---\nkind: variable\nmetadata:\n  name: v" + std::to_string(i) +
                     "\n  project: shop\nspec:\n  value: x\n";
    }
    testing::TempDir home;
    home.Write("duvran/config.yaml", contexts);
    const std::string file = home.Write("documents.yaml", documents);
    const std::vector<std::string> commands[] = {{"context", "list"}, {"validate", "-f", file}};
    for (const auto& words : commands) {
        SCOPED_TRACE(words.front());
        Program program(words, {.environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"})});
        // Under way once the file is read and the interrupt is the program's to take.
        testing::Eventually([&] {
            return (testing::Catches(program.Pid(), SIGINT) && testing::BytesRead(program.Pid()) >= kBytes) ||
                   program.Wait(std::chrono::milliseconds(0));
        });
        if (program.Wait(std::chrono::milliseconds(0))) GTEST_SKIP() << "the work ended before the interrupt";
        program.Signal(SIGINT);
        const auto signalled = std::chrono::steady_clock::now();
        const auto code = program.Wait(std::chrono::seconds(60));
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, testing::kAtOnce);
        EXPECT_EQ(code, 130);
        EXPECT_EQ(program.Output(), "");
        EXPECT_EQ(program.Error(), "");
    }
}

#ifdef DUVRAN_TEST_HOOKS
TEST(Program, CtrlCEndsAWaitingRunWith130AndNothingPrinted) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "interrupt" : "termination request");
        Program program({"__wait"});
        ASSERT_EQ(program.ReadLine(), "waiting");
        program.Signal(signal);
        // An action that ends on the cancellation ends the run with 130, whichever signal came.
        EXPECT_EQ(program.Wait(testing::kAtOnce), 130);
        EXPECT_EQ(program.Error(), "");
    }
}

// A FIFO the test holds open to write: the program's read of it waits for the bytes the test writes.
class Fifo {
  public:
    Fifo() : path_(dir_ / "fifo") {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        writer_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Fifo() {
        if (writer_ >= 0) ::close(writer_);
    }
    const std::string& Path() const { return path_; }
    int Writer() const { return writer_; }

  private:
    testing::TempDir dir_;
    std::string path_;
    int writer_ = -1;
};

TEST(Program, ASecondSignalEndsARunThatIsStuckAtOnce) {
    // The write stands still before its rename and never looks at the stop, so the first signal's
    // request to stop goes unseen, and the run's grace would hold it. The second ends it.
    const struct {
        int signal;
        int code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal == SIGINT ? "interrupts" : "termination requests");
        testing::TempDir dir;
        Program program({"__pause-write", dir / "stuck.yaml"});
        ASSERT_EQ(program.ReadLine(), "paused");
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(std::chrono::milliseconds(200)), std::nullopt) << "the first signal ended it";
        // Sent while the first still waits to be taken, the second would be the same signal.
        ASSERT_TRUE(testing::Eventually([&] { return !testing::Pending(program.Pid(), c.signal); }));
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), c.code);
        EXPECT_EQ(program.Error(), "");
    }
}

TEST(Program, ALongLocalReadStopsOnTheFirstInterrupt) {
    Fifo fifo;
    Program program({"__read", fifo.Path()});
    ASSERT_EQ(program.ReadLine(), "reading");
    // Bytes keep coming, so the read goes on piece after piece until it looks at the run's stop.
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        const std::string piece(4096, 'x');
        ::fcntl(fifo.Writer(), F_SETFL, O_NONBLOCK);
        while (feeding) {
            if (::write(fifo.Writer(), piece.data(), piece.size()) >= 0) continue;
            // Full: on again once the program has taken some, or to see whether to go on at all.
            pollfd room{fifo.Writer(), POLLOUT, 0};
            ::poll(&room, 1, 100);
        }
    });
    program.Signal(SIGINT);
    const auto code = program.Wait(std::chrono::seconds(60));
    feeding = false;
    feeder.join();
    EXPECT_EQ(code, 130);
    EXPECT_EQ(program.Error(), "");
}

TEST(Program, TheHooksAreNotInTheHelp) {
    Program program({"--help"});
    const std::string help = program.Output();
    for (const char* hook : {"__wait", "__read", "__pause-write", "__list"})
        EXPECT_EQ(help.find(hook), std::string::npos) << hook;
    EXPECT_EQ(program.Wait(), 0);
}
#endif

}  // namespace
}  // namespace duvran
