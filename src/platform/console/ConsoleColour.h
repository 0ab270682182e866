// When colour may be written, and how a text is painted with an SGR code.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/Environment.h"

namespace duvran::console {

struct TerminalColor {
    // The environment's permission: no colour when NO_COLOR holds a non-empty value or TERM is
    // exactly "dumb". Names and values are compared exactly.
    static bool Allowed(const Variables& variables);
    // ESC "[" code "m" text ESC "[0m".
    static std::string Paint(std::string_view code, std::string_view text);
};

// The keeper of console modes changed so that escape sequences are interpreted. A terminal here
// interprets them as it is, so nothing is ever changed or restored; the keeper stays so that the
// entry point and the shell keep one shape whatever the console.
class ConsoleColors {
  public:
    // Whether standard error (error true) or standard output accepts escape sequences. Only asked
    // for a stream that is a terminal.
    bool Accepts(bool error) const {
        (void)error;
        return true;
    }
    void Dispose() {}
};

struct ColourChoice {
    bool Out = false;
    bool Error = false;
};

// The colour decision of the process: colour on a standard stream when the environment allows it,
// the stream is a terminal and the console accepts escape sequences on it. Standard output is
// tried first; a redirected stream is never asked. `--no-color` is applied later, by the run.
ColourChoice ChooseColours(const Variables& variables, bool outputIsTerminal, bool errorIsTerminal,
                           ConsoleColors& keeper);

}  // namespace duvran::console
