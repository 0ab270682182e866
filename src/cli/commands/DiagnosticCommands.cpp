/*
 * Assembles the administration part of the command tree: audit, then platform with its health,
 * break-glass and secret commands, then settings. Health builds a command whose action runs later
 * with a session and either draws the view once or keeps redrawing it.
 */
#include "cli/commands/DiagnosticCommands.h"

#include "cli/base/Cancellation.h"
#include "cli/commands/AuditCommands.h"
#include "cli/commands/BreakGlassCommands.h"
#include "cli/commands/PlatformHealthView.h"
#include "cli/commands/SettingsCommands.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {

void DiagnosticCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                               std::shared_ptr<cmdline::Command> platformSecret, Shell& shell) {
    AuditCommands::AddTo(options, root, shell);
    auto platform =
        Verb::Named("platform",
                    "Read the hub's logs, figures and health, show its break-glass window, and set, list and "
                    "delete platform secrets.");
    platform->Add(Health(options, shell));
    platform->Add(BreakGlassCommands::Status(options, shell));
    // The caller builds the secret group; its pointer is moved into the tree here.
    platform->Add(std::move(platformSecret));
    root.Add(std::move(platform));
    SettingsCommands::AddTo(options, root, groups, shell);
}

std::shared_ptr<cmdline::Command> DiagnosticCommands::Health(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("health",
                               "Print whether the backend is alive and ready, and every part of the platform "
                               "with a platform admin key.");
    auto watch = Verb::Flag(
        "--watch",
        "Draw the health again every 30 s, with the platform's latest warnings and errors under it, "
        "until interrupted.");
    command->Add(watch);
    // The action captures the flag's pointer, because it runs after Health has returned and reads
    // the parsed value through it.
    return CommandActions::OnAnyServer(std::move(command), options, shell, [watch](Session& session) {
        if (!CommonOptions::Read(session.Parse, *watch)) return PlatformHealthView::Draw(session);
        // Watch receives the pause between drawings as a callback. The delay is given the stop
        // signal, and the check after it throws on cancellation, so an interrupt ends the watch
        // instead of starting another drawing.
        return PlatformHealthView::Watch(session, [&session] {
            session.Wait->Delay(kHealthPauseMilliseconds, session.Shell.Stop());
            ThrowIfCancelled(session.Shell.Stop());
        });
    });
}

}  // namespace duvran::cli
