// Bytes put aside in an unnamed file of the temporary folder and read back as they were written.
#include "platform/files/ScratchFile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace duvran::files {
namespace {

TEST(ScratchFile, GivesBackWhatWasAppendedAcrossItsBuffer) {
    testing::TempDir folder;
    ScratchFile scratch(folder.Path());
    std::string written;
    for (int i = 0; i < 20'000; ++i) {
        const std::string piece = "piece " + std::to_string(i) + ";";
        scratch.Append(piece);
        written += piece;
    }
    scratch.Append(std::string(200'000, 'x'));  // larger than the buffer: written at once
    written += std::string(200'000, 'x');
    scratch.Append("end");
    written += "end";

    std::string read(written.size() + 10, '\0');
    std::size_t at = 0;
    for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{70'000}}) {
        at += scratch.Read(read.data() + at, size);
    }
    at += scratch.Read(read.data() + at, read.size() - at);
    EXPECT_EQ(at, written.size());
    read.resize(at);
    EXPECT_EQ(read, written);
    EXPECT_EQ(scratch.Read(read.data(), 1), 0u);

    scratch.Rewind();
    char first[6] = {};
    EXPECT_EQ(scratch.Read(first, 5), 5u);
    EXPECT_EQ(std::string(first), "piece");
}

TEST(ScratchFile, LeavesNothingInTheFolderAndRefusesAFolderThatIsNotThere) {
    testing::TempDir folder;
    {
        ScratchFile scratch(folder.Path());
        scratch.Append("names");
        scratch.Rewind();
        EXPECT_TRUE(Entries(folder.Path()).empty());
    }
    EXPECT_THROW(ScratchFile(folder / "missing"), FileError);
}

TEST(ScratchFile, TheTemporaryFolderIsTmpdirWithoutTrailingSlashesElseTmp) {
    EXPECT_EQ(TemporaryFolder(std::nullopt), "/tmp");
    EXPECT_EQ(TemporaryFolder(std::string()), "/tmp");
    EXPECT_EQ(TemporaryFolder(std::string("/var/tmp//")), "/var/tmp");
    EXPECT_EQ(TemporaryFolder(std::string("/")), "/");
}

}  // namespace
}  // namespace duvran::files
