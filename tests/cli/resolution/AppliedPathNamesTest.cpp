// The names of applied files: relative to their checkout, else to the base folder.
#include "cli/resolution/AppliedPathNames.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::TempDir;

TEST(AppliedPathNames, RelativeToTheCheckoutElseToTheBaseFolder) {
    TempDir dir;
    dir.Write("repo/.git/HEAD", "ref\n");
    dir.Write("repo/deploy/app.yaml", "");
    dir.Write("sub/.git", "gitdir: elsewhere\n");  // a worktree's ".git" is a file
    dir.Write("sub/a.yaml", "");
    dir.Write("plain/b.yaml", "");

    EXPECT_EQ(AppliedPathNames::RootOf(dir / "repo/deploy/app.yaml"), dir / "repo");
    EXPECT_EQ(AppliedPathNames::RootOf(dir / "repo/deploy"), dir / "repo");
    EXPECT_EQ(AppliedPathNames::RootOf(dir / "sub/a.yaml"), dir / "sub");
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "repo/deploy/app.yaml", dir / "plain"), "deploy/app.yaml");
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "repo/deploy/", dir / "plain"), "deploy");
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "repo", dir / "plain"), ".");
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "sub/a.yaml", dir.Path()), "a.yaml");
    if (AppliedPathNames::RootOf(dir / "plain/b.yaml"))
        GTEST_SKIP() << "the temporary folder lies in a checkout";
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "plain/b.yaml", dir.Path()), "plain/b.yaml");
    EXPECT_EQ(AppliedPathNames::PathOf(dir / "plain/b.yaml", dir / "repo"), dir / "plain/b.yaml");
}

}  // namespace
}  // namespace duvran::cli
