// The body of a hub refusal: a reason code for programs, a sentence for people, and the texts the
// refusal concerns.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct ApiError {
    // Lower-case words joined by underscores, such as "position_unknown" or "forbidden".
    std::optional<std::string> code;
    std::optional<std::string> detail;
    // Names, versions, numbers or requirements, by code, in the hub's order.
    std::optional<std::vector<std::optional<std::string>>> details;

    // The error body of a reply, or none: an absent, empty or blank body, one that is not JSON or
    // not an object, or one with a member of the wrong type has none. Never throws a JSON error.
    static std::optional<ApiError> Refusal(std::optional<std::string_view> body);

    friend bool operator==(const ApiError&, const ApiError&) = default;
};
BOOST_DESCRIBE_STRUCT(ApiError, (), (code, detail, details))
DUVRAN_JSON_BOUND_ONCE(ApiError)

}  // namespace duvran::contracts
