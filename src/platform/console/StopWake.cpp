#include "platform/console/StopWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace duvran::console {

void StopWake::Wake::operator()() const noexcept {
    const std::uint64_t one = 1;
    // Never read back: once woken it stays readable, so every later wait ends at once too.
    (void)!::write(fd, &one, sizeof one);
}

StopWake::StopWake(std::stop_token stop) : stop_(std::move(stop)) {
    if (!stop_.stop_possible()) return;
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    onStop_.emplace(stop_, Wake{fd_});
}

StopWake::~StopWake() {
    onStop_.reset();  // a stop being requested now has finished writing before the close
    if (fd_ >= 0) ::close(fd_);
}

StopWake::End StopWake::Wait(int fd, short events, int timeoutMs) const {
    for (;;) {
        if (stop_.stop_requested()) return End::Stopped;
        pollfd waits[2] = {{fd, events, 0}, {fd_, POLLIN, 0}};
        const int ready = ::poll(waits, fd_ >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (stop_.stop_requested()) return End::Stopped;
        if (ready == 0) return End::TimedOut;
        if (waits[0].revents != 0) return End::Ready;
    }
}

}  // namespace duvran::console
