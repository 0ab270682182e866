#include "cli/commands/DiagnosticCommands.h"

#include "cli/commands/AuditCommands.h"
#include "cli/commands/BreakGlassCommands.h"
#include "cli/commands/SettingsCommands.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void DiagnosticCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                               std::shared_ptr<cmdline::Command> platformSecret, Shell& shell) {
    AuditCommands::AddTo(options, root, shell);
    auto platform =
        Verb::Named("platform",
                    "Read the hub's logs, figures and health, show its break-glass window, and set, list and "
                    "delete platform secrets.");
    platform->Add(BreakGlassCommands::Status(options, shell));
    platform->Add(std::move(platformSecret));
    root.Add(std::move(platform));
    SettingsCommands::AddTo(options, root, groups, shell);
}

}  // namespace duvran::cli
