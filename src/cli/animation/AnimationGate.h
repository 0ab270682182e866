// Whether the start-up animation may play: only for a person at a real terminal, never where its
// output could reach a file, a pipe, a build log or a machine-read format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/base/AnimationTerminal.h"
#include "platform/console/Environment.h"

namespace duvran::cli::animation {

struct AnimationGate {
    // `interactive`: standard output and standard input are both terminals. `outputFormat`: the
    // --output text as given (empty when not given). `namesOnly`: -q.
    static bool Allows(bool interactive, std::string_view outputFormat, bool namesOnly,
                       const console::Variables& variables, TerminalSize size, std::size_t rowsNeeded);
};

}  // namespace duvran::cli::animation
