/*
 * Accepts connections on a thread of its own, one after another, and sends each whole request the
 * same fixed bytes. The state lives in a heap-allocated Impl, whose address the thread keeps. The
 * mutex guards only the list of requests, which the test's thread copies out while the server goes
 * on.
 */
#include "support/RawServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/http/Headers.h"
#include "support/LoopbackSocket.h"

namespace duvran::testing {

namespace {

// The Content-Length a request head states; 0 when it states none.
std::size_t BodyLengthOf(std::string_view head) {
    std::size_t start = head.find("\r\n");
    // Starts at the end of the request line and steps from one line break to the next, so the
    // request line itself is never taken for a header.
    while (start != std::string_view::npos && start + 2 < head.size()) {
        std::size_t end = head.find("\r\n", start + 2);
        std::string_view line = head.substr(start + 2, end - start - 2);
        start = end;
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            http::EqualsIgnoringCase(line.substr(0, colon), "Content-Length"))
            return std::strtoull(std::string(http::TrimBlanks(line.substr(colon + 1))).c_str(), nullptr, 10);
    }
    return 0;
}

}  // namespace

struct RawServer::Impl {
    int fd = -1;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> requests;

    // One request read whole; false when the connection ended first.
    bool ReadRequest(int connection, std::string& request) {
        char buffer[16384];
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                headEnd = request.find("\r\n\r\n");
                // The cut keeps the last header's own line break, which BodyLengthOf looks for.
                // With the blank line found at 60 and a Content-Length of 5, wanted is 60 + 4 + 5
                // = 69 bytes.
                if (headEnd != std::string::npos)
                    wanted = headEnd + 4 + BodyLengthOf(request.substr(0, headEnd + 2));
            }
            if (headEnd != std::string::npos && request.size() >= wanted) return true;
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            request.append(buffer, static_cast<std::size_t>(got));
        }
    }
};

RawServer::RawServer(std::string reply, bool reset) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.fd = ListenOnLoopback(8, impl.port);
    impl.thread = std::thread([&impl, reset, reply = std::move(reply)] {
        for (;;) {
            int connection = ::accept4(impl.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // the listener was shut down
            }
            std::string request;
            if (impl.ReadRequest(connection, request)) {
                {
                    // Recorded before the reply goes out, so a client that has its answer finds
                    // its request in Requests(). One that broke off early is not recorded.
                    std::lock_guard lock(impl.mutex);
                    impl.requests.push_back(std::move(request));
                }
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            if (reset) {
                // Lingering for zero seconds makes close drop the connection with a reset instead
                // of the usual orderly end.
                linger abort{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
            ::close(connection);
        }
    });
}

// The order matters: the shutdown wakes the thread out of accept4, the join waits for it to
// return, and only then is the descriptor closed, so the thread never accepts on a number that has
// been reused.
RawServer::~RawServer() {
    ::shutdown(impl_->fd, SHUT_RDWR);
    impl_->thread.join();
    ::close(impl_->fd);
}

int RawServer::Port() const {
    return impl_->port;
}

std::string RawServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::vector<std::string> RawServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace duvran::testing
