// The deployment command words.
#pragma once

#include "cli/kit/Groups.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct DeploymentCommands {
    // Adds deploy, promote, rollback, stop, start, restart and undeploy to the root; and the deployment kinds
    // to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
};

}  // namespace duvran::cli
