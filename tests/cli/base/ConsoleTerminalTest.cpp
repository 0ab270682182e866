#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "cli/animation/StartupAnimation.h"
#include "cli/base/ConsoleTerminal.h"

namespace duvran::cli::animation {
namespace {

// Time that passes only when waited for; a test may act at a delay, such as sending a signal and
// then letting the delay end the way a real one does, when its stop token is requested.
class FakeClock final : public IWaitClock {
  public:
    std::int64_t now = 0;
    std::function<void()> atFirstDelay;

    std::int64_t Milliseconds() const override { return now; }
    void Delay(std::int64_t milliseconds, std::stop_token stop) override {
        if (atFirstDelay) {
            auto act = std::exchange(atFirstDelay, nullptr);
            act();
            std::mutex lock;
            std::condition_variable_any woken;
            std::unique_lock held(lock);
            // A guard against a hang, not a pause: the stop request ends the wait.
            woken.wait_for(held, stop, std::chrono::seconds(10), [] { return false; });
        }
        now += milliseconds;
    }
};

constexpr std::string_view kEnd = "\x07end\x07";

// A pseudo-terminal whose far side is read into a text; output processing is off, so the text
// is what the program wrote.
class PseudoTerminal {
  public:
    PseudoTerminal(unsigned short columns, unsigned short rows) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        termios mode{};
        ::tcgetattr(slave_, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(slave_, TCSANOW, &mode);
        reader_ = std::thread([this] {
            char bytes[4096];
            for (;;) {
                ssize_t got = ::read(master_, bytes, sizeof bytes);
                if (got <= 0) return;
                std::lock_guard held(lock_);
                text_.append(bytes, static_cast<std::size_t>(got));
                if (text_.ends_with(kEnd)) return;
            }
        });
    }
    ~PseudoTerminal() {
        if (reader_.joinable()) {
            Print(kEnd);
            reader_.join();
        }
        ::close(slave_);
        ::close(master_);
    }

    int Slave() const { return slave_; }

    // What the command prints on its standard output.
    void Print(std::string_view text) {
        ASSERT_EQ(::write(slave_, text.data(), text.size()), ssize_t(text.size()));
    }

    // Types on the keyboard and waits until the terminal hands the key to the program.
    void Type(std::string_view keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
        pollfd ready{slave_, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10'000), 1);
    }

    bool KeyWaiting() const {
        pollfd ready{slave_, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

    tcflag_t LocalModes() const {
        termios mode{};
        ::tcgetattr(slave_, &mode);
        return mode.c_lflag;
    }

    // Everything written so far.
    std::string Screen() {
        Print(kEnd);
        reader_.join();
        std::lock_guard held(lock_);
        return text_.substr(0, text_.size() - kEnd.size());
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::string text_;
};

std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// An 80 by 24 pseudo-terminal with the console terminal over it, and its modes before the run.
class OnAPseudoTerminal : public ::testing::Test {
  protected:
    std::unique_ptr<StartupAnimation> Start(bool wakeUp) {
        return StartupAnimation::TryStart(&terminal, true, {{"TERM", "xterm-256color"}}, false, "", false,
                                          wakeUp);
    }

    PseudoTerminal pty{80, 24};
    FakeClock clock;
    ConsoleTerminal terminal{pty.Slave(), pty.Slave(), clock};
    tcflag_t before = pty.LocalModes();
};

TEST(ConsoleTerminal, ReadsTheWindowSize) {
    PseudoTerminal pty(100, 30);
    FakeClock clock;
    ConsoleTerminal terminal(pty.Slave(), pty.Slave(), clock);
    EXPECT_EQ(terminal.Size().Width, 100);
    EXPECT_EQ(terminal.Size().Height, 30);

    PseudoTerminal unsized(0, 0);
    ConsoleTerminal none(unsized.Slave(), unsized.Slave(), clock);
    EXPECT_EQ(none.Size().Width, 0);
    EXPECT_EQ(none.Size().Height, 0);

    ConsoleTerminal notATerminal(-1, -1, clock);
    EXPECT_EQ(notATerminal.Size().Width, 0);
    EXPECT_FALSE(notATerminal.TryPrepare());
}

TEST_F(OnAPseudoTerminal, PlaysBeforeTheCommandsOutputAndLeavesTheTerminalAsItWas) {
    auto animation = Start(false);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(pty.LocalModes() & (ECHO | ICANON), 0u);  // keys are read, not shown

    // The work ends long before the animation does; its output still waits for it.
    BackgroundWork<std::string> work([](std::stop_token) { return std::string("server: https://hub 1.4.0"); },
                                     {});
    animation->PlayWhile(work, {});
    pty.Print("duvran 0.1.0 (linux/x64)\n");
    pty.Print(work.Get() + "\n");

    EXPECT_EQ(pty.LocalModes(), before);
    EXPECT_EQ(clock.now, 1010);  // every frame of the glance was shown for its full time
    std::string screen = pty.Screen();
    EXPECT_TRUE(screen.starts_with("\x1b[?25l\r"));
    EXPECT_EQ(Count(screen, "\x1b[?25l"), 1u);
    EXPECT_EQ(Count(screen, "\x1b[?25h"), 1u);
    EXPECT_NE(screen.find("\x1b[1mduvr\x1b[0m\x1b[1;38;5;38man\x1b[0m"), std::string::npos);
    EXPECT_TRUE(
        screen.ends_with("\x1b[0m\x1b[3B\r\n\x1b[?25hduvran 0.1.0 (linux/x64)\nserver: https://hub 1.4.0\n"))
        << screen.substr(screen.size() - 80);
}

TEST_F(OnAPseudoTerminal, AKeyEndsTheWakeUpAtOnceAndIsNotShown) {
    auto animation = Start(true);
    ASSERT_NE(animation, nullptr);
    pty.Type("x");
    CompletedWork done;
    animation->PlayWhile(done, {});

    EXPECT_EQ(clock.now, 0);
    EXPECT_FALSE(pty.KeyWaiting());  // the key does not reach the command
    EXPECT_EQ(pty.LocalModes(), before);
    std::string screen = pty.Screen();
    EXPECT_EQ(screen.find('x'), std::string::npos);
    EXPECT_NE(screen.find("duvr"), std::string::npos);  // the last frame, with the name
    EXPECT_TRUE(screen.ends_with("\r\n\x1b[?25h"));
}

TEST_F(OnAPseudoTerminal, CtrlCEndsThePlayingAndRestoresTheTerminal) {
    struct sigaction original {};
    ::sigaction(SIGINT, nullptr, &original);

    auto animation = Start(false);
    ASSERT_NE(animation, nullptr);
    clock.atFirstDelay = [] { std::raise(SIGINT); };
    CompletedWork done;
    EXPECT_THROW(animation->PlayWhile(done, {}), OperationCancelled);

    EXPECT_EQ(pty.LocalModes(), before);
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, original.sa_handler);
    std::string screen = pty.Screen();
    // Cancelled after the first frame, which drew every row: the cursor is already on the last.
    EXPECT_TRUE(screen.ends_with("\x1b[0m\r\n\x1b[?25h"));
}

std::atomic<int> g_terminations{0};
std::atomic<bool> g_echoWhenTerminated{false};
int g_terminalFd = -1;

extern "C" void CountTermination(int) {
    termios mode{};
    ::tcgetattr(g_terminalFd, &mode);
    g_echoWhenTerminated = (mode.c_lflag & ECHO) != 0;
    ++g_terminations;
}

TEST_F(OnAPseudoTerminal, ATerminationRequestReachesTheProgramsHandlerAfterTheTerminalIsBack) {
    g_terminalFd = pty.Slave();
    struct sigaction counting {
    }, original{};
    counting.sa_handler = CountTermination;
    sigemptyset(&counting.sa_mask);
    ::sigaction(SIGTERM, &counting, &original);

    auto animation = Start(false);
    ASSERT_NE(animation, nullptr);
    clock.atFirstDelay = [] { std::raise(SIGTERM); };
    CompletedWork done;
    EXPECT_THROW(animation->PlayWhile(done, {}), OperationCancelled);
    ::sigaction(SIGTERM, &original, nullptr);

    EXPECT_EQ(g_terminations.load(), 1);
    EXPECT_TRUE(g_echoWhenTerminated.load());
    EXPECT_TRUE(pty.Screen().ends_with("\x1b[?25h"));
}

}  // namespace
}  // namespace duvran::cli::animation
