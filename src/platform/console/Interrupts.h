// Ctrl+C (SIGINT) and termination requests (SIGTERM) taken by one watcher thread: the handler only
// writes the signal's number to a pipe, and the watcher hands it to the listeners on an ordinary
// thread, where they may take locks and request stops.
#pragma once

#include <functional>
#include <memory>

namespace duvran::console {

class InterruptWatch {
  public:
    // What the earlier handlers get when the watch ends.
    enum class CaughtSignals {
        // Each caught signal is raised again once the earlier handlers are back, so a handler the
        // program had installed still sees it, and a termination request that nothing handled ends
        // the process as it would have. For a watch that lives only while something plays.
        HandOn,
        // The listeners have dealt with them (the run turns them into its exit code).
        Keep,
    };

    using Listener = std::function<void(int signal)>;

    // Puts the handlers in place and starts the watcher; none when they cannot be put in place.
    static std::unique_ptr<InterruptWatch> Install(CaughtSignals caught);
    // Puts the earlier handlers back, then deals with the caught signals as `caught` says.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Holds a listener in place; dropping it removes the listener, waiting for a call under way.
    class Listening {
      public:
        virtual ~Listening() = default;
    };
    // The listener is called on the watcher thread with each signal caught from now on.
    std::unique_ptr<Listening> Listen(Listener listener);

    // The first signal caught, or 0.
    int FirstCaught() const;

  private:
    struct State;
    explicit InterruptWatch(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace duvran::console
