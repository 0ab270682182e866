// A command's work running on its own thread beside the start-up animation, waited for by the
// animation and its result collected afterwards by the command.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>  // std::monostate

namespace duvran::cli::animation {

// Something already running elsewhere that can be waited for.
class RunningWork {
  public:
    virtual ~RunningWork() = default;
    // Waits until the work has ended and throws its failure; false when `stop` came first.
    virtual bool WaitFor(std::stop_token stop) = 0;
    // Asks the work to stop, because the run is being cancelled.
    virtual void RequestStop() = 0;
};

// A work that has already ended: the welcome plays beside nothing.
class CompletedWork final : public RunningWork {
  public:
    bool WaitFor(std::stop_token) override { return true; }
    void RequestStop() override {}
};

// Starts `work(stop)` on its own thread at once. The work's stop token is requested with the
// run's token, by RequestStop and when this object is dropped, which then waits for the thread:
// the work must end soon after its token is requested.
template <class T>
class BackgroundWork final : public RunningWork {
  public:
    BackgroundWork(std::function<T(std::stop_token)> work, std::stop_token run)
        : thread_([this, work = std::move(work)](std::stop_token stop) { Run(work, stop); }) {
        onRun_.emplace(std::move(run), RequestOn{&thread_});
    }
    ~BackgroundWork() override { onRun_.reset(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    bool WaitFor(std::stop_token stop) override {
        std::unique_lock held(lock_);
        if (!ended_.wait(held, stop, [this] { return done_; })) return false;
        if (failure_) std::rethrow_exception(failure_);
        return true;
    }

    void RequestStop() override { thread_.request_stop(); }

    // Waits for the end; the result, or the work's failure thrown. Once.
    T Get() {
        std::unique_lock held(lock_);
        ended_.wait(held, [this] { return done_; });
        if (failure_) std::rethrow_exception(failure_);
        if constexpr (!std::is_void_v<T>) return std::move(*result_);
    }

  private:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct RequestOn {
        std::jthread* thread;
        void operator()() const { thread->request_stop(); }
    };

    void Run(const std::function<T(std::stop_token)>& work, std::stop_token stop) {
        std::optional<Stored> result;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                work(stop);
                result.emplace();
            } else {
                result.emplace(work(stop));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard held(lock_);
            result_ = std::move(result);
            failure_ = failure;
            done_ = true;
        }
        ended_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable_any ended_;
    bool done_ = false;
    std::optional<Stored> result_;
    std::exception_ptr failure_;
    std::jthread thread_;  // after the state it writes, so it is joined before that state goes
    std::optional<std::stop_callback<RequestOn>> onRun_;
};

}  // namespace duvran::cli::animation
