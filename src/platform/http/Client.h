// The HTTP client over libcurl: whole replies, streamed replies read in bounded memory, per-request
// time-outs and quiet bounds on our own clock, cancellation by stop token, proxies from the run's
// environment snapshot, and the TLS check hook. Redirects are never followed and nothing is
// decompressed: the caller sees the reply the server sent. A request of any method but GET and HEAD
// goes out at most once: when its connection ends before the answer, the failure is ReplyEnded and
// the transport never tries it again on another connection, since the server may have acted on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/http/Headers.h"
#include "platform/http/Message.h"
#include "platform/http/Proxies.h"
#include "platform/http/TlsCheck.h"

namespace duvran::http {

using SteadyTime = std::chrono::steady_clock::time_point;

// How much of a reply the client keeps: a reply read whole, and one line of a streamed reply. A
// server that sends more (a mistyped address that streams forever, a hostile one) has its transfer
// ended there, and the request fails as TooLarge.
struct ReplyLimits {
    std::size_t wholeReply = std::size_t{64} << 20;
    std::size_t line = std::size_t{4} << 20;
    // The status lines and header fields of one reply, interim replies and trailers included.
    std::size_t head = std::size_t{1} << 20;
};

struct ClientOptions {
    ProxySettings proxies;
    std::shared_ptr<TlsCheck> tlsCheck;  // none: the TLS layer's own verification alone
    // When not empty, the PEM certificates of the only authorities trusted, in place of the machine's.
    std::string trustedAuthoritiesPem;
    std::chrono::milliseconds timeout = std::chrono::minutes(10);  // per request, unless it names its own
    std::function<SteadyTime()> now;                               // steady_clock::now when empty
    // A streamed reply's transfer pauses while this many bytes wait unread.
    std::size_t streamBufferLimit = std::size_t{1} << 20;
    ReplyLimits limits;
};

enum class ReadStatus {
    Data,       // bytes (or a line) were handed out
    End,        // the reply ended as the server meant it to
    Failed,     // broken connection, quiet bound run out, or past a limit (`ReadResult::failure`)
    Cancelled,  // the stop token was triggered
};

struct ReadResult {
    ReadStatus status = ReadStatus::End;
    std::optional<Failure> failure;
};

// A reply whose headers are in and whose body is read as it arrives, either by Read and ReadToEnd
// or by ReadLine (a line begun by ReadLine is not handed to Read). A cancelled read ends the
// transfer, and every later read reports cancellation. Move-only; destroying it ends the transfer
// (and closes its connection if the body was not read to the end). It keeps what it needs of its
// client alive.
class Stream {
  public:
    struct State;
    explicit Stream(std::unique_ptr<State> state);
    Stream(Stream&&) noexcept;
    Stream& operator=(Stream&&) noexcept;
    ~Stream();

    int Status() const;
    const Headers& ReplyHeaders() const;

    // Appends every byte that has arrived and not been read yet, waiting for at least one. With a
    // quiet bound, a wait longer than the bound fails as NoAnswer.
    ReadResult Read(std::string& into, std::optional<std::chrono::milliseconds> quietBound,
                    std::stop_token stop = {});
    // The next line without its ending: "\n", "\r" and "\r\n" each end one, also when split
    // between arrivals; the last line needs no ending. The quiet bound limits the silence between
    // bytes, not the length of a line; a line longer than the line limit ends the transfer and fails
    // as TooLarge. A line cut by a broken connection is not handed out.
    ReadResult ReadLine(std::string& line, std::optional<std::chrono::milliseconds> quietBound,
                        std::stop_token stop = {});
    // Appends the rest of the body, however long the server takes; more than the whole-reply limit
    // ends the transfer and fails as TooLarge.
    ReadResult ReadToEnd(std::string& into, std::stop_token stop = {});

  private:
    std::unique_ptr<State> state_;
};

// One connection pool (one libcurl multi handle) driven by our own loop. Creating a client does no
// work: libcurl starts on the first request. Calls may come from several threads; one transfer
// loop runs at a time. A stop token may be triggered from any thread, and ends the wait at once.
class Client {
  public:
    explicit Client(ClientOptions options = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;

    // Sends the request and reads the whole reply within the time-out and the whole-reply limit.
    Result<Reply> Send(const Request& request, std::stop_token stop = {});
    // Sends the request and returns once the reply's headers are in; the time-out covers only that.
    Result<Stream> Open(const Request& request, std::stop_token stop = {});

    struct Engine;

  private:
    std::shared_ptr<Engine> engine_;
};

}  // namespace duvran::http
