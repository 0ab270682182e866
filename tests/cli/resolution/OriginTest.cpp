// The origin of a publishing write: the option, DUVRAN_ORIGIN, then the build services' variables.
#include "cli/resolution/Origin.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(Origin, OptionThenVariableThenTheFirstWholeBuildServiceTriple) {
    const console::Variables github{
        {"GITHUB_REPOSITORY", "org/repo"}, {"GITHUB_REF_NAME", "main"}, {"GITHUB_SHA", "abc"}};
    console::Variables halfGithub = github;
    // An empty variable counts as unset and voids the whole GitHub triple, so the result is
    // GitLab's "grp/app@dev#def" and not a text with a hole such as "org/repo@main#".
    halfGithub["GITHUB_SHA"] = "";
    halfGithub.insert(
        {{"CI_PROJECT_PATH", "grp/app"}, {"CI_COMMIT_REF_NAME", "dev"}, {"CI_COMMIT_SHA", "def"}});
    const console::Variables azure{{"BUILD_REPOSITORY_NAME", "app"},
                                   {"BUILD_SOURCEBRANCHNAME", "release"},
                                   {"BUILD_SOURCEVERSION", "123"}};
    console::Variables withOrigin = github;
    withOrigin["DUVRAN_ORIGIN"] = "x@y#z";

    struct Case {
        const char* name;
        const console::Variables* variables;
        std::optional<std::string> option;
        bool noOrigin;
        std::optional<std::string> origin;
    };
    // The cases hold pointers, so each set of variables must be a named object that outlives the
    // loop.
    const console::Variables none;
    // noOrigin beats the option and DUVRAN_ORIGIN alike and leaves no origin. An empty option
    // counts as not given: with the GitHub variables set it still gives "org/repo@main#abc". With
    // no source, the result is nullopt and not an error.
    const Case cases[] = {
        {"GitHub Actions", &github, std::nullopt, false, "org/repo@main#abc"},
        {"one GitHub variable empty: GitLab CI", &halfGithub, std::nullopt, false, "grp/app@dev#def"},
        {"Azure Pipelines", &azure, std::nullopt, false, "app@release#123"},
        {"DUVRAN_ORIGIN first", &withOrigin, std::nullopt, false, "x@y#z"},
        {"--origin first", &withOrigin, "o@r#c", false, "o@r#c"},
        {"an empty --origin", &github, "", false, "org/repo@main#abc"},
        {"--no-origin", &withOrigin, "o@r#c", true, std::nullopt},
        {"nothing", &none, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Origin::Resolve(*c.variables, c.option, c.noOrigin), c.origin);
    }
}

}  // namespace
}  // namespace duvran::cli
