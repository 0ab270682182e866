/*
 * Parses a refusal's JSON body, turning a JSON error into none.
 */
#include "contracts/api/ApiError.h"

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

std::optional<ApiError> ApiError::Refusal(std::optional<std::string_view> body) {
    // An empty body gives npos just as " \r\n" does, so neither is parsed.
    if (!body || body->find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) return std::nullopt;
    // Exceptions other than JsonError, such as std::bad_alloc, still reach the caller.
    try {
        return DuvranJson::Read<ApiError>(*body, DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        // The status alone then judges the reply.
        return std::nullopt;
    }
}

}  // namespace duvran::contracts
