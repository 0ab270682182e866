/*
 * Puts the audit, platform and settings commands on the root and defines the platform commands
 * that read logs, metrics and health. Each builder declares its arguments and hands a lambda to
 * CommandActions, which calls it with a Session when the command runs; the lambda picks out the
 * values and passes them to a view or log reader. The lambdas hold shared pointers to their
 * arguments, because they run after the builder has returned. The logs command also keeps a
 * reference to the TreeOptions, which must therefore outlive the command tree.
 */
#include "cli/administration/DiagnosticCommands.h"

#include "cli/administration/AuditCommands.h"
#include "cli/administration/BreakGlassCommands.h"
#include "cli/administration/HubProcesses.h"
#include "cli/administration/PlatformHealthView.h"
#include "cli/administration/PlatformMetricsView.h"
#include "cli/administration/SettingsCommands.h"
#include "cli/base/Cancellation.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogSearch.h"

namespace duvran::cli {

void DiagnosticCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                               std::shared_ptr<cmdline::Command> platformSecret, Shell& shell) {
    AuditCommands::AddTo(options, root, shell);
    // The secret group is built by the caller and only passed through, moved at each step until
    // the platform command takes it.
    root.Add(PlatformGroup(options, shell, std::move(platformSecret)));
    SettingsCommands::AddTo(options, root, groups, shell);
}

std::shared_ptr<cmdline::Command> DiagnosticCommands::PlatformGroup(
    TreeOptions& options, Shell& shell, std::shared_ptr<cmdline::Command> platformSecret) {
    auto platform =
        Verb::Named("platform",
                    "Read the hub's logs, figures and health, show its break-glass window, and set, list and "
                    "delete platform secrets.");
    platform->Add(Logs(options, shell));
    platform->Add(Metrics(options, shell));
    platform->Add(Health(options, shell));
    platform->Add(BreakGlassCommands::Status(options, shell));
    // The parameter is empty after this move, so nothing below may use it.
    platform->Add(std::move(platformSecret));
    return platform;
}

// Keeps two names apart: the condition matches log lines on the service, while the display name
// uses the word typed. For "backend" the display name is "hub process 'backend'".
LogSource DiagnosticCommands::HubSource(std::string_view word, std::string_view service) {
    LogSource source;
    source.Condition = LogSearch::Is("service.name", service);
    source.Named = "hub process '" + std::string(word) + "'";
    return source;
}

std::shared_ptr<cmdline::Command> DiagnosticCommands::Logs(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("logs", "Read the log lines of a hub process.");
    auto process = Verb::Required("process", "backend or apim.", Verb::Place::Name);
    command->Add(process);
    // These flags belong to the shared options and not to this command, so their values are later
    // read through the options. That is why the lambda passes them on to RunHub.
    options.LogFlags.AddTo(*command);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [&options, process](Session& session, const cmdline::ParseResult& parse) {
            const std::string word = parse.GetValue(*process);
            // Translates the typed word to the service name the log lines carry. An unknown word
            // gives no value and ends as a usage error before any log is read.
            const std::optional<std::string_view> service = HubProcesses::ServiceOf(word);
            if (!service)
                return session.Shell.Fail(
                    CliError(ExitCodes::kUsage, "'" + word + "' isn't a hub process. Name backend or apim."));
            return LogReads::RunHub(options, session, HubSource(word, *service));
        });
}

// Neither the part nor its fit with the ID, --since and --top is checked here; all four go as
// parsed to PlatformMetricsView::Run.
std::shared_ptr<cmdline::Command> DiagnosticCommands::Metrics(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("metrics", "Print a part of the platform's figures over a window.");
    auto part = Verb::Required("part", "backend, apim, agent or hub.", Verb::Place::Name);
    auto id = Verb::Optional("id", "The agent's ID or name when part is agent.", Verb::Place::Name);
    auto since =
        Verb::Text("--since", "How far back the figures reach, such as 6h or 7d. Defaults to an hour.");
    auto top = Verb::Flag("--top", "With hub, list the metric names and services with the most metrics.");
    command->Add(part);
    command->Add(id);
    command->Add(since);
    command->Add(top);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [part, id, since, top](Session& session, const cmdline::ParseResult& parse) {
            return PlatformMetricsView::Run(session, parse.GetValue(*part), parse.GetValue(*id),
                                            parse.GetValue(*since), parse.GetValue(*top));
        });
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
    // This callback gets no parse result of its own, unlike those of logs and metrics, so the flag
    // is read from the session.
    return CommandActions::OnAnyServer(std::move(command), options, shell, [watch](Session& session) {
        if (!CommonOptions::Read(session.Parse, *watch)) return PlatformHealthView::Draw(session);
        // The view calls this between drawings. It waits 30,000 ms, then throws if the command was
        // interrupted. The callback returns nothing, so the exception is its only way to tell the
        // view to stop; without the check an interruption during the wait would go unreported
        // here.
        return PlatformHealthView::Watch(session, [&session] {
            session.Wait->Delay(kHealthPauseMilliseconds, session.Shell.Stop());
            ThrowIfCancelled(session.Shell.Stop());
        });
    });
}

}  // namespace duvran::cli
