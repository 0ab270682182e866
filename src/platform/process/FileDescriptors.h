// Owned file descriptors, and waiting on them until they are ready, a deadline passes or the run's
// stop is requested. Child processes and the loopback listener wait this way.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>

namespace duvran::process {

using Deadline = std::chrono::steady_clock::time_point;

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

enum class WaitEnd { Ready, TimedOut, Stopped };

// Waits until one of `fds` reports an event (its `revents` set; a hang-up or error counts), the
// deadline passes (none: no deadline) or `stop` is requested. Entries with a negative fd are
// ignored, so an empty wait is a cancellable sleep until the deadline. A stop already requested
// wins over readiness.
WaitEnd WaitAny(std::span<pollfd> fds, std::optional<Deadline> deadline, const std::stop_token& stop);

inline WaitEnd WaitFor(int fd, short events, std::optional<Deadline> deadline, const std::stop_token& stop) {
    pollfd one{fd, events, 0};
    return WaitAny(std::span<pollfd>(&one, 1), deadline, stop);
}

}  // namespace duvran::process
