#include "platform/console/ConsoleColour.h"

#include "platform/console/TerminalDetect.h"

namespace duvran::console {

bool TerminalColor::Allowed(const std::map<std::string, std::string, std::less<>>& variables) {
    if (auto noColor = variables.find("NO_COLOR"); noColor != variables.end() && !noColor->second.empty()) {
        return false;
    }
    auto term = variables.find("TERM");
    return term == variables.end() || term->second != "dumb";
}

std::string TerminalColor::Paint(std::string_view code, std::string_view text) {
    std::string painted;
    painted.reserve(text.size() + code.size() + 7);
    painted.append("\x1b[").append(code).append("m").append(text).append("\x1b[0m");
    return painted;
}

ColourChoice ChooseColours(const std::map<std::string, std::string, std::less<>>& variables,
                           ConsoleColors& keeper) {
    ColourChoice choice;
    if (!TerminalColor::Allowed(variables)) return choice;
    choice.Out = IsTerminal(StandardStream::Output) && keeper.Accepts(false);
    choice.Error = IsTerminal(StandardStream::Error) && keeper.Accepts(true);
    return choice;
}

}  // namespace duvran::console
