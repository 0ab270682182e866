// A long text reply of one record per line, opened with only its headers read and handed on line
// by line as it arrives, so each line is printed before the next is read. A reply that could not be
// opened carries the failed reply instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "platform/http/Client.h"

namespace duvran::cli {

class LineStream {
  public:
    // A GET whose reply is kept open; the request's time-out covers only the wait for its headers.
    // Never fails: a transport failure, a web page or a refusal comes back as Failure. `record` names
    // what each line holds ("log line"), for the refusal of one past the line limit.
    static LineStream Open(DuvranClient& client, std::string_view route, std::string_view record,
                           std::stop_token cancel = {});

    LineStream(LineStream&&) noexcept = default;
    LineStream& operator=(LineStream&&) noexcept = default;

    // The open reply; null when it did not open.
    http::Stream* Response() { return response_ ? &*response_ : nullptr; }
    const std::optional<ApiResponse>& Failure() const { return failure_; }
    // The reply's next-page link, when it opened.
    const std::optional<std::string>& Next() const { return next_; }
    // The lines handed on so far.
    std::int32_t Count() const { return count_; }

    // Hands each non-empty line to `onLine`, in order ("\n", "\r" and "\r\n" end a line; the last
    // needs no ending), as UTF-8 text: a malformed sequence is read as U+FFFD. True when the reply
    // ended, false when the connection broke (lines handed on before stay handed on); the run's
    // cancellation is thrown, and so is the refusal that names the record of a line past the line
    // limit (ApiFailure::Oversized, as a CliException). Read once.
    bool Read(const std::function<void(const std::string&)>& onLine, std::stop_token cancel = {});

    // Releases the reply and its connection.
    void Dispose() { response_.reset(); }

  private:
    LineStream(std::optional<http::Stream> response, std::optional<ApiResponse> failure, std::string record,
               std::size_t bound);

    std::optional<http::Stream> response_;
    std::optional<ApiResponse> failure_;
    std::optional<std::string> next_;
    std::string record_;
    std::size_t bound_;
    std::int32_t count_ = 0;
    bool read_ = false;
};

}  // namespace duvran::cli
