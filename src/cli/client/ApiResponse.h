// One hub reply as every command sees it: the body and the few reply fields commands need, and,
// when the request failed for any reason, the ready-to-print error. A failed reply is a value,
// never an exception.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "cli/base/CliError.h"
#include "platform/http/Headers.h"
#include "platform/http/Message.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

// Reply field names to their first value; names compared without regard to case.
using ReplyHeaders = std::map<std::string, std::string, http::CaseInsensitiveLess>;

// A reply's "Retry-After" as a wait: a number of seconds, or a date less the current time (a past
// date gives a negative wait). A number of seconds too large for a wait is the longest wait there
// is, so nothing waits it out, and keeps the server's digits so a message names what was asked.
struct RetryWait {
    RetryWait() = default;
    RetryWait(Ticks wait) : Wait(wait) {}  // implicit: a wait that fits is just that wait

    // The longest wait, for the digits of a number of seconds that does not fit in one.
    static RetryWait TooLong(std::string digits) {
        RetryWait wait(Ticks::max());
        wait.Digits = std::move(digits);
        return wait;
    }
    bool IsTooLong() const { return !Digits.empty(); }

    Ticks Wait{};
    std::string Digits;  // only when too long

    friend bool operator==(const RetryWait&, const RetryWait&) = default;
};

struct ApiResponse {
    std::string Body;
    std::optional<std::string> Revision;  // the ETag's tag, quotes included, without a weak marker
    std::optional<CliError> Error;        // set exactly when the request failed
    std::int32_t Status = 0;              // 0 when no reply came
    // Only on successful replies:
    ReplyHeaders Headers;                       // without the body's own fields (Content-*, ...)
    std::optional<std::string> MediaType;       // of Content-Type, without parameters
    std::optional<std::int64_t> ContentLength;  // as declared, else as received
    std::optional<std::string> Next;            // the "Link" target with rel "next"
    // Only on refused replies: the reply's Retry-After.
    std::optional<RetryWait> RetryAfter;

    bool Ok() const { return !Error.has_value(); }

    // A successful reply: body, revision and status, with the fields read from the reply.
    static ApiResponse Succeeded(std::string body, std::optional<std::string> revision,
                                 const http::Reply& reply);
    // A failure without a reply (transport failures, refusals before sending).
    static ApiResponse Failed(CliError error);

    friend bool operator==(const ApiResponse&, const ApiResponse&) = default;
};

}  // namespace duvran::cli
