// Which project a command works in and where that came from: --project, then DUVRAN_PROJECT, then
// the nearest "project.yaml" above the working folder (for commands that work in one), then the
// stored context; refused when none is set or the name isn't a resource name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/resolution/Sourced.h"

namespace duvran::cli {

struct ProjectSources {
    std::optional<std::string> Flag;
    std::optional<std::string> Variable;
    std::optional<std::string> NearestProjectFile;
    std::optional<std::string> NearestProjectFilePath;
    std::optional<std::string> InContext;

    friend bool operator==(const ProjectSources&, const ProjectSources&) = default;

    static constexpr std::string_view kFileName = "project.yaml";

    struct Nearest {
        std::string Project;
        std::string Path;
    };
    // The first "project.yaml" from the folder up to the root whose metadata.name is a non-empty
    // text; files that don't name a project are passed over. An unreadable file throws its refusal
    // (CliException, exit 8), malformed YAML a YamlError.
    static std::optional<Nearest> NearestProject(const std::string& directory);
};

struct ProjectResolution {
    static bool TryResolve(const ProjectSources& sources, Sourced& project, std::optional<CliError>& refusal);
    // "No project is set." with how to set one (exit 2).
    static CliError NoProject();
};

}  // namespace duvran::cli
