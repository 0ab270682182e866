/*
 * Drives a terminal through an input and an output descriptor. TryPrepare saves the input mode and
 * turns off echo and line buffering, Wait then alternates between looking for a key and short
 * sleeps, and Restore puts the saved mode back. The saved mode is also the mark that the terminal
 * is prepared. Listeners for interrupts and job control are handed out as registrations, which
 * keep them in place while they live.
 */
#include "cli/base/ConsoleTerminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "cli/base/Cancellation.h"
#include "platform/console/TerminalMode.h"
#include "platform/console/TerminalWidth.h"

namespace duvran::cli::animation {

namespace {

// The longest single sleep in Wait. Input isn't watched during a sleep, so a key can go unnoticed
// for about this long.
constexpr std::int64_t kSliceMilliseconds = 15;

// A listener on the run's watch, or on a watch of the terminal's own that lives as long as it.
class WatchRegistration final : public InterruptRegistration {
  public:
    WatchRegistration(std::unique_ptr<console::InterruptWatch> own,
                      std::unique_ptr<console::InterruptWatch::Listening> listening)
        : own_(std::move(own)), listening_(std::move(listening)) {}

  private:
    // Null when the listener sits on the run's watch, which a registration doesn't own.
    std::unique_ptr<console::InterruptWatch> own_;
    std::unique_ptr<console::InterruptWatch::Listening> listening_;  // dropped before the watch
};

}  // namespace

std::int64_t SteadyWaitClock::Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The predicate is never true and nobody else can reach the local condition, so the wait ends only
// when the time is up or `stop` is requested. Both return alike: a caller that cares must look at
// the token, as Wait does.
void SteadyWaitClock::Delay(std::int64_t milliseconds, std::stop_token stop) {
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock held(lock);
    woken.wait_for(held, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
}

SteadyWaitClock& SteadyWaitClock::Instance() {
    static SteadyWaitClock clock;
    return clock;
}

ConsoleTerminal::ConsoleTerminal(console::InterruptWatch* run)
    : ConsoleTerminal(STDIN_FILENO, STDOUT_FILENO, SteadyWaitClock::Instance(), run) {}

ConsoleTerminal::ConsoleTerminal(int inputFd, int outputFd, IWaitClock& clock, console::InterruptWatch* run)
    : input_(inputFd), output_(outputFd), clock_(clock), run_(run), writer_(outputFd) {}

ConsoleTerminal::~ConsoleTerminal() {
    Restore();
}

TerminalSize ConsoleTerminal::Size() const {
    auto size = console::WindowSizeOf(output_);
    if (!size) return {};
    return {size->Columns, size->Rows};
}

bool ConsoleTerminal::TryPrepare() {
    // Saving again here would take the key mode for the original one, and Restore would then put
    // back the wrong mode.
    if (saved_) return true;
    if (!::isatty(input_) || !::isatty(output_)) return false;
    termios old{};
    if (::tcgetattr(input_, &old) != 0) return false;
    termios keys = old;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With VMIN and VTIME both 0, a read returns at once even when no byte is there.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    // A job in the background would be stopped by the system for changing the terminal's mode.
    if (!console::SetModeInForeground(input_, keys)) return false;
    // Set only once the mode has changed, so after a failed attempt Restore has nothing to put
    // back.
    saved_ = std::make_unique<termios>(old);
    return true;
}

void ConsoleTerminal::Restore() {
    if (!saved_) return;
    console::SetModeInForeground(input_, *saved_);
    saved_.reset();
}

void ConsoleTerminal::Write(std::string_view text) {
    writer_.Write(text);
}

void ConsoleTerminal::StopWith(std::stop_token stop) {
    writer_.StopWith(std::move(stop));
}

bool ConsoleTerminal::Wait(int milliseconds, std::stop_token stop) {
    std::int64_t deadline = clock_.Milliseconds() + milliseconds;
    for (;;) {
        // Looked at before the key, so a stop wins when both are there. Since the deadline is
        // tested last, a wait of 0 ms still looks for a key once.
        if (stop.stop_requested()) throw OperationCancelled();
        if (ReadKey()) return true;
        std::int64_t left = deadline - clock_.Milliseconds();
        if (left <= 0) return false;
        // The last sleep is cut to what is left: 40 ms is slept as 15, 15 and 10 when each delay
        // is exact.
        clock_.Delay(std::min(kSliceMilliseconds, left), stop);
    }
}

std::unique_ptr<InterruptRegistration> ConsoleTerminal::OnInterrupt(std::function<void()> action) {
    auto listener = [action = std::move(action)](int) { action(); };
    if (run_ != nullptr)
        return std::make_unique<WatchRegistration>(nullptr, run_->Listen(std::move(listener)));
    // Without a run's watch, the registration returned owns this new one, so dropping it ends
    // both. Null tells the caller that no watch could be installed.
    auto own = console::InterruptWatch::Install(console::InterruptWatch::CaughtSignals::HandOn);
    if (!own) return nullptr;
    auto listening = own->Listen(std::move(listener));
    return std::make_unique<WatchRegistration>(std::move(own), std::move(listening));
}

std::unique_ptr<InterruptRegistration> ConsoleTerminal::OnJobControl(std::function<void(bool stopping)> action) {
    if (run_ == nullptr) return nullptr;
    // The listener keeps `this` for the foreground test, so the registration must be dropped
    // before the terminal is destroyed.
    auto listener = [this, action = std::move(action)](console::InterruptWatch::JobControl change) {
        if (change == console::InterruptWatch::JobControl::Stopping) {
            action(true);
        } else if (console::InForeground(input_)) {
            // Going on in the background, the terminal is the shell's: left as it is until fg.
            action(false);
        }
    };
    return std::make_unique<WatchRegistration>(nullptr, run_->OnJobControl(std::move(listener)));
}

bool ConsoleTerminal::ReadKey() {
    bool read = false;
    for (;;) {
        pollfd waiting{input_, POLLIN, 0};
        // A timeout of 0 only looks and never waits. A hang-up or error without readable input
        // counts as no key.
        if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) return read;
        char bytes[64];
        ssize_t got = ::read(input_, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return read;
        read = true;
        // A short read means the waiting input was taken whole, while a full buffer may have left
        // some behind. A 3-byte sequence needs one read; 70 waiting bytes take two, of 64 and 6.
        if (static_cast<std::size_t>(got) < sizeof bytes) return read;
    }
}

}  // namespace duvran::cli::animation
