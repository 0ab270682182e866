// What the hub says a record ID is, read so that a caller can tell "no such record" apart from a
// lookup that failed for another reason (an access right, an unreachable hub), and decide itself
// what that other failure means.
#pragma once

#include <optional>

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
};

}  // namespace duvran::cli
