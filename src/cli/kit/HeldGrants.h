// The grants an API key, a project member or a claim mapping holds, as one line of text: the names
// the grants were given with, and "(deleted <kind> <uid>)" for each target the holder's status says
// the hub has deleted since. Pure functions of their arguments; nothing is sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/records/Grant.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct HeldGrants {
    using Names = std::optional<std::vector<std::optional<std::string>>>;

    // "all the owner's access" for a key that follows its owner; otherwise the grants with their
    // deleted targets (after "platform admin" when that is set), then the deleted projects and roles
    // of the status but `notReported`, all joined by blanks. Absent grants count as none.
    static std::string Write(const std::optional<std::vector<std::optional<contracts::BoundGrant>>>& grants,
                             bool platformAdmin, const std::optional<json::Value>& status, bool followsOwner,
                             std::optional<std::string_view> notReported);
    // The grant with a marker after its environments, integrations and APIs for each of their uids
    // the status lists as deleted.
    static contracts::Grant Named(const contracts::BoundGrant& grant,
                                  const std::optional<json::Value>& status);
    // The names, then a marker for each uid, in order, that the status lists as deleted under the
    // kind. Names and uids are not matched to one another.
    static std::vector<std::string> WithDeleted(const Names& names, const Names& uids,
                                                const std::optional<json::Value>& status,
                                                std::string_view kind);
    // The markers of the deleted projects and roles, in the status's order, but `notReported`.
    static std::vector<std::string> DeletedOutside(const std::optional<json::Value>& status,
                                                   std::optional<std::string_view> notReported);
    // The grant as a write sends it: its names and no uids.
    static contracts::BoundGrant Requested(const contracts::Grant& grant) {
        return contracts::BoundGrant::From(grant);
    }
};

}  // namespace duvran::cli
