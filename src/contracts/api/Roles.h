// A role (the spec of documents of kind "role"): a named set of verbs. It belongs to no project, and
// its document's name is the role's name.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RoleSpec {
    std::optional<std::string> description;
    std::optional<std::vector<std::optional<std::string>>> verbs;
    ExtensionData extra;

    friend bool operator==(const RoleSpec&, const RoleSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(RoleSpec, (), (description, verbs, extra))
DUVRAN_JSON_BOUND_ONCE(RoleSpec)

}  // namespace duvran::contracts
