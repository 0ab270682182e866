// project purge: starts or joins the erasing of a deleted project's telemetry and follows it.
#include <algorithm>
#include <limits>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/configuration/ProjectCommands.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DuvranJson;
using contracts::ProjectTelemetryPurge;
using contracts::ProjectTelemetryPurged;
using contracts::TelemetryPurgeState;
using contracts::TelemetryPurgeStoreState;

constexpr std::int64_t kPause = 1'000;
constexpr std::int64_t kReportEvery = 30'000;
constexpr std::string_view kPurgeKind = "telemetry-purge";

// Whether the object says the member, in any spelling, as something other than null.
bool Says(const json::Value& document, std::string_view member) {
    return std::ranges::any_of(document.AsObject(), [member](const auto& each) {
        return text::EqualsIgnoreCase(each.first, member) && !each.second.IsNull();
    });
}

// The purge record of a reply: the purge of the project named, of no other project or kind, and
// what was erased of that project alone. Its state decides what the purge is, so a reply that
// doesn't say one is no purge (it would read as one running since ever, and pass the question);
// every other member may be left out. None when the body is no such purge.
std::optional<ProjectTelemetryPurge> ReadPurge(std::string_view name, std::string_view body) {
    const std::string project(name);
    const std::optional<json::Value> document =
        RecordShape::Flat<ProjectTelemetryPurge>(kPurgeKind, {.project = project}).Read(body);
    if (!document || !Says(*document, "state")) return std::nullopt;
    for (const auto& [member, value] : document->AsObject()) {
        if (text::EqualsIgnoreCase(member, "erased") && value.IsObject() &&
            !RecordShape::Flat<ProjectTelemetryPurged>(kPurgeKind, {.project = project}).Holds(value))
            return std::nullopt;
    }
    try {
        return DuvranJson::Read<ProjectTelemetryPurge>(json::Value(*document), DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// Whether an answer to the start that isn't this project's purge is about another record: an
// object of another project or kind, or one that says a state and still doesn't read. A bare answer
// (nothing, a text, an object that says no state) is followed as any start.
bool Foreign(std::string_view name, std::string_view body) {
    json::Value document;
    try {
        document = json::Parse(body);
    } catch (const json::JsonError&) {
        return false;
    }
    if (!document.IsObject()) return false;
    return !RecordShape::Flat<ProjectTelemetryPurge>(kPurgeKind, {.project = std::string(name)}).Holds(document) ||
           Says(document, "state");
}

std::string Again(std::string_view name) {
    return "  " + ShellWords::Line({"duvran", "project", "purge", name});
}

// The way on from a read of the purge that failed: the purge was started, and goes on.
Fix SeeItFinish(std::string_view name) {
    return Fix{"To see it finish, run:", ShellWords::Line({"duvran", "project", "purge", name})};
}

// The store being erased now, as the purge lists it; none when it lists no such store.
const contracts::ProjectTelemetryPurgeStore* Current(const ProjectTelemetryPurge& purge) {
    if (!purge.store || !purge.stores) return nullptr;
    for (const auto& store : *purge.stores) {
        if (store && store->store == purge.store) return &*store;
    }
    return nullptr;
}

// Where a wait stands in telling its progress.
struct Progress {
    std::optional<std::string> Store;
    std::int64_t Mark = 0;
    std::int64_t Reported = 0;
};

void Tell(Session& call, const ProjectTelemetryPurge& purge, Progress& progress) {
    const contracts::ProjectTelemetryPurgeStore* store = Current(purge);
    if (store == nullptr) return;
    const std::string name = store->store.value_or("");
    const std::int64_t now = call.Wait->Milliseconds();
    if (progress.Store != name) {
        progress = {name, now, 0};
        if (store->rows) {
            call.Shell.Note(TerminalText::Visible("Erasing " + ProjectCommands::Taken(store->rows, name) +
                                                  " from the " + ProjectCommands::StoreOf(name) + "."));
        }
        return;
    }
    if (store->state != TelemetryPurgeStoreState::erasing) return;
    if (now - progress.Mark - progress.Reported < kReportEvery) return;
    progress.Reported += kReportEvery;
    call.Shell.Note("The " + ProjectCommands::StoreOf(name) + " is still erasing after " +
                    ProjectCommands::Lasted(progress.Reported) + ".");
}

int Finished(Session& call, std::string_view name, const ProjectTelemetryPurge& purge) {
    ProjectTelemetryPurged erased = purge.erased.value_or(ProjectTelemetryPurged{});
    if (!purge.erased) erased.project = std::string(name);
    return call.Print(
        DuvranJson::Write(erased, DuvranJson::Strict),
        [&](std::string_view) {
            const std::vector<std::string> phrases = ProjectCommands::Taken(erased);
            // Without a count the installation keeps none of the stores; the line after says so.
            const std::string counts =
                phrases.empty() ? "nothing to erase" : ProjectCommands::Joined(phrases);
            call.Shell.Out.WriteLine(TerminalText::Visible("Purged the telemetry of project '" +
                                                           std::string(name) + "': " + counts + "."));
            if (const std::string kept = ProjectCommands::KeptByNoStore(erased); !kept.empty()) {
                call.Shell.Out.WriteLine(kept);
            }
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<ProjectTelemetryPurged>);
}

// The purge runs on without this command: the reply's record with json or yaml (none when the hub
// sent none), else how to see it finish.
int RunsOn(Session& call, std::string_view name, std::string_view record) {
    return call.Print(
        record,
        [&](std::string_view) {
            call.Shell.Out.WriteLine(TerminalText::Visible("The purge of project '" + std::string(name) +
                                                           "' runs on the platform. To see it finish, run:"));
            call.Shell.Out.WriteLine(Again(name));
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<ProjectTelemetryPurge>);
}

int Stopped(Session& call, std::string_view name) {
    // These words are how the stop left the purge: the run's own words of a stop would repeat them.
    call.Shell.StopTold = true;
    call.Shell.Note(TerminalText::Visible("The platform goes on with the purge of project '" +
                                          std::string(name) + "'. To see it finish, run:"));
    call.Shell.Note(Again(name));
    return ExitCodes::kCancelled;
}

}  // namespace

std::shared_ptr<cmdline::Command> ProjectCommands::Purge(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("purge", "Purge a deleted project's log lines, metrics and traces.");
    auto name = Verb::Required("name", "Project name.", Verb::Place::Name);
    command->Add(name);
    command->Add(options.Common.Yes);
    auto noWait =
        Verb::Flag("--no-wait", "Return once the purge is started, without waiting for it to finish.");
    command->Add(noWait);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [name, noWait](Session& call, const cmdline::ParseResult& parse) {
            return Purge(call, parse.GetValue(*name), CommonOptions::Read(parse, *call.Options.Common.Yes),
                         CommonOptions::Read(parse, *noWait));
        });
}

int ProjectCommands::Purge(Session& session, std::string_view name, bool yes, bool noWait) {
    Shell& shell = session.Shell;
    if (!contracts::DocumentNames::IsValid(name)) {
        return shell.Fail(CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(name)));
    }
    TargetLine::PrintServer(session);
    const std::string route = Routes::ProjectTelemetryPurge(name);
    const ApiResponse known = session.HubClient.Get(route, shell.Stop());
    if (!known.Ok() && known.Status != 404) return session.Fail(known);
    std::optional<ProjectTelemetryPurge> before;
    if (known.Ok()) {
        // What the question is skipped for, or asked over, is this project's purge alone.
        before = ReadPurge(name, known.Body);
        if (!before) return shell.Fail(ApiFailure::UnreadableReply());
    }

    if (before &&
        (before->state == TelemetryPurgeState::running || before->state == TelemetryPurgeState::waiting)) {
        // A purge that doesn't say when it started is still the one under way.
        const std::string age = Cells::Ago(before->startedAt, shell.Clock.Now());
        shell.Note(TerminalText::Visible("A purge of project '" + std::string(name) + "' " +
                                         (age.empty() ? std::string() : "started " + age + " and ") +
                                         "is still running, so this command waits for it."));
    } else {
        const auto answer =
            Confirmation::Ask(shell,
                              "The log lines, metrics and traces of project '" + std::string(name) +
                                  "' will be purged. You can't undo this.",
                              "Purge them?", yes);
        if (const auto stop = Confirmation::Stopped(shell, answer); stop.Stopped) return stop.ExitCode;
    }

    RequestHeaders headers = session.Headers();
    headers.PreferAsync = true;
    const ApiResponse started = session.HubClient.Send("POST", route, std::nullopt, headers, shell.Stop());
    if (!started.Ok()) return session.Fail(started);
    // The hub took the purge; a reply without the purge record (a bare 202, or one that says no
    // state) is followed like any other, from the record itself. One about another purge says
    // nothing of this one: the change was applied, and how to see it finish.
    std::optional<ProjectTelemetryPurge> purge = ReadPurge(name, started.Body);
    if (!purge && Foreign(name, started.Body))
        return shell.Fail(ApiFailure::UnreadableAfterWrite(shell.Writes, SeeItFinish(name)));
    // A purge that is held up or over is told as it stands, waited for or not.
    if (noWait && (!purge || purge->state == TelemetryPurgeState::running)) {
        return RunsOn(session, name, purge ? std::string_view(started.Body) : std::string_view());
    }
    return Wait(session, name, std::move(purge));
}

int ProjectCommands::Wait(Session& session, std::string_view name,
                          std::optional<ProjectTelemetryPurge> purge) {
    Progress progress;
    const bool interactive = session.Shell.Interactive;
    const std::string route = Routes::ProjectTelemetryPurge(name);
    while (true) {
        if (purge) {
            switch (purge->state) {
                case TelemetryPurgeState::waiting:
                case TelemetryPurgeState::refused:
                    return session.Shell.Fail(
                        CliError(purge->state == TelemetryPurgeState::waiting ? ExitCodes::kUnavailable
                                                                              : ExitCodes::kRefused,
                                 purge->detail.value_or(""), std::nullopt, std::nullopt,
                                 purge->commands ? std::optional(contracts::TextsOf(purge->commands))
                                                 : std::nullopt));
                case TelemetryPurgeState::finished:
                    return Finished(session, name, *purge);
                default:
                    break;
            }
            if (interactive) Tell(session, *purge, progress);
        }
        ApiResponse reply;
        try {
            session.Wait->Delay(kPause, session.Shell.Stop());
            reply = session.HubClient.Get(route, session.Shell.Stop());
        } catch (const OperationCancelled&) {
            return Stopped(session, name);
        }
        // The purge was started: a read of it that fails, or a record that does not read, says so
        // with its failure, and how to see the purge finish.
        if (!reply.Ok()) {
            CliError failure = ApiFailure::Applied(session.Failure(reply));
            if (!failure.Fixes) failure.Fixes.emplace();
            failure.Fixes->push_back(SeeItFinish(name));
            return session.Shell.Fail(failure);
        }
        purge = ReadPurge(name, reply.Body);
        if (!purge)
            return session.Shell.Fail(ApiFailure::UnreadableAfterWrite(session.Shell.Writes, SeeItFinish(name)));
    }
}

std::string ProjectCommands::StoreOf(std::string_view store) {
    if (store == "logs") return "log store";
    if (store == "metrics") return "metric store";
    return "trace store";
}

std::string ProjectCommands::Taken(std::optional<std::int64_t> rows, std::string_view store) {
    if (store == "logs") return Taken(rows, "log line", "log lines");
    if (store == "metrics") return Taken(rows, "metric", "metrics");
    return Taken(rows, "trace", "traces");
}

std::vector<std::string> ProjectCommands::Taken(const ProjectTelemetryPurged& erased) {
    std::vector<std::string> phrases;
    for (std::string phrase :
         {Taken(erased.logLines, "log line", "log lines"), Taken(erased.metrics, "metric", "metrics"),
          Taken(erased.traces, "trace", "traces")}) {
        if (!phrase.empty()) phrases.push_back(std::move(phrase));
    }
    return phrases;
}

std::string ProjectCommands::Taken(std::optional<std::int64_t> count, std::string_view singular,
                                   std::string_view plural) {
    if (!count) return "";
    if (*count == 1) return "1 " + std::string(singular);
    return text::FormatGrouped(*count) + " " + std::string(plural);
}

std::string ProjectCommands::KeptByNoStore(const ProjectTelemetryPurged& erased) {
    std::vector<std::string> missing;
    if (!erased.logLines) missing.emplace_back("no log store");
    if (!erased.metrics) missing.emplace_back("no metric store");
    if (!erased.traces) missing.emplace_back("no trace store");
    if (missing.empty()) return "";
    return "This installation has " + Joined(missing) + ".";
}

std::string ProjectCommands::Lasted(std::int64_t milliseconds) {
    const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / 1'000;
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3'600) return std::to_string(seconds / 60) + " min";
    return std::to_string(seconds / 3'600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

}  // namespace duvran::cli
