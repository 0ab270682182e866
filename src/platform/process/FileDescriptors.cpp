/*
 * Closes owned descriptors and blocks in poll until a descriptor reports an event, the deadline
 * passes or a stop is requested. The deadline becomes a poll timeout, computed afresh on each
 * pass. A stop request from another thread ends the poll through an eventfd added behind the
 * caller's entries.
 */
#include "platform/process/FileDescriptors.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace duvran::process {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

int TimeoutMs(std::optional<Deadline> deadline) {
    if (!deadline) return -1;
    auto left = *deadline - std::chrono::steady_clock::now();
    if (left <= Deadline::duration::zero()) return 0;
    // Rounded up, so a wait never ends a little before its deadline and spins.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Capped at one day to fit poll's int; WaitAny polls again while the deadline is still ahead.
    return ms > 86'400'000 ? 86'400'000 : static_cast<int>(ms);
}

}  // namespace

WaitEnd WaitAny(std::span<pollfd> fds, std::optional<Deadline> deadline, const std::stop_token& stop) {
    if (stop.stop_requested()) return WaitEnd::Stopped;
    // A stop request writes to an event descriptor that the poll watches beside the caller's.
    UniqueFd wake;
    if (stop.stop_possible()) {
        wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake) throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    int wakeFd = wake.Get();
    // Declared after wake, so it is destroyed first and never writes to a closed descriptor. A
    // stop requested since the check above runs it at once, and the poll then returns immediately.
    std::stop_callback onStop(stop, [wakeFd] {
        std::uint64_t one = 1;
        if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
    });
    std::vector<pollfd> all(fds.begin(), fds.end());
    all.push_back(pollfd{wakeFd, POLLIN, 0});
    for (;;) {
        for (pollfd& p : all) p.revents = 0;
        int ready = ::poll(all.data(), all.size(), TimeoutMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // On a stop the caller's revents are left untouched.
        if (all.back().revents != 0 || stop.stop_requested()) return WaitEnd::Stopped;
        if (ready > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i) fds[i].revents = all[i].revents;
            return WaitEnd::Ready;
        }
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return WaitEnd::TimedOut;
    }
}

}  // namespace duvran::process
