// The key of a result row by which the extra texts computed per row (flows of generated documents,
// API summaries) are found; the rows themselves are printed by Rows (cli/session).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct RowKey {
    // "<kind>/<project>[/<integration>]/<name>": no project reads as the empty text, the
    // integration only when there is one.
    static std::string FlowKey(std::string_view kind, std::optional<std::string_view> project,
                               std::string_view name, std::optional<std::string_view> integration);
};

}  // namespace duvran::cli
