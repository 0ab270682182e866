/*
 * Puts the terminal into a mode where single key presses can be read, writes to it, waits with an
 * eye on keys and cancellation, and turns SIGINT and SIGTERM into a callback on an ordinary
 * thread. TryPrepare comes before Wait if keys are to count without Enter, and Restore or the
 * destructor puts the old mode back. The signal part doesn't depend on that mode and works for as
 * long as its registration is held.
 */
#include "cli/animation/ConsoleTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

namespace duvran::cli::animation {

namespace {

// A key press can't wake Delay, so Wait looks for keys between short sleeps: a wait of 40 ms
// sleeps about 15, 15 and 10.
constexpr std::int64_t kSliceMilliseconds = 15;

// The write end of the pipe the signal handler reports to; -1 while nothing listens.
std::atomic<int> g_signalPipe{-1};

// Keeps to write, which a signal handler may call, and puts errno back because the interrupted
// code may be about to read it.
extern "C" void ReportSignal(int signal) {
    int saved = errno;
    int fd = g_signalPipe.load();
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// A signal's position here is also its index in previous_ and caught_.
constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr std::size_t kSignalCount = std::size(kSignals);
// No signal has the number 0, so this byte can't be taken for a reported one.
constexpr unsigned char kStopWatching = 0;

// SA_SIGINFO tells which of the two members was set. They may share storage, so only that one may
// be read.
bool IsHandlerFunction(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// The self-pipe pattern: the handler only writes a byte, and a watcher thread runs the action,
// which is then free to take locks and wake waits.
class SignalRegistration final : public InterruptRegistration {
  public:
    static std::unique_ptr<SignalRegistration> Make(std::function<void()> action) {
        std::unique_ptr<SignalRegistration> registration(new SignalRegistration(std::move(action)));
        return registration->Install() ? std::move(registration) : nullptr;
    }

    ~SignalRegistration() override {
        if (!installed_) {
            ClosePipe();
            return;
        }
        // The old handlers return first, so that later signals go to them. The stop byte then
        // queues behind the signals already in the pipe, which the watcher still handles before it
        // ends, and the pipe closes only after the join.
        for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
        g_signalPipe.store(previousPipe_);
        unsigned char stop = kStopWatching;
        while (::write(pipe_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        if (watcher_.joinable()) watcher_.join();
        ClosePipe();
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            if (!caught_[i].load()) continue;
            bool termination = kSignals[i] == SIGTERM;
            bool defaultAction = !(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler == SIG_DFL;
            // A signal caught meanwhile is passed on to the handler function that was there
            // before. Where the default action was set, only SIGTERM is raised again, which ends
            // the program; a SIGINT then stays with action_ alone.
            if (IsHandlerFunction(previous_[i]) || (termination && defaultAction)) std::raise(kSignals[i]);
        }
    }

  private:
    explicit SignalRegistration(std::function<void()> action) : action_(std::move(action)) {}

    bool Install() {
        if (::pipe2(pipe_, O_CLOEXEC) != 0) return false;
        // The handler must never block, whatever the pipe holds.
        if (::fcntl(pipe_[1], F_SETFL, O_NONBLOCK) != 0) return false;
        watcher_ = std::thread([this] { Watch(); });
        // Published before the handlers go in, so that the first signal finds the pipe. The
        // destructor puts the old value back, so nested registrations must be dropped innermost
        // first.
        previousPipe_ = g_signalPipe.exchange(pipe_[1]);
        struct sigaction action {};
        action.sa_handler = ReportSignal;
        sigemptyset(&action.sa_mask);
        // Lets reads and writes that a signal interrupts elsewhere go on instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            if (sigaction(kSignals[i], &action, &previous_[i]) != 0) {
                // Only the handlers before i were replaced. installed_ stays false, so the
                // destructor has just the pipe left to close.
                for (std::size_t j = 0; j < i; ++j) sigaction(kSignals[j], &previous_[j], nullptr);
                g_signalPipe.store(previousPipe_);
                unsigned char stop = kStopWatching;
                [[maybe_unused]] auto written = ::write(pipe_[1], &stop, 1);
                watcher_.join();
                return false;
            }
        }
        installed_ = true;
        return true;
    }

    void Watch() {
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = ::read(pipe_[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == kStopWatching) return;
            for (std::size_t i = 0; i < kSignalCount; ++i) {
                if (kSignals[i] == byte) caught_[i].store(true);
            }
            // Runs once for each signal byte, so a second Ctrl+C calls it again. It must not drop
            // the registration, whose destructor joins this very thread.
            action_();
        }
    }

    void ClosePipe() {
        for (int& fd : pipe_) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    std::function<void()> action_;
    int pipe_[2] = {-1, -1};
    int previousPipe_ = -1;
    struct sigaction previous_[kSignalCount] {};
    std::atomic<bool> caught_[kSignalCount]{};
    bool installed_ = false;
    std::thread watcher_;
};

}  // namespace

std::int64_t SteadyWaitClock::Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyWaitClock::Delay(std::int64_t milliseconds, std::stop_token stop) {
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock held(lock);
    // Nothing notifies `woken` and the predicate stays false, so the wait ends when the time runs
    // out or `stop` is requested.
    woken.wait_for(held, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
}

SteadyWaitClock& SteadyWaitClock::Instance() {
    static SteadyWaitClock clock;
    return clock;
}

ConsoleTerminal::ConsoleTerminal()
    : ConsoleTerminal(STDIN_FILENO, STDOUT_FILENO, SteadyWaitClock::Instance()) {}

ConsoleTerminal::ConsoleTerminal(int inputFd, int outputFd, IWaitClock& clock)
    : input_(inputFd), output_(outputFd), clock_(clock) {}

ConsoleTerminal::~ConsoleTerminal() {
    Restore();
}

TerminalSize ConsoleTerminal::Size() const {
    winsize window{};
    if (::ioctl(output_, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return {};
    return {window.ws_col, window.ws_row};
}

bool ConsoleTerminal::TryPrepare() {
    // A second call must not read the changed mode and save it as the old one.
    if (saved_) return true;
    if (!::isatty(input_) || !::isatty(output_)) return false;
    // A job in the background would be stopped by the system for changing the terminal's mode.
    pid_t foreground = ::tcgetpgrp(input_);
    if (foreground != -1 && foreground != ::getpgrp()) return false;
    termios old{};
    if (::tcgetattr(input_, &old) != 0) return false;
    termios keys = old;
    // Without ICANON keys arrive before Enter is pressed, and without ECHO they don't print into
    // the picture. ISIG is left alone, so Ctrl+C still raises its signal.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read returns at once, even when nothing was typed.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    if (::tcsetattr(input_, TCSANOW, &keys) != 0) return false;
    saved_ = std::make_unique<termios>(old);
    return true;
}

void ConsoleTerminal::Restore() {
    if (!saved_) return;
    ::tcsetattr(input_, TCSANOW, saved_.get());
    saved_.reset();
}

void ConsoleTerminal::Write(std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(output_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd ready{output_, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write to the terminal");
        }
        // The system may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool ConsoleTerminal::Wait(int milliseconds, std::stop_token stop) {
    std::int64_t deadline = clock_.Milliseconds() + milliseconds;
    for (;;) {
        // The stop is checked before the keys and the keys before the time, so even a wait of 0 ms
        // looks at both once.
        if (stop.stop_requested()) throw OperationCancelled();
        if (ReadKey()) return true;
        std::int64_t left = deadline - clock_.Milliseconds();
        if (left <= 0) return false;
        clock_.Delay(std::min(kSliceMilliseconds, left), stop);
    }
}

std::unique_ptr<InterruptRegistration> ConsoleTerminal::OnInterrupt(std::function<void()> action) {
    return SignalRegistration::Make(std::move(action));
}

// Empties the waiting input, so that the bytes of one press, such as an arrow key's, don't count
// as further presses later: 100 waiting bytes are read as 64 and then 36.
bool ConsoleTerminal::ReadKey() {
    bool read = false;
    for (;;) {
        pollfd waiting{input_, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) return read;
        char bytes[64];
        ssize_t got = ::read(input_, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return read;
        read = true;
        if (static_cast<std::size_t>(got) < sizeof bytes) return read;
    }
}

}  // namespace duvran::cli::animation
