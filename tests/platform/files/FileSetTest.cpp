// Folders made for a set of files and taken away again, and a set written all or nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "platform/files/Files.h"
#include "support/TempDir.h"

namespace duvran::files {
namespace {

using duvran::testing::TempDir;

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : Entries(directory)) names.push_back(entry.name);
    return names;
}

TEST(FileSet, CreatedFoldersAreToldAndTakenAway) {
    TempDir dir;
    dir.Write("kept/x", "");
    std::vector<std::string> created;
    CreateDirectories(dir / "kept/a/b", 0700, created);
    EXPECT_EQ(created, (std::vector<std::string>{dir / "kept/a", dir / "kept/a/b"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "kept/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    RemoveCreatedDirectories(created);
    EXPECT_EQ(Names(dir / "kept"), (std::vector<std::string>{"x"}));
}

TEST(FileSet, AFailedSetLeavesNothingOfItsOwn) {
    TempDir dir;
    dir.Write("old.txt", "old");
    ASSERT_EQ(::mkdir((dir / "c").c_str(), 0700), 0);
    const std::array<NamedBytes, 3> files{{{"a", "A"}, {"b", "B"}, {"c", "C"}}};
    try {
        WriteFilesTogether(dir.Path(), files);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.path, dir / "c");
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"c", "old.txt"}));

    const std::array<NamedBytes, 2> fine{{{"a", "A"}, {"old.txt", "new"}}};
    WriteFilesTogether(dir.Path(), fine);
    EXPECT_EQ(ReadAllBytes(dir / "old.txt"), "new");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "c", "old.txt"}));
}

// The files are complete before any of them has a name: a run cut while it writes them leaves no
// copy under any name. A write told to go no further leaves nothing, and a written set can be taken
// away whole.
TEST(FileSet, NothingHasANameUntilEveryFileIsCompleteAndTheSetGoesWhole) {
    TempDir dir;
    dir.Write("mine.txt", "mine");
    const std::array<NamedBytes, 3> files{{{"a", "A"}, {"b", "B"}, {"mine.txt", "new"}}};
    FileSet set;
    std::vector<std::vector<std::string>> seen;
    WriteFilesTogether(dir.Path(), files, 0600, set, [&] {
        seen.push_back(Names(dir.Path()));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>(3, {"mine.txt"})));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b", "mine.txt"}));
    EXPECT_EQ(ReadAllBytes(dir / "mine.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    set.Remove();
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{}));
    EXPECT_TRUE(set.Empty());

    FileSet stopped;
    int asked = 0;
    EXPECT_THROW(WriteFilesTogether(dir.Path(), files, 0600, stopped, [&] { return ++asked < 3; }), WriteStopped);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{}));
    EXPECT_TRUE(stopped.Empty());
}

}  // namespace
}  // namespace duvran::files
