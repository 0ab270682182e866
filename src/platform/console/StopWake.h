// A wait on a descriptor that also ends when a stop is requested: the stop makes an event
// descriptor readable, and the poll watches it beside the caller's. So a Ctrl+C reaches a wait that
// would otherwise sit in the system (an output that takes nothing, a pipe whose writer is silent).
#pragma once

#include <optional>
#include <stop_token>

namespace duvran::console {

class StopWake {
  public:
    // Without a stop that can be requested no descriptor is made, and a wait ends only on readiness
    // or its time-out.
    explicit StopWake(std::stop_token stop);
    ~StopWake();
    StopWake(const StopWake&) = delete;
    StopWake& operator=(const StopWake&) = delete;

    enum class End { Ready, Stopped, TimedOut };
    // Waits until `fd` reports one of `events` (a hang-up or an error counts as ready), the stop is
    // requested or `timeoutMs` has passed (-1: no time-out). A stop already requested wins over
    // readiness. Throws std::system_error when the wait itself fails.
    End Wait(int fd, short events, int timeoutMs = -1) const;
    bool Requested() const { return stop_.stop_requested(); }

  private:
    struct Wake {
        int fd;
        void operator()() const noexcept;
    };
    std::stop_token stop_;
    int fd_ = -1;
    std::optional<std::stop_callback<Wake>> onStop_;  // last: it writes to fd_
};

}  // namespace duvran::console
