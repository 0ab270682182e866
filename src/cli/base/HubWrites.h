// What the run's writes to the hub came to, kept by the hub client as its requests go out and its
// replies come in, so that a failure after them is worded by what they did: no write went out, one
// may have been made, or the hub took one.
#pragma once

namespace duvran::cli {

struct HubWrites {
    // A request that changes something left this machine, or may have: the hub may have made it.
    bool Sent = false;
    // The hub answered such a request with a success (2xx): the change was applied.
    bool Took = false;
};

}  // namespace duvran::cli
