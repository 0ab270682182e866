/*
 * Appends an optional text and its quoted items to one string, in list order.
 */
#include "contracts/api/Problem.h"

namespace duvran::contracts {

std::optional<std::string> Problem::OneLine(
    const std::optional<std::string>& text,
    const std::optional<std::vector<std::optional<std::string>>>& items) {
    // Returns before the full stop is added, so a lone text keeps its own ending.
    if (!items || items->empty()) return text;
    std::string line;
    if (text && !text->empty()) {
        line.reserve(text->size() + 1);
        line += *text;
        line += ' ';
    }
    bool first = true;
    for (const auto& item : *items) {
        if (!first) line += ", ";
        first = false;
        // Items a and null after "Use" give: Use 'a', ''.
        line += '\'';
        if (item) line += *item;
        line += '\'';
    }
    line += '.';
    return line;
}

}  // namespace duvran::contracts
