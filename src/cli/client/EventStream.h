// A followed reply of server-sent events: opened with only its headers read, then read event by
// event as the hub pushes them, optionally ending when the hub stays silent longer than a quiet
// bound. A stream that could not be opened carries the failed reply instead.
#pragma once

#include <chrono>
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

class EventStream {
  public:
    // A GET whose reply is kept open; the request's time-out covers only the wait for its headers.
    // Never fails: a transport failure, a web page or a refusal comes back as Failure.
    static EventStream Open(DuvranClient& client, std::string_view route, std::stop_token cancel = {});

    EventStream(EventStream&&) noexcept = default;
    EventStream& operator=(EventStream&&) noexcept = default;

    // The open reply; null when the stream did not open.
    http::Stream* Response() { return response_ ? &*response_ : nullptr; }
    // The server as messages show it.
    const std::string& Server() const { return server_; }
    const std::optional<ApiResponse>& Failure() const { return failure_; }

    // Hands each complete event to `onEvent`, in order, until the stream ends (none comes back).
    // A broken connection, or silence longer than `quietBound` (any byte counts, comments too),
    // comes back as the lost-connection error (exit code 6), a line too long to keep as the
    // unreadable reply (exit code 6); the run's cancellation is thrown. Read once.
    std::optional<CliError> Read(const std::function<void(const ServerSentEvent&)>& onEvent,
                                 std::optional<std::chrono::milliseconds> quietBound,
                                 std::stop_token cancel = {});

    // Releases the reply and its connection.
    void Dispose() { response_.reset(); }

  private:
    EventStream(std::optional<http::Stream> response, std::string server, std::optional<ApiResponse> failure)
        : response_(std::move(response)), server_(std::move(server)), failure_(std::move(failure)) {}

    std::optional<http::Stream> response_;
    std::string server_;
    std::optional<ApiResponse> failure_;
    bool read_ = false;
};

}  // namespace duvran::cli
