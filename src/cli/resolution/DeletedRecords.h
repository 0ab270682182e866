// The records a stored document refers to that no longer exist, as its status reports them under
// "deleted": each member a kind, its value an array of identifiers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

struct DeletedRecords {
    // (kind, identifier) in document order; members that aren't arrays and elements that aren't
    // texts are passed over.
    static std::vector<std::pair<std::string, std::string>> Of(const std::optional<json::Value>& status);
    // The identifiers of one kind (compared exactly), as a JSON array.
    static json::Value Of(const std::optional<json::Value>& status, std::string_view kind);
};

}  // namespace duvran::cli
