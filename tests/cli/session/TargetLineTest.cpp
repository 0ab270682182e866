// The target line: its parts and their sources, documents naming projects, file references shown
// relative to the working folder.
#include "cli/session/TargetLine.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

const std::string kServer = "https://hub.ex";

// Each part prints its value followed by its source in parentheses, and an empty source drops the
// parentheses: Sourced{"sales", ""} gives just "project sales". The line has its own order,
// whatever the argument order: the integration is the last argument, yet it is printed right after
// the project and before the environment and the user.
TEST(TargetLine, Compose) {
    EXPECT_EQ(TargetLine::Compose(kServer, Sourced{"sales", "--project"},
                                  Sourced{"prod", "from /w/project.yaml"}, std::nullopt, std::nullopt),
              "Target: https://hub.ex, project sales (--project), environment prod (from /w/project.yaml)");
    EXPECT_EQ(
        TargetLine::Compose(kServer, Sourced{"sales", ""}, Sourced{"dev", "context"},
                            Sourced{"ann@ex", "argument"}, Sourced{"orders", ""}),
        "Target: https://hub.ex, project sales, integration orders, environment dev (context), user ann@ex "
        "(argument)");
    EXPECT_EQ(TargetLine::ComposeDefault(kServer, Sourced{"sales", "context"}, std::nullopt),
              "Target: https://hub.ex, project sales (context), default environment (no --env)");
}

TEST(TargetLine, ComposeSet) {
    const Sourced own{"sales", "context"};
    const Sourced environment{"dev", "--env"};
    struct Case {
        const char* name;
        std::vector<std::string> named;
        std::string line;
    };
    // The named projects are reduced to distinct names first. If that leaves nothing but the run's
    // own project, the line keeps that project's source, "context"; otherwise the source becomes
    // "document", or "documents" in the plural form. In the last row sales, billing, sales becomes
    // "sales, billing": the repeat is dropped and the names aren't sorted.
    const Case cases[] = {
        {"none named", {}, "Target: https://hub.ex, project sales (context), environment dev (--env)"},
        {"the run's own twice",
         {"sales", "sales"},
         "Target: https://hub.ex, project sales (context), environment dev (--env)"},
        {"another",
         {"billing"},
         "Target: https://hub.ex, project billing (document), environment dev (--env)"},
        {"two",
         {"sales", "billing", "sales"},
         "Target: https://hub.ex, projects sales, billing (documents), environment dev (--env)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TargetLine::ComposeSet(kServer, own, c.named, environment), c.line);
    }
    // Without a project of the run's own, even a single name counts as coming from a document. The
    // missing environment leaves no trace in the line.
    const std::vector<std::string> one{"sales"};
    EXPECT_EQ(TargetLine::ComposeSet(kServer, std::nullopt, one, std::nullopt),
              "Target: https://hub.ex, project sales (document)");
}

TEST(TargetLine, FileReferencesRelativeToTheWorkingFolder) {
    EXPECT_EQ(TargetLine::Shown("/work",
                                "Target: x, project a (from /work/deploy/project.yaml), environment b "
                                "(from /other/project.yaml)"),
              "Target: x, project a (from deploy/project.yaml), environment b (from /other/project.yaml)");
    // The file lies above the working folder, so its path stays absolute instead of turning into a
    // "../" form.
    EXPECT_EQ(TargetLine::Shown("/work/sub", "Target: x, project a (from /work/project.yaml)"),
              "Target: x, project a (from /work/project.yaml)");
    EXPECT_EQ(TargetLine::Shown("/work", "Target: x, project a (--project)"),
              "Target: x, project a (--project)");
    // An empty working folder leaves the path as it is, a path that is already relative passes
    // through, and an absent one stays absent.
    EXPECT_EQ(TargetLine::Relative("", std::optional<std::string>("/work/a")), "/work/a");
    EXPECT_EQ(TargetLine::Relative("/work", std::optional<std::string>("a/b")), "a/b");
    EXPECT_EQ(TargetLine::Relative("/work", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace duvran::cli
