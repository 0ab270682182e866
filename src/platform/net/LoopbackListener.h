// A TCP listener on 127.0.0.1 only, for the one HTTP request a browser sends back during sign-in:
// accept a connection, read its request head whole, answer, close. Every wait has a deadline and
// ends early on the run's stop request.
#pragma once

#include "platform/process/FileDescriptors.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace duvran::net {

using process::Deadline;
using process::WaitEnd;

class LoopbackConnection {
public:
    enum class ReadEnd {
        Head,      // the request head up to and including its blank line
        Closed,    // the peer closed before the blank line
        TooLong,   // the head grew past the limit without its blank line
        TimedOut,
        Stopped,
    };
    // Reads until the text holds "\r\n\r\n". Bytes are gathered first and decoded as UTF-8 only
    // once the head is whole (malformed sequences become U+FFFD), so a character split between two
    // reads stays one character. Before each read of at most 2048 bytes, a text already longer than
    // `maxLength` UTF-16 code units ends the read as TooLong.
    ReadEnd ReadHead(std::string& head, Deadline deadline, const std::stop_token& stop, std::size_t maxLength = 8191);

    // Writes every byte; false when the peer has gone, time ran out or the stop was requested.
    bool WriteAll(std::string_view bytes, Deadline deadline, const std::stop_token& stop);

    void Close() { fd_.Reset(); }

private:
    friend class LoopbackListener;
    explicit LoopbackConnection(process::UniqueFd fd) : fd_(std::move(fd)) {}
    process::UniqueFd fd_;
};

class LoopbackListener {
public:
    // Binds 127.0.0.1 on `port` (0: a free port the system picks) with the largest backlog.
    // Throws std::system_error when it cannot.
    static LoopbackListener Open(std::uint16_t port = 0);

    std::uint16_t Port() const { return port_; }

    // One connection, or none when the deadline passed (`end` TimedOut) or the stop was requested
    // (`end` Stopped).
    std::optional<LoopbackConnection> Accept(std::optional<Deadline> deadline, const std::stop_token& stop, WaitEnd& end);

    void Close() { fd_.Reset(); }

private:
    LoopbackListener(process::UniqueFd fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {}
    process::UniqueFd fd_;
    std::uint16_t port_ = 0;
};

}  // namespace duvran::net
