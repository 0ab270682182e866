/*
 * Renders an error and its fixes as readable text, sending each optional list through one helper.
 * Strings go in unquoted and unescaped, so the result can't be parsed back reliably.
 */
#include "cli/base/CliError.h"

namespace duvran::cli {

namespace {

template <class T, class Show>
std::string ListText(const std::optional<std::vector<T>>& list, Show show) {
    // An absent list leaves nothing after its "=", while a present but empty one gives "[]".
    if (!list) return "";
    std::string text = "[";
    for (std::size_t index = 0; index < list->size(); ++index) {
        if (index > 0) text.append(", ");
        text.append(show((*list)[index]));
    }
    return text + "]";
}

}  // namespace

std::string Fix::ToString() const {
    return "Fix { LeadIn = " + LeadIn + ", Command = " + Command + " }";
}

std::string CliError::ToString() const {
    const auto same = [](const std::string& text) { return text; };
    return "CliError { ExitCode = " + std::to_string(ExitCode) + ", Message = " + Message +
           ", Extra = " + ListText(Extra, same) +
           ", Fixes = " + ListText(Fixes, [](const Fix& fix) { return fix.ToString(); }) +
           ", Commands = " + ListText(Commands, same) + " }";
}

}  // namespace duvran::cli
