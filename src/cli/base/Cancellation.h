// The run's cancellation: Ctrl+C or a termination request stops the run's token, every wait of
// the run watches that token, and a wait that ends on it throws OperationCancelled, which the
// runner turns into exit code 130 with nothing printed.
#pragma once

#include <atomic>
#include <stdexcept>
#include <stop_token>

namespace duvran::cli {

class OperationCancelled : public std::runtime_error {
  public:
    OperationCancelled() : std::runtime_error("The operation was cancelled.") {}
};

inline void ThrowIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw OperationCancelled();
}

class RunCancellation {
  public:
    enum class Reason { Interrupt, Termination };

    std::stop_token Token() const { return source_.get_token(); }
    bool Requested() const { return source_.stop_requested(); }
    // Stops the run's token. The first reason stays: it decides how a run that does not finish in
    // its grace ends.
    void Request(Reason reason) {
        int none = 0;
        reason_.compare_exchange_strong(none, reason == Reason::Interrupt ? kInterrupt : kTermination);
        source_.request_stop();
    }
    // 130 after an interrupt, 143 after a termination request.
    int AbandonedExitCode() const { return reason_.load() == kTermination ? 143 : 130; }

  private:
    static constexpr int kInterrupt = 1;
    static constexpr int kTermination = 2;
    std::stop_source source_;
    std::atomic<int> reason_{0};
};

}  // namespace duvran::cli
