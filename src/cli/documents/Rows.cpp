/*
 * Joins a row's parts into one lookup key.
 */
#include "cli/documents/Rows.h"

namespace duvran::cli {

std::string Rows::FlowKey(std::string_view kind, std::optional<std::string_view> project,
                          std::string_view name, std::optional<std::string_view> integration) {
    std::string key;
    key.reserve(kind.size() + name.size() + 16);
    key.append(kind).push_back('/');
    // The "/" is written even without a project, so kind "k" and name "n" alone give "k//n".
    key.append(project.value_or("")).push_back('/');
    if (integration) key.append(*integration).push_back('/');
    key.append(name);
    return key;
}

}  // namespace duvran::cli
