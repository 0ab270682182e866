#include "platform/files/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace duvran::files {
namespace {

using duvran::testing::TempDir;

TEST(Files, EntriesInOrdinalOrder) {
    TempDir dir;
    dir.Write("b.yaml", "");
    dir.Write("a.yaml", "");
    dir.Write("A.yaml", "");
    dir.Write("sub/x", "");
    // A link that leads nowhere is listed like any other entry.
    ::symlink((dir / "gone").c_str(), (dir / "broken").c_str());
    std::vector<std::string> names;
    for (const auto& e : Entries(dir.Path())) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A.yaml", "a.yaml", "b.yaml", "broken", "sub/"}));
}

TEST(Files, ReadFailuresAreTold) {
    TempDir dir;
    try {
        ReadAllBytes(dir / "missing.yaml");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.failure.kind, FileFailure::Kind::NotFound);
    }
    try {
        ReadAllBytes(dir / "no/such/dir/x.yaml");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.failure.kind, FileFailure::Kind::NotFound);
    }
    ASSERT_EQ(::symlink("gone.yaml", (dir / "dangling").c_str()), 0);
    EXPECT_FALSE(LeadsSomewhere(dir / "dangling"));
    EXPECT_EQ(LinkTarget(dir / "dangling"), "gone.yaml");
    EXPECT_TRUE(LeadsSomewhere(dir.Write("here", "x")));
}

TEST(Files, RealPathFollowsLinksOneHopAtATime) {
    TempDir dir;
    dir.Write("shared/file", "x");
    ::mkdir((dir / "repo").c_str(), 0700);
    ASSERT_EQ(::symlink("../shared", (dir / "repo/lib").c_str()), 0);
    EXPECT_EQ(RealPath("repo/lib/file", dir.Path()), dir / "shared/file");
    EXPECT_EQ(RealPath("/a/b/../c/./d", "/"), "/a/c/d");
    EXPECT_EQ(RealPath("/..", "/"), "/");

    // A chain of 40 links resolves, 41 does not, and neither does a link to itself.
    dir.Write("target", "x");
    std::string previous = "target";
    for (int i = 1; i <= 41; ++i) {
        std::string name = "l" + std::to_string(i);
        ASSERT_EQ(::symlink(previous.c_str(), (dir / name).c_str()), 0);
        previous = name;
    }
    EXPECT_EQ(RealPath("l40", dir.Path()), dir / "target");
    EXPECT_FALSE(RealPath("l41", dir.Path()));
    ASSERT_EQ(::symlink("self", (dir / "self").c_str()), 0);
    EXPECT_FALSE(RealPath("self", dir.Path()));
}

TEST(Files, DecodeTextByByteOrderMark) {
    EXPECT_EQ(DecodeText("\xEF\xBB\xBFkind: x"), "kind: x");
    EXPECT_EQ(DecodeText(std::string("\xFF\xFEk\0\xE9\0", 6)), "k\xC3\xA9");
    EXPECT_EQ(DecodeText(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x00\x00" "A\0\0\0", 8)), "A");
    EXPECT_EQ(DecodeText("plain \xC3\xA9"), "plain \xC3\xA9");
}

TEST(Files, AtomicWriteKeepsOwnerOnlyModes) {
    TempDir dir;
    std::string path = dir / "credentials";
    WriteFileAtomic(path, "k=v\n", 0600);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    WriteFileAtomic(path, "k=w\n", 0644);  // an existing file keeps its tighter mode
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAllBytes(path), "k=w\n");
    EXPECT_EQ(Entries(dir.Path()).size(), 1u);  // no temporary file left behind

    CreateDirectories(dir / "a/b/c");
    ASSERT_EQ(::stat((dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Files, AFailedRenameLeavesTheOldFileAndNoTemporaryOne) {
    TempDir dir;
    std::string path = dir / "config.yaml";
    WriteFileAtomic(path, "old\n");
    const RenameStep crash = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_THROW(WriteFileAtomic(path, "new\n", 0644, crash), FileError);
    EXPECT_EQ(ReadAllBytes(path), "old\n");
    EXPECT_EQ(Entries(dir.Path()).size(), 1u);
}

TEST(Files, RelativeToAFolder) {
    struct Case {
        const char* base;
        const char* path;
        std::optional<std::string> relative;
    };
    const Case cases[] = {
        {"/work", "/work/a/b.yaml", "a/b.yaml"},
        {"/work/", "/work/a/./b.yaml", "a/b.yaml"},
        {"/work", "/work", "."},
        {"/work", "/other/b.yaml", std::nullopt},
        {"/work", "/workshop/b.yaml", std::nullopt},
        {"/work/a", "/work/b.yaml", std::nullopt},
        {"/work", "/Work/b.yaml", std::nullopt},
        {"/work", "a/b.yaml", std::nullopt},
        {"", "/work/b.yaml", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.path);
        EXPECT_EQ(RelativeTo(c.base, c.path), c.relative);
    }
}

}  // namespace
}  // namespace duvran::files
