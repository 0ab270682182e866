/*
 * Every socket here is non-blocking, and waiting goes through process::WaitFor, which takes the
 * deadline and the stop token. Open makes the listening descriptor, Accept turns a pending client
 * into a LoopbackConnection with a descriptor of its own, and ReadHead and WriteAll work on that
 * one. Setup errors and unexpected accept errors are thrown through Fail, while socket errors on a
 * connection come back as return values.
 */
#include "platform/net/LoopbackListener.h"

#include "platform/text/Utf8.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace duvran::net {
namespace {

// Reads errno, so call it straight after the failed call. The exception is built before unwinding
// closes a UniqueFd, so that close cannot change the code.
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The length the text would have in UTF-16 code units once decoded.
std::size_t Utf16Length(const std::string& bytes) {
    std::size_t units = 0;
    // The loop has no step of its own: NextCodePoint has to move `at` forward. "a" plus a
    // four-byte emoji is 5 bytes but 3 units.
    for (std::size_t at = 0; at < bytes.size();) units += text::NextCodePoint(bytes, at) > 0xFFFF ? 2 : 1;
    return units;
}

}  // namespace

LoopbackListener LoopbackListener::Open(std::uint16_t port) {
    process::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
    if (::listen(fd.Get(), SOMAXCONN) != 0) Fail("listen");
    socklen_t size = sizeof address;
    // With port 0 the number is known only after binding, so the address is read back over the
    // same struct.
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) Fail("getsockname");
    return LoopbackListener(std::move(fd), ntohs(address.sin_port));
}

std::optional<LoopbackConnection> LoopbackListener::Accept(std::optional<Deadline> deadline,
                                                           const std::stop_token& stop, WaitEnd& end) {
    for (;;) {
        end = process::WaitFor(fd_.Get(), POLLIN, deadline, stop);
        if (end != WaitEnd::Ready) return std::nullopt;
        // On Linux an accepted socket does not inherit these flags. Without SOCK_NONBLOCK a later
        // recv or send could block past its deadline.
        int client = ::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) return LoopbackConnection(process::UniqueFd(client));
        // A connection that went away before it was taken, or a spurious wake: wait again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
        Fail("accept");
    }
}

LoopbackConnection::ReadEnd LoopbackConnection::ReadHead(std::string& head, Deadline deadline,
                                                         const std::stop_token& stop, std::size_t maxLength) {
    head.clear();
    std::string bytes;
    char chunk[2048];
    for (;;) {
        // UTF-8 never has fewer bytes than UTF-16 units, so short texts skip the count. With a
        // limit of 8191, 8000 bytes plus a full chunk that completes the blank line still return
        // Head.
        if (bytes.size() > maxLength && Utf16Length(bytes) > maxLength) return ReadEnd::TooLong;
        WaitEnd end = process::WaitFor(fd_.Get(), POLLIN, deadline, stop);
        if (end == WaitEnd::TimedOut) return ReadEnd::TimedOut;
        if (end == WaitEnd::Stopped) return ReadEnd::Stopped;
        ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return ReadEnd::Closed;
        // Only the new bytes (and the three before them) can complete the blank line.
        std::size_t from = bytes.size() >= 3 ? bytes.size() - 3 : 0;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.find("\r\n\r\n", from) != std::string::npos) {
            // Bytes that followed the blank line in the same chunk stay in `head`.
            head = text::ToValidUtf8(std::move(bytes));
            return ReadEnd::Head;
        }
    }
}

bool LoopbackConnection::WriteAll(std::string_view bytes, Deadline deadline, const std::stop_token& stop) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. Sending
        // comes before waiting, so the deadline and the stop count only once the socket buffer is
        // full.
        ssize_t n = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (process::WaitFor(fd_.Get(), POLLOUT, deadline, stop) != WaitEnd::Ready) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace duvran::net
