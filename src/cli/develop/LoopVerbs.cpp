/*
 * Builds one publish request from the command line and, for an apply, confirms and sends it.
 * Request gathers the paths, reads them into a set, checks option combinations, resolves project
 * and environment through the session, and prints the target line once nothing can refuse any
 * more. Apply then asks about deletions and erasures, so that a stopped question ends the command
 * before the pipeline is called. Refusals travel back as values through an out parameter, and
 * Apply turns them into an exit code.
 */
#include "cli/develop/LoopVerbs.h"

#include <algorithm>

#include "cli/base/Shell.h"
#include "cli/documents/LocalPaths.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"

namespace duvran::cli {

namespace {

// Empties the list after printing, so a second call with the same list prints nothing.
void PrintNotes(Shell& shell, std::vector<std::string>& notes) {
    for (const std::string& note : notes) shell.Note(note);
    notes.clear();
}

// The folder above a path as given: empty for "-" or a bare name.
std::string FolderAbove(std::string_view path) {
    if (path == "-") return {};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // "conf/a.yaml" gives "conf". For "/a.yaml" the slash itself is kept, since an empty result
    // would read as a bare name.
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

std::vector<std::string> LoopVerbs::Paths(const TreeOptions& options, const cmdline::ParseResult& parse) {
    std::vector<std::string> paths = CommonOptions::Read(parse, *options.Common.File);
    if (auto directory = CommonOptions::Read(parse, *options.RunArguments.Directory)) {
        paths.push_back(std::move(*directory));
    }
    return paths;
}

// Returns nothing exactly when it has set a refusal, which is why the caller may read the refusal
// without a check. The refusal should come in empty, as it is tested right after the paths are
// read. Checks that need only the command line come before those that need the files, and those
// before the session lookups.
std::optional<PublishRequest> LoopVerbs::Request(const TreeOptions& options, Session& session,
                                                 const cmdline::ParseResult& parse, std::string_view typed,
                                                 bool dryRun, std::optional<CliError>& refusal) {
    Shell& shell = session.Shell;
    const std::vector<std::string> paths = Paths(options, parse);
    if (paths.empty()) {
        refusal = CliError(ExitCodes::kUsage, "Nothing to publish: add -f <path>, such as " +
                                                  std::string(typed) + " -f ./my-integration.");
        return std::nullopt;
    }
    // The name can come from either of two options; the second is read only when the first gave
    // nothing.
    std::optional<std::string> prune = CommonOptions::Read(parse, *options.DeliveryFlags.Prune);
    if (!prune) prune = CommonOptions::Read(parse, *options.DeliveryFlags.DiffPrune);
    // A prune works path by path on request.Paths, and "-" is left out of that list below, so
    // standard input would have no path to be compared under.
    if (prune && std::find(paths.begin(), paths.end(), "-") != paths.end()) {
        refusal =
            CliError(ExitCodes::kUsage,
                     "--prune can't be used with standard input. Apply files or directories, or leave out "
                     "--prune.");
        return std::nullopt;
    }

    // Notes are held back until the outcome is known: they come out before a refusal, or after the
    // target line when the request stands.
    std::vector<std::string> notes;
    auto set = std::make_shared<ApplySet>(ApplySet::Read(shell, paths, refusal, &notes));
    if (refusal) {
        PrintNotes(shell, notes);
        return std::nullopt;
    }
    // From here on refusals go through this helper, so the held notes are printed first. Its
    // std::nullopt converts to the empty request that is returned.
    auto refuse = [&](CliError error) {
        PrintNotes(shell, notes);
        refusal = std::move(error);
        return std::nullopt;
    };
    if (set->IsEmpty()) {
        return refuse(
            CliError(ExitCodes::kUsage, "No documents or integration directories found in the given paths."));
    }
    std::optional<std::string> version = CommonOptions::Read(parse, *options.DeliveryFlags.PublishVersion);
    // An empty value counts as not given, so the checks below and the request see no version at
    // all.
    if (version && version->empty()) version.reset();
    if (version && set->Integrations.size() > 1) {
        return refuse(
            CliError(ExitCodes::kUsage, "--version can't be used when the paths have several integrations.",
                     std::vector<std::string>{
                         "Set the version in each integration.yaml, or apply each directory separately."}));
    }
    std::optional<std::string> bump = CommonOptions::Read(parse, *options.DeliveryFlags.Bump);
    if (bump && bump->empty()) bump.reset();
    // A bump starts from the version each directory declares, so one directory without it refuses
    // the whole set. An explicit version skips this check, but both values still go into the
    // request.
    if (bump && !version) {
        for (const auto& directory : set->Integrations) {
            if (!directory->DeclaredVersion()) {
                return refuse(CliError(ExitCodes::kUsage,
                                       "--bump requires a version in integration.yaml. Add version: <latest "
                                       "version> to it."));
            }
        }
    }

    // With no integration directory in the set, "-f conf/a.yaml -f other/b.yaml" looks for the
    // project near "conf", because only the first path counts.
    const std::string near =
        !set->Integrations.empty() ? set->Integrations.front()->Directory : FolderAbove(paths.front());
    std::optional<Sourced> project;
    if (auto refused = ProjectOf(session, *set, near, project)) return refuse(std::move(*refused));

    // An empty choice is not an error: the request then carries no environment, and the target
    // line is composed without one.
    EnvironmentChoice choice = Environment(session);
    if (choice.Refusal) return refuse(std::move(*choice.Refusal));

    const std::optional<Sourced> shownEnvironment =
        choice.Environment ? std::optional<Sourced>(choice.Environment->Value) : std::nullopt;
    // Has to run before the set is moved into the request, since it reads the projects from it.
    TargetLine::Print(session, TargetOf(session, *set, project, shownEnvironment));
    PrintNotes(shell, notes);

    PublishRequest request;
    request.Set = std::move(set);
    // An empty string stands for no project; the pipeline turns it back into an absent one.
    request.Project = project ? project->Value : std::string();
    if (choice.Environment) {
        request.Environment = choice.Environment->Value.Value;
        // Set only when the environment was named outright. Publish::Requests then sends the
        // documents as one group, and Publish::Reworded can tell the user which setting to change.
        if (choice.Environment->WasNamed) request.EnvironmentNamedBy = choice.Environment->Value.Source;
    }
    request.Prune = std::move(prune);
    request.DryRun = dryRun;
    request.Bump = std::move(bump);
    request.Version = std::move(version);
    // Full paths are stored because the prune finds the owner of a document by comparing path text
    // folder by folder.
    for (const std::string& path : paths) {
        if (path != "-") request.Paths.push_back(LocalPaths::Full(shell.CurrentDirectory, path));
    }
    return request;
}

std::optional<CliError> LoopVerbs::ProjectOf(Session& session, const ApplySet& set, std::string_view near,
                                             std::optional<Sourced>& project) {
    project.reset();
    Sourced resolved;
    std::optional<CliError> refusal;
    // An empty folder is passed as absent, so the lookup isn't given an empty path to start from.
    if (session.TryProjectNear(near.empty() ? std::nullopt : std::optional<std::string_view>(near), resolved,
                               refusal)) {
        project = std::move(resolved);
        return std::nullopt;
    }
    // A directory that names its project needs none from elsewhere.
    for (const auto& directory : set.Integrations) {
        const auto own = directory->Project();
        if (!own || own->empty()) return refusal;
    }
    return std::nullopt;
}

std::string LoopVerbs::TargetOf(const Session& session, const ApplySet& set,
                                const std::optional<Sourced>& project,
                                const std::optional<Sourced>& environment) {
    const std::vector<std::string> named =
        set.Projects(project ? std::optional<std::string_view>(project->Value) : std::nullopt);
    return TargetLine::ComposeSet(session.Server(), project, named, environment);
}

LoopVerbs::EnvironmentChoice LoopVerbs::Environment(Session& session) {
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    // The reason for a failed lookup is dropped and an empty choice returned; the only refusal
    // that leaves this method is the production rule's.
    if (!session.TryEnvironment(environment, refusal)) return {};
    if (auto refused = ProductionRule::Check(session.HubClient, session.Parse, environment, "--env",
                                             session.Shell.Stop())) {
        return {std::move(refused), std::nullopt};
    }
    return {std::nullopt, std::move(environment)};
}

Confirmation::Stop LoopVerbs::AskPrune(const TreeOptions& options, Session& session,
                                       const cmdline::ParseResult& parse, const PublishRequest& request) {
    // The question says whether an environment is touched. An empty environment name is treated
    // like none, so the text never shows empty quotes.
    const std::string consequence =
        request.Environment && !request.Environment->empty()
            ? "This deletes what these paths no longer contain from the project and from environment '" +
                  *request.Environment + "'."
            : std::string(
                  "This deletes what these paths no longer contain from the project, but nothing from any "
                  "environment.");
    const bool yes = CommonOptions::Read(parse, *options.Common.Yes);
    return Confirmation::Stopped(session.Shell,
                                 Confirmation::Ask(session.Shell, consequence, "Continue?", yes));
}

int LoopVerbs::Apply(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse) {
    Shell& shell = session.Shell;
    const bool dryRun = CommonOptions::Read(parse, *options.Common.DryRun);
    std::optional<CliError> refusal;
    std::optional<PublishRequest> request = Request(options, session, parse, "duvran apply", dryRun, refusal);
    if (!request) return shell.Fail(*refusal);
    // A dry run asks nothing, here or below, because it only plans.
    if (request->Prune && !dryRun) {
        const Confirmation::Stop stop = AskPrune(options, session, parse, *request);
        if (stop.Stopped) return stop.ExitCode;
    }
    // No lines means there is nothing to erase and so nothing to ask.
    std::vector<std::string> lines =
        dryRun ? std::vector<std::string>{} : SettingsErasure::Lines(session, *request->Set);
    if (!lines.empty()) {
        lines.emplace_back("You can't undo this.");
        const Confirmation::Stop stop =
            Confirmation::Unless(shell, lines, "Continue?", CommonOptions::Read(parse, *options.Common.Yes));
        if (stop.Stopped) return stop.ExitCode;
        // Set only after the question has been passed; Publish::Configure adds its eraseOlder
        // parameter on the strength of this flag.
        request->EraseOlder = true;
    }
    const Publish::Result result = Publish::Apply(session, *request);
    // The hint about what to run next appears only after a successful real apply in table format
    // with a known environment, so other formats get no extra text.
    if (result.ExitCode == ExitCodes::kSuccess && !dryRun &&
        session.Invocation.Format == OutputFormat::Table && request->Environment &&
        !request->Environment->empty()) {
        if (auto commands =
                NotRunning(options, session, parse, *request, result.Rows, *request->Environment)) {
            Rows::WriteNextStep(shell, *commands);
        }
    }
    return result.ExitCode;
}

}  // namespace duvran::cli
