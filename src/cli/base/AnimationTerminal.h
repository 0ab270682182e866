// The terminal as an interface, so that the start-up animation and the shell's width can run
// against an in-memory terminal, and the clock that waits (animation frames, a next page's
// Retry-After) run on. Its waits end with the run's OperationCancelled. The types keep the
// animation's namespace, where they began.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "cli/base/Cancellation.h"

namespace duvran::cli::animation {

struct TerminalSize {
    int Width = 0;
    int Height = 0;
};

// Holds a Ctrl+C handler in place; dropping it removes the handler.
class InterruptRegistration {
  public:
    virtual ~InterruptRegistration() = default;
};

// A monotonic millisecond count and a delay that ends early when its stop token is requested.
class IWaitClock {
  public:
    virtual ~IWaitClock() = default;
    virtual std::int64_t Milliseconds() const = 0;
    virtual void Delay(std::int64_t milliseconds, std::stop_token stop) = 0;
};

// The steady clock of the machine; delays wake at once on a stop request.
class SteadyWaitClock final : public IWaitClock {
  public:
    std::int64_t Milliseconds() const override;
    void Delay(std::int64_t milliseconds, std::stop_token stop) override;
    static SteadyWaitClock& Instance();
};

class IAnimationTerminal {
  public:
    virtual ~IAnimationTerminal() = default;
    // Columns and rows of the window; (0, 0) when either is 0 or the terminal cannot say.
    virtual TerminalSize Size() const = 0;
    // Makes the terminal ready for drawing and for reading keys without echo; false (and nothing
    // changed) at any doubt. Restore puts back what was changed; twice is harmless.
    virtual bool TryPrepare() = 0;
    virtual void Restore() = 0;
    // Writes the text as it is, at once, past the program's own output writers.
    virtual void Write(std::string_view text) = 0;
    // Waits; true as soon as a key was pressed (the key is consumed). Throws OperationCancelled
    // when `stop` is requested.
    virtual bool Wait(int milliseconds, std::stop_token stop) = 0;
    // Runs `action` on Ctrl+C (or a request to end the process) instead of ending the process,
    // until the registration is dropped; the action may run on another thread. None when the
    // handler cannot be put in place.
    virtual std::unique_ptr<InterruptRegistration> OnInterrupt(std::function<void()> action) = 0;
    // Runs `action` with true before the process stops for job control (Ctrl+Z), and with false
    // once it goes on in the foreground, until the registration is dropped; the action runs on
    // another thread. None when job control can't be followed.
    virtual std::unique_ptr<InterruptRegistration> OnJobControl(std::function<void(bool stopping)> action) {
        (void)action;
        return nullptr;
    }
};

}  // namespace duvran::cli::animation
