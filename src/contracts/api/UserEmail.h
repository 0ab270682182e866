// The directory's answer for one ID of the e-mail lookup, by which records name the people and keys
// that acted.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct UserEmail {
    // The ID asked for: a user ID, or a stored API-key actor ("api-key:<id>").
    std::optional<std::string> id;
    // For a key, its owner's address.
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    // Only for a key.
    std::optional<std::string> keyName;

    friend bool operator==(const UserEmail&, const UserEmail&) = default;
};
BOOST_DESCRIBE_STRUCT(UserEmail, (), (id, email, displayName, keyName))
DUVRAN_JSON_BOUND_ONCE(UserEmail)

}  // namespace duvran::contracts
