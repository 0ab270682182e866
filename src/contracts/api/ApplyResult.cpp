/*
 * Tells a reply that is no JSON array apart from one whose rows can be read.
 */
#include "contracts/api/ApplyResult.h"

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

std::optional<std::vector<ApplyResult>> ApplyResult::RowsOf(std::string_view body) {
    json::Value root = json::Parse(body);
    // Tested before the typed read, so {} gives nullopt.
    if (!root.IsArray()) return std::nullopt;
    // A null row reports nothing.
    return PresentList(
        DuvranJson::Read<std::vector<std::optional<ApplyResult>>>(std::move(root), DuvranJson::Lenient));
}

}  // namespace duvran::contracts
