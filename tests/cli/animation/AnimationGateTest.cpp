/*
 * Checks two decisions made from the terminal and its environment: whether an animation may play,
 * and how many colours may be used. Each test runs a table of cases through one static function
 * that gets the variables as an argument, so the machine's real environment plays no part. The
 * gate needs every condition to hold, and one failed condition is enough to refuse. The colour
 * depth is a choice in order of priority, where the first variable that decides wins.
 */
#include <gtest/gtest.h>

#include "cli/animation/AnimationGate.h"
#include "cli/animation/ColorDepths.h"

namespace duvran::cli::animation {
namespace {

using Variables = console::Variables;

// The cases come in pairs around each limit. The width must be at least 24 columns. The height
// must exceed the rows needed, so 12 rows need a window of 13. An empty CI counts as unset.
// Variable names, "dumb" and the formats are compared with case, while "off" is accepted in any
// case but not with a space before it.
TEST(AnimationGate, PlaysOnlyForAPersonAtAWideEnoughTerminal) {
    struct Case {
        const char* name;
        bool interactive;
        const char* format;
        bool namesOnly;
        Variables variables;
        TerminalSize size;
        // The height of the scene to be played, in rows. The window must have at least one row
        // more.
        std::size_t rowsNeeded;
        bool plays;
    } cases[] = {
        {"a terminal", true, "", false, {{"TERM", "xterm-256color"}}, {80, 24}, 12, true},
        {"redirected", false, "", false, {}, {80, 24}, 12, false},
        {"dumb terminal", true, "", false, {{"TERM", "dumb"}}, {80, 24}, 12, false},
        {"DUMB is not dumb", true, "", false, {{"TERM", "DUMB"}}, {80, 24}, 12, true},
        {"CI", true, "", false, {{"CI", "true"}}, {80, 24}, 12, false},
        {"CI empty", true, "", false, {{"CI", ""}}, {80, 24}, 12, true},
        {"GitHub Actions", true, "", false, {{"GITHUB_ACTIONS", "true"}}, {80, 24}, 12, false},
        {"GitLab", true, "", false, {{"GITLAB_CI", "true"}}, {80, 24}, 12, false},
        {"Azure Pipelines", true, "", false, {{"TF_BUILD", "True"}}, {80, 24}, 12, false},
        {"a build number", true, "", false, {{"BUILD_BUILDID", "42"}}, {80, 24}, 12, false},
        {"Jenkins", true, "", false, {{"JENKINS_URL", "http://j/"}}, {80, 24}, 12, false},
        {"TeamCity", true, "", false, {{"TEAMCITY_VERSION", "2024.1"}}, {80, 24}, 12, false},
        {"a marker's name in lower case", true, "", false, {{"ci", "true"}}, {80, 24}, 12, true},
        {"DUVRAN_ANIMATION=off", true, "", false, {{"DUVRAN_ANIMATION", "off"}}, {80, 24}, 12, false},
        {"DUVRAN_ANIMATION=OFF", true, "", false, {{"DUVRAN_ANIMATION", "OFF"}}, {80, 24}, 12, false},
        {"DUVRAN_ANIMATION=oFf", true, "", false, {{"DUVRAN_ANIMATION", "oFf"}}, {80, 24}, 12, false},
        {"DUVRAN_ANIMATION=0", true, "", false, {{"DUVRAN_ANIMATION", "0"}}, {80, 24}, 12, true},
        {"DUVRAN_ANIMATION=on", true, "", false, {{"DUVRAN_ANIMATION", "on"}}, {80, 24}, 12, true},
        {"DUVRAN_ANIMATION= off", true, "", false, {{"DUVRAN_ANIMATION", " off"}}, {80, 24}, 12, true},
        {"-o json", true, "json", false, {}, {80, 24}, 12, false},
        {"-o yaml", true, "yaml", false, {}, {80, 24}, 12, false},
        {"-o JSON is not json", true, "JSON", false, {}, {80, 24}, 12, true},
        {"-o table", true, "table", false, {}, {80, 24}, 12, true},
        {"-q", true, "", true, {}, {80, 24}, 12, false},
        {"23 columns", true, "", false, {}, {23, 24}, 13, false},
        {"24 columns", true, "", false, {}, {24, 24}, 13, true},
        {"no size", true, "", false, {}, {0, 0}, 12, false},
        {"13 rows for 12", true, "", false, {}, {80, 13}, 12, true},
        {"12 rows for 12", true, "", false, {}, {80, 12}, 12, false},
        {"14 rows for 13", true, "", false, {}, {34, 14}, 13, true},
        {"13 rows for 13", true, "", false, {}, {34, 13}, 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            AnimationGate::Allows(c.interactive, c.format, c.namesOnly, c.variables, c.size, c.rowsNeeded),
            c.plays);
    }
}

// A NO_COLOR that isn't empty wins over everything, even COLORTERM=truecolor. COLORTERM is read
// without regard to case; an unknown value such as "yes" is passed over and TERM decides. TERM
// must contain "256color" in lower case, so xterm-256COLOR falls back to 1.
TEST(ColorDepths, ReadTheEnvironment) {
    struct Case {
        const char* name;
        Variables variables;
        // 0 is no colour, 1 the basic colours, 2 the 256-colour palette and 3 is 24-bit colour.
        // FramePainter::Paint takes the same numbers.
        int depth;
    } cases[] = {
        {"nothing", {}, 1},
        {"NO_COLOR", {{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, 0},
        {"NO_COLOR empty", {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}}, 2},
        {"COLORTERM truecolor", {{"COLORTERM", "truecolor"}}, 3},
        {"COLORTERM 24bit", {{"COLORTERM", "24bit"}}, 3},
        {"COLORTERM in capitals", {{"COLORTERM", "TrueColor"}}, 3},
        {"COLORTERM something else", {{"COLORTERM", "yes"}, {"TERM", "xterm"}}, 1},
        {"WT_SESSION", {{"WT_SESSION", "6c1a"}}, 3},
        {"WT_SESSION empty", {{"WT_SESSION", ""}}, 1},
        {"256color", {{"TERM", "screen-256color"}}, 2},
        {"256COLOR", {{"TERM", "xterm-256COLOR"}}, 1},
        {"plain xterm", {{"TERM", "xterm"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorDepths::FromVariables(c.variables), c.depth);
    }
}

}  // namespace
}  // namespace duvran::cli::animation
