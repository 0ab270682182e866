// What the run's writes to the hub came to, kept by the hub client as its requests go out and its
// replies come in, so that a failure after them is worded by what they did: no write went out, one
// may have been made, or the hub took one.
#pragma once

#include <optional>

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
};

}  // namespace duvran::cli
