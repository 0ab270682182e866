/*
 * Builds conditions as plain text: fields and values are quoted before they are joined, and lists
 * are bracketed.
 */
#include "cli/telemetry/LogSearch.h"

#include "contracts/grammars/LogVocabulary.h"

namespace duvran::cli {

std::string LogSearch::Is(std::string_view field, std::string_view value) {
    return contracts::LogQueryLanguage::Quote(field) + ":=" + contracts::LogQueryLanguage::Quote(value);
}

std::string LogSearch::AnyOf(const std::vector<std::string>& conditions) {
    std::string text = "(";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i != 0) text += " OR ";
        // Each condition has its own brackets, so an operator inside it can't regroup around the
        // OR.
        text += "(" + conditions[i] + ")";
    }
    return text + ")";
}

}  // namespace duvran::cli
