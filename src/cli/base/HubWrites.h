// What the run's writes to the hub came to, kept by the hub client as its requests go out and its
// replies come in, so that a failure after them is worded by what they did: no write went out, one
// may have been made, or the hub took one. Also the one rule by which a failure's words change once
// the run has written.
#pragma once

#include <optional>
#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

struct HubWrites {
    // A request that changes something left this machine, or may have: the hub may have made it.
    bool Sent = false;
    // The hub answered such a request with a success (2xx): the change was applied.
    bool Took = false;
    // Such a success answered with a body that says it is JSON and isn't: the reply isn't the API's,
    // said with the line that the change was applied. The command still tells what it sent; the run
    // doesn't end as a plain success, and an answer of the run's changes that doesn't read is said as
    // this one (ApiFailure::UnreadableAfterWrite), never as the unexpected reply.
    std::optional<CliError> Unusable;
    // Such a request whose answer never came whole (its connection ended, the time ran out, the
    // answer went past its limit): the hub may have made the change.
    bool Unanswered = false;

    // A change of the run was made, or may have been: what was true before it no longer is.
    bool Made() const { return Took || Unanswered; }

    // The line of a failure once a write of the run took.
    static constexpr std::string_view kApplied = "The change was applied.";
    // The words of a failure that hold only while nothing of the run was written.
    static constexpr std::string_view kNothingWritten = "Nothing was written.";
    static constexpr std::string_view kNothingSent = "Nothing was sent.";
    static constexpr std::string_view kRunAgain = "Run the command again.";
    static constexpr std::string_view kWaitThenRunAgain = "Wait a moment, then run the command again.";
    static constexpr std::string_view kRunAgainToFollow = "Run the command again to keep following.";

    // The error as a run that has written says it: no sentence that nothing was written, and no
    // advice to run the whole command again, which would repeat what was made. Every other line,
    // fix and command stays, the way on from the write (what is left and its command) among them.
    // With `took`, the failure also says the change was applied (kApplied), once.
    static CliError AfterWriting(CliError error, bool took = false);
};

}  // namespace duvran::cli
