/*
 * Flattens a status's "deleted" object into pairs of kind and identifier. The overload for one
 * kind filters that same list, so both pass over malformed parts alike.
 */
#include "cli/resolution/DeletedRecords.h"

namespace duvran::cli {

std::vector<std::pair<std::string, std::string>> DeletedRecords::Of(
    const std::optional<json::Value>& status) {
    std::vector<std::pair<std::string, std::string>> records;
    // A missing status gives an empty list, not an error, as does a missing "deleted".
    if (!status || !status->IsObject()) return records;
    const json::Value* deleted = status->AsObject().Find("deleted");
    if (deleted == nullptr || !deleted->IsObject()) return records;
    for (const auto& [kind, identifiers] : deleted->AsObject()) {
        if (!identifiers.IsArray()) continue;
        for (const json::Value& identifier : identifiers.AsArray()) {
            if (identifier.IsString()) records.emplace_back(kind, identifier.AsString());
        }
    }
    return records;
}

json::Value DeletedRecords::Of(const std::optional<json::Value>& status, std::string_view kind) {
    json::Value::Array identifiers;
    for (auto& [each, identifier] : Of(status)) {
        // The pairs belong to this call's own temporary list, so moving texts out leaves the
        // status untouched.
        if (each == kind) identifiers.push_back(json::Value::String(std::move(identifier)));
    }
    return json::Value(std::move(identifiers));
}

}  // namespace duvran::cli
