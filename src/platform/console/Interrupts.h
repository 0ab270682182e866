// The run's one watch of signals, taken by one watcher thread: the handler only writes the
// signal's number to a pipe, and the watcher hands it to the listeners on an ordinary thread, where
// they may take locks and request stops. Termination requests are Ctrl+C (SIGINT), SIGTERM, a
// terminal that went away (SIGHUP) and Ctrl+\ (SIGQUIT). Job control (Ctrl+Z, SIGTSTP, and SIGCONT)
// is told to its own listeners around the stop, which the watcher then takes as the system would.
#pragma once

#include <functional>
#include <memory>

namespace duvran::console {

class InterruptWatch {
  public:
    // What the earlier handlers get when the watch ends.
    enum class CaughtSignals {
        // Each caught termination request is raised again once the earlier handlers are back, so a
        // handler the program had installed still sees it, and a request that nothing handled
        // ends the process as it would have. For a watch that lives only while something plays.
        HandOn,
        // The listeners have dealt with them (the run turns them into its exit code).
        Keep,
    };

    using Listener = std::function<void(int signal)>;

    enum class JobControl {
        Stopping,   // Ctrl+Z or SIGTSTP: the process stops once the listeners have returned
        Continued,  // going on again (SIGCONT), also after a stop the system did not make
    };
    using JobListener = std::function<void(JobControl)>;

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
    // The listener is called on the watcher thread with each termination request caught from now on.
    std::unique_ptr<Listening> Listen(Listener listener);
    // The listener is called on the watcher thread before the process stops for job control, and
    // once it goes on. A stop of the whole process group that the system refuses (nobody left to
    // continue it) is a stop that never happened: Continued follows at once.
    std::unique_ptr<Listening> OnJobControl(JobListener listener);

    // The first termination request caught, or 0.
    int FirstCaught() const;

  private:
    struct State;
    explicit InterruptWatch(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace duvran::console
