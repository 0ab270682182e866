// The process's terminal behind that interface: window size, a no-echo key mode that is always put
// back, direct writes, waiting for a key, and Ctrl+C and termination requests.
#pragma once

#include <memory>
#include <stop_token>

#include "cli/base/AnimationTerminal.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/console/Interrupts.h"

struct termios;

namespace duvran::cli::animation {

class ConsoleTerminal final : public IAnimationTerminal {
  public:
    // Standard input and standard output of the process, on the machine's clock. With the run's
    // watch of Ctrl+C, the terminal listens to it rather than taking the signals over.
    explicit ConsoleTerminal(console::InterruptWatch* run = nullptr);
    // A terminal on descriptors it does not own (a pseudo-terminal in tests).
    ConsoleTerminal(int inputFd, int outputFd, IWaitClock& clock, console::InterruptWatch* run = nullptr);
    ~ConsoleTerminal() override;
    ConsoleTerminal(const ConsoleTerminal&) = delete;
    ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

    TerminalSize Size() const override;
    bool TryPrepare() override;
    void Restore() override;
    void Write(std::string_view text) override;
    bool Wait(int milliseconds, std::stop_token stop) override;
    // Listens to the run's watch when there is one. Otherwise catches SIGINT and SIGTERM while it
    // lives; when dropped it puts the earlier handlers back and hands each caught signal on to a
    // handler the program had installed; a termination request that nothing had handled then ends
    // the process as it would have, now that the terminal is restored.
    std::unique_ptr<InterruptRegistration> OnInterrupt(std::function<void()> action) override;
    // Follows the run's watch; none without one.
    std::unique_ptr<InterruptRegistration> OnJobControl(std::function<void(bool stopping)> action) override;

    // From now on a write waits for the terminal to take it beside `stop`, and once that is
    // requested writes only what it takes at once: an abandoned run's last words to a terminal that
    // takes nothing (output stopped with Ctrl+S) never hold it up.
    void StopWith(std::stop_token stop);

    // Reads a waiting key (the whole of an escape sequence) without echo; false when none waits.
    bool ReadKey();

  private:
    int input_;
    int output_;
    IWaitClock& clock_;
    console::InterruptWatch* run_;
    console::StreamWriter writer_;
    std::unique_ptr<termios> saved_;
};

}  // namespace duvran::cli::animation
