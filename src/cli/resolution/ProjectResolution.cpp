/*
 * Walks up the folders for a project name and, as a separate step, picks one project from sources
 * that were gathered beforehand. NearestProject doesn't feed TryResolve by itself: its result
 * counts only once a caller has put it in the sources. The resource name check sits in the pick,
 * so a name straight from the walk is still unchecked.
 */
#include "cli/resolution/ProjectResolution.h"

#include <filesystem>

#include "cli/base/UserFiles.h"
#include "cli/base/Yaml.h"
#include "cli/context/ConfigFiles.h"
#include "contracts/grammars/DocumentNames.h"
#include "platform/files/Files.h"

namespace duvran::cli {

std::optional<ProjectSources::Nearest> ProjectSources::NearestProject(const std::string& directory) {
    // Normalised as text alone: "/a/b/../c" starts at "/a/c", and a relative "a/b" isn't made
    // absolute, so its walk ends after "a".
    std::filesystem::path folder = std::filesystem::path(directory).lexically_normal();
    while (true) {
        const std::string path = files::JoinPath(folder.string(), kFileName);
        if (files::IsFile(path)) {
            auto root = Yaml::ParseLocal(path, UserFiles::ReadAllText(path));
            if (root && root->IsObject()) {
                const json::Value* metadata = root->AsObject().Find("metadata");
                if (metadata != nullptr) {
                    if (auto name = ConfigFiles::Text(*metadata, "name"))
                        return Nearest{std::move(*name), path};
                }
            }
        }
        std::filesystem::path parent = folder.parent_path();
        // A root is its own parent, so without the second test the loop would never end there.
        if (parent.empty() || parent == folder) return std::nullopt;
        folder = std::move(parent);
    }
}

bool ProjectResolution::TryResolve(const ProjectSources& sources, Sourced& project,
                                   std::optional<CliError>& refusal) {
    if (sources.Flag) {
        project = {*sources.Flag, "--project"};
    } else if (sources.Variable) {
        project = {*sources.Variable, "DUVRAN_PROJECT"};
    } else if (sources.NearestProjectFile) {
        project = {*sources.NearestProjectFile, "from " + sources.NearestProjectFilePath.value_or("")};
    } else if (sources.InContext) {
        project = {*sources.InContext, "context"};
    } else {
        refusal = NoProject();
        return false;
    }
    // Checked after the pick, so a bad --project is refused rather than passed over for
    // DUVRAN_PROJECT. The project is already filled in by then: go by the return value.
    if (!contracts::DocumentNames::IsValid(project.Value)) {
        refusal = CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(project.Value));
        return false;
    }
    return true;
}

CliError ProjectResolution::NoProject() {
    return CliError(
        ExitCodes::kUsage, "No project is set.",
        std::vector<std::string>{"Set one with --project <project> or put metadata.project in the document."},
        std::vector<Fix>{
            {"To set a context's default project, run:", "duvran context set --project <project>"}});
}

}  // namespace duvran::cli
