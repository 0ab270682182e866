// What must not outlive a run that is abandoned (a second Ctrl+C or termination request, a grace
// run out, Ctrl+\ or a terminal gone): the process then ends at once, skipping every destructor,
// so whatever would leave files, processes, a stored key or a changed terminal behind is undone
// here first, on the thread that abandons the run. Each step is done once and by one thread at a
// time: by the run itself on its own way out, or by the abandon, which waits for a step in use and
// never takes one over: a step the run is still busy with when the abandon's patience ends is left
// to the run, and what it would have undone is named for the user.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace duvran::cli {

class CleanUps {
  public:
    using Step = std::function<void()>;

  private:
    enum class State { Making, Held, InUse, Running, Done };
    struct Entry {
        Step step;
        std::string left;
        State state = State::Making;
    };

  public:
    // Keeps a step registered while it lives. Dropping it runs the step (unless it was given up or
    // already done), so that a clean-up is done on every way out of the run; errors are then
    // swallowed, as they are when the abandon runs it.
    class Held {
      public:
        Held() = default;
        Held(Held&& other) noexcept;
        // Runs the step held before, as dropping it would.
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { Release(); }
        // Whether a step is held: none when nothing was made that needs undoing.
        explicit operator bool() const { return owner_ != nullptr; }

        // Runs the step now, on this thread, once: never beside the abandon's run of it, which it
        // waits for instead. What the step throws is passed on.
        void Run();
        // Gives the step up: what it would undo is meant to stay (the change it guards is saved).
        // Called inside While, the two are one as far as the abandon is concerned.
        void GiveUp() noexcept;
        // Does `work` with the step held still: an abandon waits for the work to end before it
        // runs the step. False, and the work not done, once the run is abandoned or the step done.
        // Neither Run nor another While may be called from the work. Work that can end early
        // looks at Abandoning, so that the abandon need not wait for the rest of it.
        bool While(const std::function<void()>& work);
        // What stays when the step is never done, as Add takes it, for words known only once the
        // thing is made.
        void Leaves(std::string left);

      private:
        friend class CleanUps;
        Held(CleanUps* owner, std::list<Entry>::iterator at) : owner_(owner), at_(at) {}
        void Release() noexcept;

        CleanUps* owner_ = nullptr;
        std::list<Entry>::iterator at_;
    };

    CleanUps() = default;
    CleanUps(const CleanUps&) = delete;
    CleanUps& operator=(const CleanUps&) = delete;

    // Makes something that must be undone (`make` returns the step that undoes it, or an empty one)
    // and registers that step in one go: an abandon that comes meanwhile waits for the making, then
    // runs the step. `left` names what stays when the step is never done ("the run's folder
    // '/tmp/x'"); empty for what is not worth a word (a line left open). Once the run is abandoned
    // nothing more is made: OperationCancelled. `make` must not use this registry.
    Held Add(const std::function<Step()>& make, std::string left = {});

    // Runs every step still held, once, newest first; a step that throws doesn't stop the others.
    // A step being made, done or held still by the run is waited for, for `Patience` in all, and is
    // never run beside the run's part of it: one the run is still busy with after that is not run
    // here (two deletions of one tree stop each other part way), and its words are in the answer,
    // newest first. From then on the run counts as abandoned, and a second call waits for the
    // first to finish and answers nothing.
    std::vector<std::string> RunAll() noexcept;
    bool Abandoned();
    // Stopped as the abandon begins, before it waits for anything.
    std::stop_token Abandoning() const { return abandoning_.get_token(); }

    std::chrono::milliseconds Patience{5000};

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::list<Entry> steps_;  // nothing is erased once the run is abandoned
    bool abandoned_ = false;
    bool finished_ = false;
    std::stop_source abandoning_;
};

}  // namespace duvran::cli
