// Search texts in the log store's query language: built from fields and values, joined with the
// user's --query after checking it, and the hub's refusal of a search told in the user's own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"

namespace duvran::cli {

struct LogSearch {
    // "field":="value", both quoted.
    static std::string Is(std::string_view field, std::string_view value);
    // ((a) OR (b) ...).
    static std::string AnyOf(const std::vector<std::string>& conditions);

    // The condition alone for a blank query; else the query checked and joined to the condition as
    // "condition AND (query)", or the query alone without one. False with the refusal of a query
    // that would break the search.
    static bool TryNarrow(const std::optional<std::string>& condition, std::string_view query,
                          std::optional<std::string>& narrowed, std::optional<CliError>& refusal);
    // A '#' or '|' outside quotes, or an unpaired parenthesis or quote (exit 8); none otherwise.
    static std::optional<CliError> Refusal(std::string_view query);
    // The refusal of a character the search language takes only inside quotes.
    static CliError Outside(char character);
    // The hub's 422 about the narrowed text reworded to name only what the user typed; any other
    // refusal as it is.
    static CliError AsTyped(const CliError& refusal, int status, std::string_view query,
                            const std::optional<std::string>& narrowed);

    static bool Blank(std::string_view text);
};

}  // namespace duvran::cli
