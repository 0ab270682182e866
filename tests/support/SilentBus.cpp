/*
 * Listens on a Unix socket and keeps each connection it takes open without reading or writing, so
 * a caller waits for an answer that never comes. An acceptor thread adds the descriptors to a list
 * under the mutex and signals the condition that WaitForConnection sleeps on. The destructor ends
 * that thread before it closes anything.
 */
#include "support/SilentBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace duvran::testing {

struct SilentBus::Impl {
    TempDir folder;
    std::string path;
    int listener = -1;
    std::thread acceptor;
    mutable std::mutex mutex;
    mutable std::condition_variable connected;
    std::vector<int> held;  // taken and kept open, never read from or written to
};

SilentBus::SilentBus() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.path = impl.folder / "bus";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating null, which the copy below includes, so a path
    // exactly as long as sun_path is refused too.
    if (impl.path.size() >= sizeof address.sun_path) throw std::runtime_error("The bus path is too long.");
    std::memcpy(address.sun_path, impl.path.c_str(), impl.path.size() + 1);
    impl.listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl.listener < 0 ||
        ::bind(impl.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl.listener, 16) != 0) {
        throw std::runtime_error("The silent bus could not listen.");
    }
    impl.acceptor = std::thread([&impl] {
        for (;;) {
            int fd = ::accept4(impl.listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // the listener was shut down
            }
            {
                std::lock_guard lock(impl.mutex);
                impl.held.push_back(fd);
            }
            impl.connected.notify_all();
        }
    });
}

SilentBus::~SilentBus() {
    ::shutdown(impl_->listener, SHUT_RDWR);
    impl_->acceptor.join();
    ::close(impl_->listener);
    // The acceptor has been joined, so the list is read without the lock.
    for (int fd : impl_->held) ::close(fd);
}

std::string SilentBus::Address() const {
    return "unix:path=" + impl_->path;
}

// A client that has hung up still counts, as descriptors leave the list only with the object.
int SilentBus::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->held.size());
}

bool SilentBus::WaitForConnection(int seconds) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate is checked before sleeping, so a connection taken before the call returns true
    // at once.
    return impl_->connected.wait_for(lock, std::chrono::seconds(seconds),
                                     [this] { return !impl_->held.empty(); });
}

}  // namespace duvran::testing
