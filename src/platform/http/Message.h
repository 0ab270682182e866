// What the HTTP client is given and gives back: requests with their bodies, whole replies, the few
// kinds of transport failure the program words differently, and cancellation kept apart from them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/http/Headers.h"

namespace duvran::http {

// A request body read piece by piece while it is sent, so an upload of any size takes bounded memory.
class BodySource {
  public:
    virtual ~BodySource() = default;
    // The exact number of bytes Read gives from the start; sent as Content-Length.
    virtual std::uint64_t Length() const = 0;
    // Fills up to `size` bytes and returns how many; 0 only once Length bytes were given. Failures
    // are thrown; the transfer stops and the client's call rethrows them.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Back to the first byte, so the body can go with a new request (the transport itself never
    // sends a body twice); false when the source cannot go back.
    virtual bool Rewind() = 0;
};

// A byte range of a file, read as it is sent. Open throws files::FileError.
class FileBody final : public BodySource {
  public:
    static std::shared_ptr<FileBody> Open(const std::string& path, std::uint64_t offset,
                                          std::uint64_t length);
    ~FileBody() override;
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    std::uint64_t Length() const override { return length_; }
    std::size_t Read(char* buffer, std::size_t size) override;
    bool Rewind() override;

  private:
    FileBody(int fd, std::string path, std::uint64_t offset, std::uint64_t length);
    int fd_;
    std::string path_;
    std::uint64_t offset_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
};

// No body, bytes held in memory, or a streamed source of known length. Copies share the content.
class Body {
  public:
    Body() = default;
    static Body Bytes(std::string bytes) {
        return Body(std::make_shared<const std::string>(std::move(bytes)));
    }
    static Body Streamed(std::shared_ptr<BodySource> source) { return Body(std::move(source)); }

    bool Present() const { return !std::holds_alternative<std::monostate>(content_); }
    std::uint64_t Length() const;
    const std::string* InMemory() const;
    BodySource* Source() const;

  private:
    explicit Body(std::shared_ptr<const std::string> bytes) : content_(std::move(bytes)) {}
    explicit Body(std::shared_ptr<BodySource> source) : content_(std::move(source)) {}
    std::variant<std::monostate, std::shared_ptr<const std::string>, std::shared_ptr<BodySource>> content_;
};

struct Request {
    std::string method = "GET";
    std::string url;     // an absolute http or https address; its path and query are sent as written
    HeaderList headers;  // sent in this order
    Body body;           // POST, PUT and PATCH without a body send an empty one
    // Time allowed for the whole reply (for a streamed reply: until its headers are in); the
    // client's own time-out when absent.
    std::optional<std::chrono::milliseconds> timeout;
    // Told the final status once it and its header fields are in, before any of the body, on the
    // thread that sends: from then on the server has answered, whatever becomes of the body.
    std::function<void(int status)> answered;
};

struct Reply {
    int status = 0;
    Headers headers;   // of the final status line only
    std::string body;  // as received: never decompressed
};

enum class FailureKind {
    // Turned down before anything was sent: a field name that is not a token, or a value holding
    // CR, LF or NUL (`Failure::header` names the field; its value is never repeated).
    HeaderRefused,
    // Turned down before anything was sent: not an absolute http or https address.
    AddressRefused,
    // The server's certificate was refused by the TLS check or by the TLS layer's verification.
    Untrusted,
    // The request reached the server, and what came back was no complete reply: the connection
    // ended early, or the bytes were no HTTP.
    ReplyEnded,
    // Before the request went out: name not resolved, connection refused or reset, TLS failure.
    // Once it went out, anything that is not a whole reply (bytes that are no HTTP among them) is
    // ReplyEnded, since the server may have acted on it.
    Unreachable,
    // Our time-out (or a stream's quiet bound) ran out first.
    NoAnswer,
    // The reply, or one line of a streamed reply, went past the client's limits (ReplyLimits); the
    // transfer was ended there.
    TooLarge,
};

struct Failure {
    FailureKind kind = FailureKind::Unreachable;
    std::string header;  // the refused field's name, for HeaderRefused
    std::string detail;  // the transport's own words, for diagnostics; never holds a field value
};

// The caller's stop token was triggered. Never a failure: the caller ends its work.
struct Cancelled {};

// A value, a failure, or cancellation.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
    Result(Cancelled) : state_(std::in_place_index<2>) {}

    bool Ok() const { return state_.index() == 0; }
    bool Failed() const { return state_.index() == 1; }
    bool WasCancelled() const { return state_.index() == 2; }

    T& Value() & { return std::get<0>(state_); }
    const T& Value() const& { return std::get<0>(state_); }
    T&& Value() && { return std::get<0>(std::move(state_)); }
    const Failure& Error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure, Cancelled> state_;
};

}  // namespace duvran::http
