// The one place where a hub refusal, a transport failure or a reply that isn't the platform's API
// becomes a printable error: the exit code from the status and the hub's code, and the program's
// own wordings where it knows better than the hub's text. Server addresses in these messages never
// show a user name or password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/HubWrites.h"
#include "cli/client/ApiResponse.h"
#include "contracts/api/ApiError.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

struct ApiFailure {
    // A line and a fix a wording adds to an error.
    struct Next {
        std::optional<std::string> Sentence;
        std::optional<cli::Fix> Fix;
    };

    struct Wording {
        std::string Message;
        std::string Line;
    };

    // The error of a refused reply (status outside 200..299), read from its body.
    static CliError From(std::string_view loginCommand, int status, std::string_view body,
                         std::optional<std::string_view> revision, std::optional<RetryWait> retryAfter);
    // The same from an error body already read, without the current-revision line of a conflict.
    static CliError From(std::string_view loginCommand, int status,
                         const std::optional<contracts::ApiError>& refusal,
                         std::optional<RetryWait> retryAfter);
    static int Code(int status, const std::optional<contracts::ApiError>& refusal);
    // Whether the hub's code says the input itself was refused.
    static bool IsValidation(std::optional<std::string_view> code);

    // "Version '<version>' is already published." and how to choose another.
    static Wording VersionExists(std::string_view version);
    // A refused secret reveal: the reveal wording and its fix, the exit code kept.
    static CliError RevealRefused(const CliError& error, const std::optional<contracts::ApiError>& refusal,
                                  bool forDefault);
    // The error of a failed read, with advice for telemetry reads that were too large or too slow.
    static CliError InCommand(const ApiResponse& reply, bool hasWindow);
    static bool TooLarge(const ApiResponse& reply);
    static bool TooLarge(int status, std::string_view body);
    static bool TimedOut(const ApiResponse& reply);
    // "Run the command again. To check the backend's logs, run:" duvran platform logs backend.
    static Fix BackendLogs();

    // Transport and reply-shape failures, all exit code 6.
    static CliError Untrusted(std::string_view server, std::string_view loginCommand);
    static CliError Unreachable(std::string_view server);
    static CliError NoAnswer(std::string_view server, Ticks wait, bool mayHaveBeenDone);
    static CliError ReplyEnded(std::string_view server, bool mayHaveBeenDone);
    static CliError Page(std::string_view server);
    static CliError NotJson(std::string_view server);
    static CliError UnreadableReply();
    // A streamed record (a line, or an event of several lines) past the bound the client keeps of
    // one: "The server sent a log line larger than 4 MiB." (exit code 6). It is one record the server
    // wrote, so the address and the versions are no part of its fix.
    static CliError Oversized(std::string_view record, std::size_t bound);
    // A write the hub accepted (2xx) whose reply does not read, with the line that the change was
    // applied, so that a change that took is never reported as a bare failure. When the hub client
    // found the run's answer to a change to be no answer of the API (said to be JSON and isn't), it is
    // that failure, with its fix, whichever way the command read the answer; else the unexpected
    // reply. `next`, the way on from what the write left undone, stands in for the unexpected reply's
    // fixes (the hub is the API, so its address needs no check) and follows the address fix. When no
    // change of the run took (the reply that does not read answered a read, such as a POST that only
    // asks), it is the unexpected reply alone, `next` after its fixes.
    static CliError UnreadableAfterWrite(const HubWrites& writes,
                                         std::optional<cli::Fix> next = std::nullopt);
    // A failure after a change the hub took, whose result nothing else tells: with the line that the
    // change was applied, once, and none of the words that hold only before a write
    // (HubWrites::AfterWriting).
    static CliError Applied(CliError error);

    // Requests refused before anything is sent (exit code 2).
    // A header value holding CR, LF or NUL; only the header's name is shown, never its value.
    static CliError HeaderRefused(std::string_view header);
    // An address that isn't an absolute http or https URL.
    static CliError AddressRefused(std::string_view address);
    // A path segment "." or "..", which would address another resource than the one named.
    static CliError DotSegment(std::string_view segment);

    // "10 minutes", "90 seconds": whole minutes when the wait is one, else seconds rounded up.
    static std::string WaitInWords(Ticks wait);
    // "1 second", "3 seconds", "0 seconds".
    static std::string Counted(std::int64_t count, std::string_view noun);
    // The warning of listed rows that name no record and so are left out: "The hub listed 1
    // deployment of environment 'dev' without a name: it is left out." (`without` the words after
    // "without").
    static std::string LeftOut(std::int64_t count, std::string_view noun, std::string_view where,
                               std::string_view without = "a name");

    static constexpr std::string_view kApplied = HubWrites::kApplied;
    static constexpr std::string_view kMayHaveBeenApplied =
        "The request may have been applied. Check it before you run the command again.";
};

}  // namespace duvran::cli
