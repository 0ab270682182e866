/*
 * Decides per stream whether colour may be written, from the environment first and then the stream
 * itself, and wraps text in SGR codes.
 */
#include "platform/console/ConsoleColour.h"

namespace duvran::console {

bool TerminalColor::Allowed(const Variables& variables) {
    if (auto noColor = variables.find("NO_COLOR"); noColor != variables.end() && !noColor->second.empty()) {
        return false;
    }
    auto term = variables.find("TERM");
    // A missing TERM does not forbid colour.
    return term == variables.end() || term->second != "dumb";
}

std::string TerminalColor::Paint(std::string_view code, std::string_view text) {
    std::string painted;
    // The 7 is the fixed part: 2 bytes for ESC and "[", 1 for "m", 4 for the reset. Code "31" with
    // text "ok" makes 11.
    painted.reserve(text.size() + code.size() + 7);
    painted.append("\x1b[").append(code).append("m").append(text).append("\x1b[0m");
    return painted;
}

ColourChoice ChooseColours(const Variables& variables, bool outputIsTerminal, bool errorIsTerminal,
                           ConsoleColors& keeper) {
    ColourChoice choice;
    if (!TerminalColor::Allowed(variables)) return choice;
    choice.Out = outputIsTerminal && keeper.Accepts(false);
    choice.Error = errorIsTerminal && keeper.Accepts(true);
    return choice;
}

}  // namespace duvran::console
