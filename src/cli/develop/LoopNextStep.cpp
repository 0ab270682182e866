// The hint after an apply: the deploy commands that would run the versions it built, when the
// environment runs none of them yet. Nothing here writes or fails the apply.
#include <unordered_set>

#include "cli/base/Shell.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/documents/GeneratedDocuments.h"
#include "cli/documents/LocalPaths.h"
#include "cli/output/ShellWords.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/grammars/SemVer.h"
#include "contracts/specs/DeploymentSpec.h"

namespace duvran::cli {
namespace {

// Works out which deploy commands to suggest after an apply. NotRunning collects the versions that
// the rows say were built, reads what each of their projects runs in the environment, and keeps
// those that Runs doesn't find there. The rest depends on the environment's rule for "latest".
// Unless that is known to be allowed, there is one command for each version; otherwise there is a
// single command, built from the paths the user typed when these cover exactly the missing
// integrations, and from names when they don't.
struct Built {
    std::string Project;
    std::string Name;
    std::string Version;
    friend bool operator==(const Built&, const Built&) = default;
};

// Keeps the order in which items first came, so the printed commands follow the order of the
// apply's rows. Each call searches the whole list, which suits the short lists here.
template <class T>
void AddOnce(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// Names and typed paths come from the user and the hub: quoted, so that the line pastes as shown.
std::string Joined(const std::vector<std::string>& words) {
    return ShellWords::Line(std::span<const std::string>(words));
}

}  // namespace

// Returns nothing when there is no hint to give: no row built a version, or each version built is
// already running.
std::optional<std::vector<std::string>> LoopVerbs::NotRunning(const TreeOptions& options, Session& session,
                                                              const cmdline::ParseResult& parse,
                                                              const PublishRequest& request,
                                                              std::span<const contracts::ApplyResult> rows,
                                                              std::string_view environment) {
    std::vector<Built> built;
    std::vector<std::string> projects;
    for (const contracts::ApplyResult& row : rows) {
        if (!Rows::BuiltAVersion(row)) continue;
        built.push_back(
            {row.project.value_or(request.Project), row.name.value_or(""), row.version.value_or("")});
        // Each project is kept once, so its deployments are read once however many of its
        // integrations were built.
        AddOnce(projects, built.back().Project);
    }
    if (built.empty()) return std::nullopt;

    std::map<std::string, RunningMap, std::less<>> running;
    for (const std::string& project : projects)
        running.emplace(project, Running(session, environment, project));
    std::vector<Built> notRunning;
    for (Built& item : built) {
        // The lookup with at relies on the map holding an entry for the project of each built
        // item, which the loop above gives it, even where the read failed and the entry is empty.
        if (!Runs(running.at(item.Project), item.Name, item.Version)) AddOnce(notRunning, std::move(item));
    }
    if (notRunning.empty()) return std::nullopt;

    const std::string env = ShellWords::Word(environment);
    // Where "latest" isn't known to be allowed, the lines name the versions built.
    if (ProductionRule::LatestRule(session.EnvironmentRead(environment)) != ProductionRule::Latest::Allowed) {
        // One command can name only one version, so the integrations are grouped by it. With a/x
        // and a/y at 1.2.0 and b/z at 2.0.0 there are two lines: the first names a/x and a/y, the
        // second b/z.
        std::vector<std::string> versions;
        for (const Built& item : notRunning) AddOnce(versions, item.Version);
        std::vector<std::string> lines;
        for (const std::string& version : versions) {
            std::vector<std::string> names;
            for (const Built& item : notRunning) {
                if (item.Version == version) AddOnce(names, item.Project + "/" + item.Name);
            }
            lines.push_back("duvran deploy " + Joined(names) + " --env " + env + " --version " +
                            ShellWords::Word(version));
        }
        return lines;
    }

    // The version is dropped here, since the single command names none. Two versions built of one
    // integration become one target.
    std::vector<Pair> targets;
    for (const Built& item : notRunning) AddOnce(targets, Pair{item.Project, item.Name});
    const PathsRun paths = WhatThePathsRun(options, session.Shell, parse, request);
    const std::optional<std::string>& typedProject = session.Invocation.ProjectOption;
    std::string projectPart;
    // The project option is repeated only when each target lies in that project. It goes with the
    // paths alone; the form with names spells out the project in each name.
    if (typedProject && !typedProject->empty() &&
        std::all_of(targets.begin(), targets.end(),
                    [&](const Pair& t) { return t.first == *typedProject; })) {
        projectPart = " --project " + ShellWords::Word(*typedProject);
    }
    std::vector<std::string> arguments;
    // The paths are used only if they stand for exactly the missing integrations. If a typed
    // folder holds a and b and only b isn't running, the folder would deploy a as well, so b is
    // named instead. Comparing sets leaves order and repeats out of it.
    if (!paths.Typed.empty() && paths.Applied == std::set<Pair>(targets.begin(), targets.end())) {
        for (const std::string& path : paths.Typed) {
            arguments.emplace_back("-f");
            arguments.push_back(path);
        }
        return std::vector<std::string>{"duvran deploy " + Joined(arguments) + projectPart + " --env " + env};
    }
    for (const Pair& target : targets) arguments.push_back(target.first + "/" + target.second);
    return std::vector<std::string>{"duvran deploy " + Joined(arguments) + " --env " + env};
}

// Maps each deployment's name to the version it asks for. A failed read gives an empty map and no
// error, so each version built in that project counts as not running and the hint is still shown.
LoopVerbs::RunningMap LoopVerbs::Running(Session& session, std::string_view environment,
                                         std::string_view project) {
    bool failed = false;
    auto rows = Pages::ReadAll<contracts::Document<contracts::DeploymentSpec>>(
        session.HubClient, Routes::InEnvironment(environment, project, "deployments"),
        [&failed](const ApiResponse&) { failed = true; }, *session.Wait, session.Shell.Stop());
    // Each row is named as identity names it: its name, else its integration, else its own name inside
    // its id. One without a name runs nothing the hint could name.
    const RecordShape shape = RecordShape::Of(
        "deployment", {.project = std::string(project), .environment = std::string(environment)});
    RunningMap running;
    while (auto row = rows.Next()) {
        std::string name = shape.NameOf(*row);
        if (name.empty()) continue;
        // A deployment without a version is kept with an empty one, and a name that comes twice
        // keeps its last row.
        running.insert_or_assign(std::move(name), row->spec ? row->spec->version.value_or("") : "");
    }
    // Checked only after the loop, as a later page can fail too. Rows already read are then thrown
    // away, because a partial list would decide for some integrations and not for others.
    if (failed) return {};
    return running;
}

// An exact match counts as running. A deployment at "latest" counts too, but only for a release:
// it covers 1.4.0 but not 1.4.0-beta.1, nor a version that doesn't parse.
bool LoopVerbs::Runs(const RunningMap& running, std::string_view name, std::string_view version) {
    const auto found = running.find(name);
    if (found == running.end()) return false;
    if (found->second == version) return true;
    if (found->second != "latest") return false;
    const std::optional<contracts::SemVer> parsed = contracts::SemVer::TryParse(version);
    return parsed && parsed->PreRelease().empty();
}

// Gathers the integrations that the applied set runs and the typed paths that hold at least one of
// them. A path that holds none is left out, so the suggested command doesn't repeat it.
LoopVerbs::PathsRun LoopVerbs::WhatThePathsRun(const TreeOptions& options, const Shell& shell,
                                               const cmdline::ParseResult& parse,
                                               const PublishRequest& request) {
    PathsRun run;
    // These are views of paths owned by the request's set, so they must not outlive it.
    std::vector<std::string_view> locations;
    if (request.Set != nullptr) {
        for (const auto& directory : request.Set->Integrations) {
            run.Applied.insert({Publish::ProjectOf(directory->Project(), request.Project), directory->Name});
            locations.push_back(directory->Path);
        }
        for (const YamlDocument& document : request.Set->Documents) {
            if (!GeneratedDocuments::Runs(document)) continue;
            run.Applied.insert(
                {Publish::ProjectOf(document.Project(), request.Project), document.Name().value_or("")});
            locations.push_back(document.File);
        }
    }
    for (const std::string& given : Paths(options, parse)) {
        const std::string path = LocalPaths::Full(shell.CurrentDirectory, given);
        const bool counts = std::any_of(locations.begin(), locations.end(), [&path](std::string_view at) {
            return LocalPaths::Within(path, at);
        });
        // Typed paths that resolve to the same full path are listed once.
        if (counts) AddOnce(run.Typed, AsTyped(shell, path));
    }
    return run;
}

// Writes a full path relative to the current directory where it lies inside it. From /work, /work
// itself gives "./.", /work/a gives "./a", and /other/b stays as it is.
std::string LoopVerbs::AsTyped(const Shell& shell, std::string_view fullPath) {
    const std::string_view current = shell.CurrentDirectory;
    if (fullPath == current) return "./.";
    if (!LocalPaths::Within(current, fullPath)) return std::string(fullPath);
    // Skips the directory and the slash after it: for /work that is 5 + 1 = 6 characters. The root
    // already ends in its slash, so nothing is added there.
    const std::size_t skip = current.ends_with('/') ? current.size() : current.size() + 1;
    return "./" + std::string(fullPath.substr(skip));
}

}  // namespace duvran::cli
