/*
 * Puts project on the root, followed by the member and role groups, which MemberCommands and
 * RoleCommands build from the same options, groups and shell.
 */
#include "cli/commands/ProjectCommands.h"

#include "cli/commands/MemberCommands.h"
#include "cli/commands/RoleCommands.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void ProjectCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                            Shell& shell) {
    root.Add(Verb::Named("project", "Create and change projects."));
    root.Add(MemberCommands::Group(options, groups, shell));
    root.Add(RoleCommands::Group(options, groups, shell));
}

}  // namespace duvran::cli
