// The hub client of one run: every request to the hub goes through it. It sends the run's
// identifying headers (API key, correlation, trace, position) and a write's reason and origin only
// to the run's own server, keeps the run's write position from that server's replies and hands it
// back to later runs through "positions.yaml", resends once a request whose position the hub
// doesn't know, and turns every failure into a failed ApiResponse. Only the run's own cancellation
// leaves it, as OperationCancelled.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/HubWrites.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RequestHeaders.h"
#include "contracts/api/ApiError.h"
#include "contracts/json/DuvranJson.h"
#include "platform/console/Environment.h"
#include "platform/http/Client.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

struct DuvranClientOptions {
    std::string server;        // as resolved for the run; shown (without user information) in messages
    std::string apiKey;        // none sent when empty
    std::string loginCommand;  // the fix of a refused key or an untrusted certificate
    // Where "positions.yaml" lives; without it positions are neither read nor written.
    std::optional<std::string> configurationDirectory;
    console::Variables environment;  // the run's snapshot: proxies are read from it, never from the live one
    const IClock* clock = nullptr;   // the system clock when none; dates in Retry-After are read against it
    std::shared_ptr<http::TlsCheck> tlsCheck;  // the pinned authority's check, or none
    std::chrono::milliseconds requestTimeout = std::chrono::minutes(10);
    // When not empty, the only authorities trusted in place of the machine's own store (PEM): how a
    // test makes "the machine trusts this authority" true.
    std::string trustedAuthoritiesPem;
    // How much of a reply is kept; past it the reply is unreadable. Tests make them small.
    http::ReplyLimits replyLimits;
    // Where the run keeps what its writes came to; none keeps nothing.
    HubWrites* writes = nullptr;
};

// A request body, the media type it is sent as (none when empty) and, for one part of a resumable
// upload, the range of the whole it holds ("Content-Range").
struct RequestBody {
    http::Body Content;
    std::string MediaType;
    std::optional<std::string> Range;
};

// A binary reply: the bytes, or the failed reply.
struct BytesReply {
    std::optional<std::string> Bytes;
    std::optional<ApiResponse> Failure;
};

// A reply whose body is read as it arrives: the open stream, or the failed reply.
struct OpenedReply {
    std::optional<http::Stream> Stream;
    std::optional<ApiResponse> Failure;
};

class DuvranClient {
  public:
    // Draws the correlation id and reads the server's stored position. Sends nothing.
    explicit DuvranClient(DuvranClientOptions options);
    // Dispose.
    ~DuvranClient();
    DuvranClient(const DuvranClient&) = delete;
    DuvranClient& operator=(const DuvranClient&) = delete;

    // Writes the write position back when it rose above the stored one, then closes the
    // connections. Later calls do nothing; no request may follow.
    void Dispose();

    // One request, the whole reply read. `route` is relative to the server's address (as built by
    // Routes), an absolute address, or empty for the server's address itself. `taken` is told once
    // a success's status is in, before its body: what the hub took is then the caller's to keep,
    // however the reading of the body ends.
    ApiResponse Send(std::string_view method, std::string_view route, const std::optional<RequestBody>& body,
                     const RequestHeaders& headers, std::stop_token cancel = {},
                     std::function<void()> taken = {});
    ApiResponse Get(std::string_view route, std::stop_token cancel = {});
    // A POST that only asks: the hub works out its answer from what is sent (which of these blobs
    // it lacks, whether a connection answers) and keeps nothing of it. It is no write of the run: a
    // failure of it, or an answer that doesn't read, never says that a change was or may have been
    // made, and a success says nothing of one.
    ApiResponse Ask(std::string_view route, const std::optional<RequestBody>& body, const RequestHeaders& headers,
                    std::stop_token cancel = {});
    // A GET of a binary reply (the bytes as received).
    BytesReply GetBytes(std::string_view route, std::stop_token cancel = {});
    // A GET whose reply is read as it arrives; the time-out covers only the wait for its headers.
    OpenedReply Open(std::string_view route, std::stop_token cancel = {});

    // Raises the write position to `position` when that is higher; never lowers it.
    void Raise(std::int64_t position);
    std::int64_t WritePosition() const { return writePosition_.load(); }

    const std::string& Server() const { return options_.server; }
    // The most bytes of one line of a streamed reply the client keeps.
    std::size_t LineLimit() const { return options_.replyLimits.line; }
    const std::string& LoginCommand() const { return options_.loginCommand; }
    const std::string& CorrelationId() const { return correlationId_; }

    // Bodies and replies through the JSON binding: requests written strictly, replies read
    // leniently. Read, ReadArray and Write throw json::JsonError for text that isn't JSON.
    static RequestBody Json(std::string text);
    // A YAML request body, UTF-8: the documents a write sends as they would stand in a file.
    static RequestBody Yaml(std::string text);
    template <class T>
    static std::string Write(const T& value) {
        return contracts::DuvranJson::Write(value, contracts::DuvranJson::Strict);
    }
    template <class T>
    static std::string WriteArray(std::span<const T> values) {
        std::string text = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ',';
            text += Write(values[i]);
        }
        return text + "]";
    }
    template <class T>
    static T Read(std::string_view body) {
        return contracts::DuvranJson::Read<T>(body, contracts::DuvranJson::Lenient);
    }
    // Each element of a JSON array. Any other root, and an element that is null, throw
    // json::JsonError: a reply that does not read is never an empty list. contracts::RedactEachAs
    // prints such a list by the same rule.
    template <class T>
    static std::vector<T> ReadArray(std::string_view body) {
        json::Value root = json::Parse(body);
        if (!root.IsArray()) throw json::JsonError("A list reply must be a JSON array.");
        std::vector<T> values;
        values.reserve(root.AsArray().size());
        for (json::Value& element : root.AsArray()) {
            values.push_back(
                contracts::DuvranJson::Read<T>(std::move(element), contracts::DuvranJson::Lenient));
        }
        return values;
    }
    // The hub's error body, or none for an empty, blank or unreadable body.
    static std::optional<contracts::ApiError> Refusal(std::string_view body);
    // The reply's first "Duvran-Position" when it is digits only; else 0.
    static std::int64_t PositionOf(const http::Headers& headers);
    // The same of a successful reply as the client gave it back.
    static std::int64_t PositionOf(const ApiResponse& reply);

    // The reason cut to at most 1024 UTF-8 bytes between grapheme clusters, ending in "…" when cut.
    static std::string FittedReason(std::string_view reason);
    // Printable ASCII as it is; anything else (and a text that starts like an encoded one) as
    // "UTF-8''" and percent-encoded bytes.
    static std::string ReasonHeaderValue(std::string_view text);

  private:
    struct Target;
    struct Exchange;

    std::optional<CliError> Resolve(std::string_view route, Target& target) const;
    // One request, the whole reply read; `changes` says whether it may change something on the hub.
    ApiResponse SendAs(std::string_view method, std::string_view route,
                       const std::optional<RequestBody>& body, const RequestHeaders& headers,
                       std::stop_token cancel, bool changes, std::function<void()> taken = {});
    http::Request Build(std::string_view method, const Target& target, const std::optional<RequestBody>& body,
                        const RequestHeaders& headers, bool& carriesPosition) const;
    template <class Completion>
    Exchange SendCore(std::string_view method, const Target& target, const std::optional<RequestBody>& body,
                      const RequestHeaders& headers, std::stop_token cancel, Completion completion);
    template <class Completion>
    Exchange SendOnce(const Target& target, const http::Request& request, std::stop_token cancel,
                      Completion completion);
    ApiResponse ReadReply(const http::Reply& reply) const;
    void ReadWhole(Exchange& exchange, bool mayHaveBeenDone, std::stop_token cancel) const;
    // The failed reply of a success that isn't the platform's API, or none.
    std::optional<ApiResponse> NotTheApi(int status, const std::optional<std::string>& mediaType,
                                         std::string_view body) const;
    std::optional<RetryWait> RetryAfter(const http::Headers& headers) const;
    void Forget();
    http::Client& Transport();
    // What a request that changes something (no read, no dry run) came to, kept in the run's
    // HubWrites: it went out unless the transport turned it down before sending or never reached
    // the server; the hub took it on a success.
    template <class Reply>
    void Note(const Target& target, const http::Result<Reply>& result) const;
    void Took(const Target& target) const;

    DuvranClientOptions options_;
    std::string base_;                   // the server's address without query, ending in '/'
    std::string root_;                   // scheme and authority of the server's address
    std::optional<std::string> origin_;  // the server's origin, normalised; none when not a URL
    std::string correlationId_;
    std::string traceParent_;
    std::atomic<std::int64_t> writePosition_{0};
    std::atomic<std::int64_t> startPosition_{0};
    std::unique_ptr<http::Client> http_;
};

}  // namespace duvran::cli
