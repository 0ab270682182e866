#include "contracts/api/ApplyResult.h"

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

std::optional<std::vector<ApplyResult>> ApplyResult::RowsOf(std::string_view body) {
    json::Value root = json::Parse(body);
    if (!root.IsArray()) return std::nullopt;
    // A null row reports nothing.
    const auto read = DuvranJson::Read<std::vector<std::optional<ApplyResult>>>(std::move(root), DuvranJson::Lenient);
    std::vector<ApplyResult> rows;
    for (const ApplyResult& row : Present(read)) rows.push_back(row);
    return rows;
}

}  // namespace duvran::contracts
