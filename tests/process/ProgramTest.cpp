// The built program run as a process: its exit codes, a reader that goes away, Ctrl+C once and twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process/RunningProgram.h"
#include "support/TempDir.h"

namespace duvran {
namespace {

using Program = testing::RunningProgram;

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

// A FIFO. With a writer (the test holds it open), the program's read of it waits for the bytes
// the test writes; without one, the program's open of it waits for ever.
class Fifo {
  public:
    explicit Fifo(bool withWriter = true) : path_(dir_ / "fifo") {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        if (withWriter) writer_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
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
    // The open waits in the system for a writer that never comes, so the first signal's request to
    // stop goes unseen, and the run's grace (an hour here) would hold it. The second ends it.
    const struct {
        int signal;
        int code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal == SIGINT ? "interrupts" : "termination requests");
        Fifo fifo(false);
        Program program({"__read", fifo.Path()});
        ASSERT_EQ(program.ReadLine(), "reading");
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(std::chrono::milliseconds(200)), std::nullopt) << "the first signal ended it";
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
            if (::write(fifo.Writer(), piece.data(), piece.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    for (const char* hook : {"__wait", "__read", "__pause-write"})
        EXPECT_EQ(help.find(hook), std::string::npos) << hook;
    EXPECT_EQ(program.Wait(), 0);
}
#endif

}  // namespace
}  // namespace duvran
