// A one-connection-at-a-time HTTP server on 127.0.0.1 for the stream fuzz targets: each request is
// answered with a 200, the given media type and the body the target set, written in the pieces it
// set (each write one arrival, as far as the loopback keeps them apart), then the connection closes.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace duvran::fuzzing {

class LoopbackServer {
  public:
    explicit LoopbackServer(std::string mediaType) : mediaType_(std::move(mediaType)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        port_ = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // The body of the replies from now on, in these pieces.
    void Answer(std::vector<std::string> pieces) {
        std::lock_guard held(lock_);
        pieces_ = std::move(pieces);
    }

  private:
    void Serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            const int on = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            std::vector<std::string> pieces;
            {
                std::lock_guard held(lock_);
                pieces = pieces_;
            }
            Send(connection,
                 "HTTP/1.1 200 OK\r\nContent-Type: " + mediaType_ + "\r\nConnection: close\r\n\r\n");
            for (const auto& piece : pieces) Send(connection, piece);
            ::shutdown(connection, SHUT_WR);
            while (::read(connection, buffer, sizeof buffer) > 0) {
            }
            ::close(connection);
        }
    }

    static void Send(int connection, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    std::string mediaType_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex lock_;
    std::vector<std::string> pieces_;
};

// The input cut into pieces: its first byte says where (each of its bits a cut after 1/8 of the
// rest), so the fuzzer moves the cuts as it moves the bytes.
inline std::vector<std::string> Pieces(std::string_view input) {
    if (input.empty()) return {};
    const unsigned cuts = static_cast<unsigned char>(input.front());
    std::string_view rest = input.substr(1);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(cuts & (1u << bit))) continue;
        const std::size_t at = rest.size() * (bit + 1) / 9;
        if (at > start) {
            pieces.emplace_back(rest.substr(start, at - start));
            start = at;
        }
    }
    pieces.emplace_back(rest.substr(start));
    return pieces;
}

inline std::string Joined(const std::vector<std::string>& pieces) {
    std::string whole;
    for (const auto& piece : pieces) whole += piece;
    return whole;
}

}  // namespace duvran::fuzzing
