// The nearest "project.yaml" and the order of the project's sources.
#include "cli/resolution/ProjectResolution.h"

#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::TempDir;

// The search climbs from a/b/c: that folder has no project.yaml, the one in a/b has no metadata,
// and the one in a has an empty name, so the top file wins. A file that names no project is passed
// over and doesn't end the search.
TEST(ProjectResolution, TheNearestFileThatNamesAProject) {
    TempDir dir;
    dir.Write("project.yaml", "metadata:\n  name: top\n");
    dir.Write("a/project.yaml", "metadata:\n  name: \"\"\n");
    dir.Write("a/b/project.yaml", "kind: project\n");
    dir.Write("a/b/c/readme", "");
    dir.Write("x/project.yaml", "metadata:\n  name: near\n");

    auto found = ProjectSources::NearestProject(dir / "a/b/c");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Project, "top");
    EXPECT_EQ(found->Path, dir / "project.yaml");
    found = ProjectSources::NearestProject(dir / "x/");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Path, dir / "x/project.yaml");

    dir.Write("bad/project.yaml", "kind: project\nmetadata: [\n");
    try {
        ProjectSources::NearestProject(dir / "bad");
        ADD_FAILURE() << "read";
    } catch (const YamlError& failure) {
        // Asserted, since the next lines dereference it.
        ASSERT_TRUE(failure.Where());
        EXPECT_EQ(failure.Where()->File, dir / "bad/project.yaml");
        EXPECT_EQ(failure.Where()->Line, 2);
    }
}

// The sources are given as option, variable, the file's project, the file's path and the context,
// and the first one set wins. A bad name in the winning source is refused with exit code 2:
// "Sales" from the option does not fall through to the valid "c" of the context.
TEST(ProjectResolution, SourcesInRisingOrderAndTheNameRule) {
    struct Case {
        const char* name;
        ProjectSources sources;
        std::optional<Sourced> project;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"all", {"o", "v", "f", "/p/project.yaml", "c"}, Sourced{"o", "--project"}, std::nullopt},
        {"variable",
         {std::nullopt, "v", "f", "/p/project.yaml", "c"},
         Sourced{"v", "DUVRAN_PROJECT"},
         std::nullopt},
        {"file",
         {std::nullopt, std::nullopt, "f", "/p/project.yaml", "c"},
         Sourced{"f", "from /p/project.yaml"},
         std::nullopt},
        {"context",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "c"},
         Sourced{"c", "context"},
         std::nullopt},
        {"none", {}, std::nullopt, "No project is set."},
        {"not a name",
         {"Sales", std::nullopt, std::nullopt, std::nullopt, "c"},
         std::nullopt,
         "'Sales' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such as "
         "'sales'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sourced project;
        std::optional<CliError> refusal;
        const bool resolved = ProjectResolution::TryResolve(c.sources, project, refusal);
        EXPECT_EQ(resolved, c.project.has_value());
        if (c.project) {
            EXPECT_EQ(project, *c.project);
        }
        if (c.refusal) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->ExitCode, 2);
            EXPECT_EQ(refusal->Message, *c.refusal);
        }
    }
}

}  // namespace
}  // namespace duvran::cli
