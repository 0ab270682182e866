// What must not outlive a run that is abandoned (a second Ctrl+C or termination request, a grace
// run out): the process then ends at once, skipping every destructor, so whatever left files or
// processes behind is undone here first, on the thread that abandons the run.
#pragma once

#include <functional>
#include <list>
#include <mutex>

namespace duvran::cli {

class CleanUps {
  public:
    using Step = std::function<void()>;

    // Keeps a step registered while it lives; dropping it removes the step, waiting for a clean-up
    // under way.
    class Held {
      public:
        Held() = default;
        Held(Held&& other) noexcept;
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { Release(); }

      private:
        friend class CleanUps;
        Held(CleanUps* owner, std::list<Step>::iterator at) : owner_(owner), at_(at) {}
        void Release() noexcept;

        CleanUps* owner_ = nullptr;
        std::list<Step>::iterator at_;
    };

    CleanUps() = default;
    CleanUps(const CleanUps&) = delete;
    CleanUps& operator=(const CleanUps&) = delete;

    // Makes something that must be undone (`make` returns the step that undoes it, or an empty one)
    // and registers that step in one go, so that no abandon comes between the two. Once the run is
    // abandoned nothing more is made: OperationCancelled. `make` must not use this registry.
    Held Add(const std::function<Step()>& make);

    // Runs every registered step once, newest first; a step that throws doesn't stop the others.
    // From then on the run counts as abandoned.
    void RunAll() noexcept;

  private:
    std::mutex lock_;
    std::list<Step> steps_;
    bool abandoned_ = false;
};

}  // namespace duvran::cli
