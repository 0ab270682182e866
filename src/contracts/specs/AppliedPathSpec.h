// A prune list, which the hub keeps itself: for one prune name and one applied path, the records
// the applies wrote from that path. Bound to be read; no command shows it.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct AppliedMember {
    std::optional<std::string> uid;
    ExtensionData extra;

    friend bool operator==(const AppliedMember&, const AppliedMember&) = default;
};
BOOST_DESCRIBE_STRUCT(AppliedMember, (), (uid, extra))
DUVRAN_JSON_BOUND_ONCE(AppliedMember)

struct AppliedPathSpec {
    // The name given to the applies with --prune.
    std::optional<std::string> name;
    // As the apply's prune request names it.
    std::optional<std::string> path;
    // Empty and absent stay apart.
    std::optional<std::vector<std::optional<AppliedMember>>> members;
    ExtensionData extra;

    friend bool operator==(const AppliedPathSpec&, const AppliedPathSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(AppliedPathSpec, (), (name, path, members, extra))
DUVRAN_JSON_BOUND_ONCE(AppliedPathSpec)

}  // namespace duvran::contracts
