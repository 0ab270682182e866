// The rename verb: a resource gets a new name in place, keeping its identity, its history and
// whatever points to it. The hub does the renaming and reports what it couldn't rewrite; this checks
// the new name first, turns a taken name into a clear refusal, and points out the stored contexts
// that still name an old project or environment.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct RenameCommands {
    // The words of one kind's taken-name refusal.
    struct Taken {
        // "Project": the kind as messages start with it.
        std::string Noun;
        // "project": the kind as the describe command names it.
        std::string Kind;
        // The new name as messages show it: "<project>/<name>" for kinds inside a project.
        std::function<std::string(std::string_view name)> Qualify;
    };

    // Adds rename, with a subcommand per kind that can be renamed, to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    // For a renamed project or environment, each stored context of the call's server that still
    // names the old name, with the command that switches it. Nothing is changed.
    static std::vector<Fix> ContextsNaming(const Session& call, std::string_view kind,
                                           std::string_view oldName, std::string_view newName);
};

}  // namespace duvran::cli
