/*
 * Tests the variables in a fixed order of precedence and returns at the first match, with the
 * basic colours when nothing matches.
 */
#include "cli/animation/ColorDepths.h"

#include "platform/text/Utf8.h"

namespace duvran::cli::animation {

namespace {

// Unset and empty both come back as an empty view. A filled one points into `variables` and lasts
// no longer than that entry.
std::string_view NonEmpty(const console::Variables& variables, const std::string& name) {
    auto found = variables.find(name);
    return found == variables.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

int ColorDepths::FromVariables(const console::Variables& variables) {
    if (!NonEmpty(variables, "NO_COLOR").empty()) return None;
    auto colorTerm = NonEmpty(variables, "COLORTERM");
    if (!colorTerm.empty()) {
        // Other values decide nothing: outside Windows Terminal, COLORTERM=yes with
        // TERM=xterm-256color gives Palette256.
        auto lower = text::ToLowerInvariant(colorTerm);
        if (lower == "truecolor" || lower == "24bit") return TrueColor;
    }
    // Windows Terminal shows 24-bit colour without saying so in COLORTERM.
    if (!NonEmpty(variables, "WT_SESSION").empty()) return TrueColor;
    if (NonEmpty(variables, "TERM").find("256color") != std::string_view::npos) return Palette256;
    return Basic;
}

}  // namespace duvran::cli::animation
