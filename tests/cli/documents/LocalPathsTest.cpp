/*
 * Checks path handling on the text of paths alone: joining, the test for being inside a folder,
 * and the short form shown to users.
 */
#include "cli/documents/LocalPaths.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(LocalPaths, FullPathsAreAbsoluteAndLexicallyNormal) {
    // Going above the root stops at "/", and a backslash is an ordinary character of a name.
    struct Case {
        const char* path;
        const char* full;
    } cases[] = {
        {"a", "/w/a"}, {"./a/", "/w/a"}, {"a/../b", "/w/b"}, {"/x/./y//", "/x/y"},
        {".", "/w"},   {"..", "/"},      {"/", "/"},         {"a\\b.yaml", "/w/a\\b.yaml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LocalPaths::Full("/w", c.path), c.full);
    }
}

TEST(LocalPaths, APathIsWithinAFolderOnlyBelowASeparator) {
    // "/a/bc" starts with "/a/b" but is a sibling, so a bare prefix test would be wrong.
    struct Case {
        const char* folder;
        const char* path;
        bool within;
    } cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b", "/a/b/c", true}, {"/a/b/", "/a/b/c", true},
        {"/a/b", "/a/bc", false}, {"/a/b", "/a", false},    {"/a/B", "/a/b/c", false},
        {"/", "/a", true},        {"/a\\b", "/a/b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.path);
        EXPECT_EQ(LocalPaths::Within(c.folder, c.path), c.within);
    }
    EXPECT_EQ(LocalPaths::Shown("/w", "/w/x/y"), "x/y");
    // The folder itself shows as "."; a path outside stays full.
    EXPECT_EQ(LocalPaths::Shown("/w", "/w"), ".");
    EXPECT_EQ(LocalPaths::Shown("/w", "/v/y"), "/v/y");
}

}  // namespace
}  // namespace duvran::cli
