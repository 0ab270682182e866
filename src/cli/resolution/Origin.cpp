/*
 * Returns the first origin it finds, going from the option to DUVRAN_ORIGIN and then through a
 * table of build services, whose variables are joined into one text.
 */
#include "cli/resolution/Origin.h"

#include <array>
#include <string_view>

#include "cli/base/Shell.h"

namespace duvran::cli {

namespace {

// Holds the names of variables, not their values.
struct Triple {
    std::string_view repository;
    std::string_view ref;
    std::string_view commit;
};

// GitHub Actions, GitLab CI and Azure Pipelines, in this order.
constexpr std::array<Triple, 3> kBuildServices{{
    {"GITHUB_REPOSITORY", "GITHUB_REF_NAME", "GITHUB_SHA"},
    {"CI_PROJECT_PATH", "CI_COMMIT_REF_NAME", "CI_COMMIT_SHA"},
    {"BUILD_REPOSITORY_NAME", "BUILD_SOURCEBRANCHNAME", "BUILD_SOURCEVERSION"},
}};

}  // namespace

std::optional<std::string> Origin::Resolve(const console::Variables& variables,
                                           const std::optional<std::string>& origin, bool noOrigin) {
    if (noOrigin) return std::nullopt;
    // An empty option counts as not given and falls through to the variables.
    if (origin && !origin->empty()) return origin;
    if (auto given = Shell::Variable(variables, "DUVRAN_ORIGIN")) return given;
    for (const Triple& service : kBuildServices) {
        auto repository = Shell::Variable(variables, service.repository);
        auto ref = Shell::Variable(variables, service.ref);
        auto commit = Shell::Variable(variables, service.commit);
        // A service counts only with all three values, so no partial origin is made: "team/shop",
        // "main" and "4f2a" give "team/shop@main#4f2a".
        if (repository && ref && commit) return *repository + "@" + *ref + "#" + *commit;
    }
    return std::nullopt;
}

}  // namespace duvran::cli
