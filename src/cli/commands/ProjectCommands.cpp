#include "cli/commands/ProjectCommands.h"

#include "cli/commands/MemberCommands.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void ProjectCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                            Shell& shell) {
    root.Add(Verb::Named("project", "Create and change projects."));
    root.Add(MemberCommands::Group(options, groups, shell));
    root.Add(Verb::Named("role", "Create and change roles."));
}

}  // namespace duvran::cli
