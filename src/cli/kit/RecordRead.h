// What the hub says a record ID is, read so that a caller can tell "no such record" apart from a
// lookup that failed for another reason (an access right, an unreachable hub), and decide itself
// what that other failure means.
#pragma once

#include <optional>
#include <string_view>

#include "cli/client/ApiResponse.h"
#include "contracts/api/RecordAddress.h"

namespace duvran::cli {

struct RecordRead {
    // None when the lookup failed or the hub answered null.
    std::optional<contracts::RecordAddress> Address;
    // The hub knows no record by that ID (404).
    bool NoRecord = false;

    friend bool operator==(const RecordRead&, const RecordRead&) = default;

    // The reply to "api/v1/records/<id>" for the id asked. A successful body that isn't JSON, or
    // that is another record than the one asked for (held by identity's rule to its uid wherever it
    // says one), throws json::JsonError, which the run reports as an unreadable reply.
    static RecordRead Of(const ApiResponse& response, std::string_view id);

    // The name an address gives its record, which every reader of a looked-up record takes: its
    // "name", never its "id" (the hub's other identifier of it, which no reader reads); empty where
    // the address says none, and then it locates no record by name.
    static std::string_view NameOf(const contracts::RecordAddress& address) {
        return address.name ? std::string_view(*address.name) : std::string_view();
    }
};

}  // namespace duvran::cli
