// The result rows that hub writes of resource documents answer with. Here only the key by which
// the extra texts computed per row (flows of generated documents, API summaries) are found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct Rows {
    // "<kind>/<project>[/<integration>]/<name>": no project reads as the empty text, the
    // integration only when there is one.
    static std::string FlowKey(std::string_view kind, std::optional<std::string_view> project,
                               std::string_view name, std::optional<std::string_view> integration);
};

}  // namespace duvran::cli
