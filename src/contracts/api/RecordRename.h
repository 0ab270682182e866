// The body with which any record gets a new name: a project, an environment, an integration or
// event channel, an API, a gateway, a role, or an entity type in every environment of its project.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RecordRename {
    // Checked against the resource-name grammar before it is sent.
    std::optional<std::string> name;

    friend bool operator==(const RecordRename&, const RecordRename&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordRename, (), (name))
DUVRAN_JSON_BOUND_ONCE(RecordRename)

}  // namespace duvran::contracts
