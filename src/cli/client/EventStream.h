// A followed reply of server-sent events: opened with only its headers read, then read event by
// event as the hub pushes them, optionally ending when the hub stays silent longer than a quiet
// bound. A stream that could not be opened carries the failed reply instead. One event, like one
// line, is kept only up to the client's line limit, however the server splits or draws it out.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "platform/http/Client.h"

namespace duvran::cli {

struct ServerSentEvent {
    std::string Type = "message";  // unless the stream names one
    std::string Data;              // the event's data lines joined with "\n"
    std::string Id;                // the last id the stream set, kept from event to event

    friend bool operator==(const ServerSentEvent&, const ServerSentEvent&) = default;
};

// The event-stream format: "field: value" lines, an empty line ending each event, lines starting
// with ':' being comments. An event cut off by the end of the stream is never completed.
class ServerSentEvents {
  public:
    // `bound`: the most bytes of one event's data kept.
    ServerSentEvents(std::function<void(const ServerSentEvent&)> onEvent, std::size_t bound);

    // One line of the stream, without its end. False when it takes the event it belongs to past the
    // bound: what was kept of that event is let go, and the stream can't be read on.
    bool Line(std::string_view line);
    // The bytes kept of the event that isn't complete yet: its data, type and id.
    std::size_t Held() const { return type_.size() + data_.size() + lastId_.size(); }

  private:
    void Dispatch();

    std::function<void(const ServerSentEvent&)> onEvent_;
    std::size_t bound_;
    std::string type_;
    std::string data_;
    std::string lastId_;
};

class EventStream {
  public:
    // A GET whose reply is kept open; the request's time-out covers only the wait for its headers.
    // Never fails: a transport failure, a web page or a refusal comes back as Failure. `record` names
    // what each event holds ("log line"), for the refusal of one past the bound.
    static EventStream Open(DuvranClient& client, std::string_view route, std::string_view record,
                            std::stop_token cancel = {});

    EventStream(EventStream&&) noexcept = default;
    EventStream& operator=(EventStream&&) noexcept = default;

    // The open reply; null when the stream did not open.
    http::Stream* Response() { return response_ ? &*response_ : nullptr; }
    // The server as messages show it.
    const std::string& Server() const { return server_; }
    const std::optional<ApiResponse>& Failure() const { return failure_; }

    // Hands each complete event to `onEvent`, in order, until the stream ends (none comes back); the
    // stream is UTF-8, a malformed sequence read as U+FFFD. A broken connection, or silence longer
    // than `quietBound` (any byte counts, comments too), comes back as the lost-connection error
    // (exit code 6); a line or an event past the line limit as the refusal that names the record
    // (ApiFailure::Oversized, exit code 6), the events before it handed on. The run's cancellation
    // is thrown. Read once.
    std::optional<CliError> Read(const std::function<void(const ServerSentEvent&)>& onEvent,
                                 std::optional<std::chrono::milliseconds> quietBound,
                                 std::stop_token cancel = {});

    // Releases the reply and its connection.
    void Dispose() { response_.reset(); }

  private:
    EventStream(std::optional<http::Stream> response, std::string server, std::optional<ApiResponse> failure,
                std::string record, std::size_t bound)
        : response_(std::move(response)),
          server_(std::move(server)),
          failure_(std::move(failure)),
          record_(std::move(record)),
          bound_(bound) {}

    std::optional<http::Stream> response_;
    std::string server_;
    std::optional<ApiResponse> failure_;
    std::string record_;
    std::size_t bound_;
    bool read_ = false;
};

}  // namespace duvran::cli
