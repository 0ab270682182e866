/*
 * Builds search texts, joins them to the user's query and rewords refusals of the result.
 * TryNarrow lets a query through only after Refusal finds nothing to object to, and the text it
 * makes must later be handed to AsTyped unchanged, because AsTyped recognises the hub's complaint
 * by that text.
 */
#include "cli/views/LogSearch.h"

#include "contracts/grammars/LogVocabulary.h"

namespace duvran::cli {

std::string LogSearch::Is(std::string_view field, std::string_view value) {
    return contracts::LogQueryLanguage::Quote(field) + ":=" + contracts::LogQueryLanguage::Quote(value);
}

// The outer parentheses keep the alternatives together when TryNarrow puts " AND " after them. An
// empty list gives "()".
std::string LogSearch::AnyOf(const std::vector<std::string>& conditions) {
    std::string text = "(";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i != 0) text += " OR ";
        text += "(" + conditions[i] + ")";
    }
    return text + ")";
}

bool LogSearch::Blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

bool LogSearch::TryNarrow(const std::optional<std::string>& condition, std::string_view query,
                          std::optional<std::string>& narrowed, std::optional<CliError>& refusal) {
    refusal.reset();
    if (Blank(query)) {
        // With no condition either, narrowed stays empty and the call still succeeds.
        narrowed = condition;
        return true;
    }
    refusal = Refusal(query);
    if (refusal) {
        narrowed.reset();
        return false;
    }
    // The parentheses hold an OR inside the query: c with "a OR b" gives "c AND (a OR b)", so no
    // alternative gets round the condition.
    narrowed = condition ? *condition + " AND (" + std::string(query) + ")" : std::string(query);
    return true;
}

CliError LogSearch::Outside(char character) {
    return CliError(ExitCodes::kBadInput,
                    std::string("Log search doesn't accept a '") + character + "' outside quotes.",
                    std::vector<std::string>{"Put the character in quotes to search for it."});
}

std::optional<CliError> LogSearch::Refusal(std::string_view query) {
    const std::optional<char> escape = contracts::LogQueryLanguage::EscapeOf(query);
    if (!escape) return std::nullopt;
    if (*escape == '#' || *escape == '|') return Outside(*escape);
    return CliError(ExitCodes::kBadInput,
                    "Log search '" + std::string(query) + "' has an unpaired parenthesis or quote.",
                    std::vector<std::string>{"Add the missing parenthesis or quote."});
}

CliError LogSearch::AsTyped(const CliError& refusal, int status, std::string_view query,
                            const std::optional<std::string>& narrowed) {
    if (status != 422 || Blank(query)) return refusal;
    // The hub's message must open with the narrowed text in single quotes; a 422 about anything
    // else passes through.
    const std::string quoted = "'" + narrowed.value_or("") + "' ";
    if (!refusal.Message.starts_with(quoted)) return refusal;
    CliError typed = refusal;
    typed.Message = "'" + std::string(query) +
                    "' isn't a valid log search. Put the text in double quotes to search for it";
    // The example is itself wrapped in single quotes, so a query containing one gets none.
    if (query.find('\'') == std::string_view::npos) {
        typed.Message += ", for example --query '" + contracts::LogQueryLanguage::Quote(query) + "'";
    }
    typed.Message += ".";
    return typed;
}

}  // namespace duvran::cli
