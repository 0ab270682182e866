/*
 * Goes through the reasons not to play, and the first that holds ends the check with false. An
 * unset variable is never such a reason.
 */
#include "cli/animation/AnimationGate.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::cli::animation {

namespace {

constexpr std::string_view kBuildServiceMarkers[] = {
    "CI", "GITHUB_ACTIONS", "GITLAB_CI", "TF_BUILD", "BUILD_BUILDID", "JENKINS_URL", "TEAMCITY_VERSION",
};

const std::string* Find(const console::Variables& variables, std::string_view name) {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : &found->second;
}

}  // namespace

bool AnimationGate::Allows(bool interactive, std::string_view outputFormat, bool namesOnly,
                           const console::Variables& variables, TerminalSize size, std::size_t rowsNeeded) {
    if (!interactive) return false;
    if (const auto* term = Find(variables, "TERM"); term && *term == "dumb") return false;
    for (auto marker : kBuildServiceMarkers) {
        // The value itself is not read, so CI=false refuses as well, while a marker set to nothing
        // is passed over.
        if (const auto* value = Find(variables, marker); value && !value->empty()) return false;
    }
    if (const auto* setting = Find(variables, "DUVRAN_ANIMATION");
        setting && text::EqualsIgnoreCase(*setting, "off")) {
        return false;
    }
    if (outputFormat == "json" || outputFormat == "yaml") return false;
    if (namesOnly) return false;
    if (size.Width <= 23) return false;
    // One row more than the picture, for the line under it where the cursor ends. A negative
    // height becomes 0 first, since the cast would turn it into a huge row count.
    if (static_cast<std::size_t>(std::max(size.Height, 0)) < rowsNeeded + 1) return false;
    return true;
}

}  // namespace duvran::cli::animation
