// The problem list.
#pragma once

#include <optional>
#include <string>

#include "contracts/api/Problem.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct ProblemCommands {
    // Adds problems to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    // The command of this program that reads what the problem is about; none when nothing fits.
    // The hub's values are quoted where the shell would read them as more than a word.
    static std::optional<std::string> ReadCommandOf(const contracts::Problem& problem);
    // What the problem is about, as its SUBJECT cell; none when it names nothing of these.
    static std::optional<std::string> SubjectOf(const contracts::Problem& problem);
};

}  // namespace duvran::cli
