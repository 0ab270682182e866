// Where a record ID leads: the record's kind and the names that place it. Only ever read from
// replies.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RecordAddress {
    std::optional<std::string> uid;
    // Such as "project", "agent" or "user".
    std::optional<std::string> kind;
    std::optional<std::string> id;
    std::optional<std::string> project;
    std::optional<std::string> name;
    std::optional<std::string> environment;
    std::optional<std::string> integration;
    std::optional<std::string> api;
    std::optional<std::string> version;

    friend bool operator==(const RecordAddress&, const RecordAddress&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordAddress, (),
                      (uid, kind, id, project, name, environment, integration, api, version))
DUVRAN_JSON_BOUND_ONCE(RecordAddress)

}  // namespace duvran::contracts
