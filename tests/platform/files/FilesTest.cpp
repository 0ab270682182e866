/*
 * Runs the file helpers against real files, links, FIFOs and locks in temporary folders, and
 * checks the pure path and text functions from tables. Failures arrive as FileError with the path
 * and the cause, and a requested stop arrives as ReadStopped, so the tests catch these and compare
 * their contents. The write tests also list the folder afterwards, since a leftover temporary file
 * would show there. Where a read has to wait, a second thread started through OnceItPolls supplies
 * the data or the stop while the test thread is blocked.
 */
#include "platform/files/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "support/SystemWaits.h"
#include "support/TempDir.h"

namespace duvran::files {
namespace {

using duvran::testing::TempDir;

// The order is by byte value and not by locale: "A" (0x41) comes before "a" (0x61), so "A.yaml"
// leads whatever the machine's language.
TEST(Files, EntriesInOrdinalOrder) {
    TempDir dir;
    dir.Write("b.yaml", "");
    dir.Write("a.yaml", "");
    dir.Write("A.yaml", "");
    dir.Write("sub/x", "");
    // A link that leads nowhere is listed like any other entry.
    ::symlink((dir / "gone").c_str(), (dir / "broken").c_str());
    std::vector<std::string> names;
    // The slash marks folders, so one comparison checks both the order and isDirectory; the broken
    // link must appear without it.
    for (const auto& e : Entries(dir.Path())) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A.yaml", "a.yaml", "b.yaml", "broken", "sub/"}));
}

// A link that ends at nothing is listed for its reader to tell of; one whose end can't be looked at
// for any other reason makes the listing fail, naming it, as nothing there may be passed over.
TEST(Files, EntriesListLinksThatEndAtNothingAndRefuseWhatCantBeLookedAt) {
    TempDir dir;
    dir.Write("file", "x");
    // Following this link leads back to itself and fails with ELOOP, while the next one passes
    // through a regular file and fails with ENOTDIR. Both count as ending at nothing, so they are
    // listed.
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    ASSERT_EQ(::symlink("file/below", (dir / "through-a-file").c_str()), 0);
    std::vector<std::string> names;
    for (const auto& e : Entries(dir.Path())) {
        names.push_back(e.name);
        if (e.isLink) {
            EXPECT_FALSE(LeadsSomewhere(e)) << e.name;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"file", "loop", "through-a-file"}));

    // A name longer than a file system takes.
    ASSERT_EQ(::symlink(std::string(300, 'n').c_str(), (dir / "long").c_str()), 0);
    // Making the link succeeds, as its target is only stored text. Following it fails because a
    // single name of 300 bytes exceeds the usual limit of 255, and the error must name the link
    // and not its target.
    try {
        Entries(dir.Path());
        FAIL() << "listed";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path, dir / "long");
        EXPECT_EQ(e.failure.error, ENAMETOOLONG);
    }
    EXPECT_TRUE(LeadsSomewhere(dir / "long"));  // no answer: its read names the failure
}

TEST(Files, ReadFailuresAreTold) {
    TempDir dir;
    try {
        ReadAllBytes(dir / "missing.yaml");
        // FAIL returns from the test, so a read that wrongly succeeds can't slip past the catch
        // block.
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.failure.kind, FileFailure::Kind::NotFound);
    }
    // A missing folder on the way gives the same kind of failure as a missing file.
    try {
        ReadAllBytes(dir / "no/such/dir/x.yaml");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.failure.kind, FileFailure::Kind::NotFound);
    }
    ASSERT_EQ(::symlink("gone.yaml", (dir / "dangling").c_str()), 0);
    EXPECT_FALSE(LeadsSomewhere(dir / "dangling"));
    // The target comes back as stored in the link, neither resolved nor made absolute.
    EXPECT_EQ(LinkTarget(dir / "dangling"), "gone.yaml");
    EXPECT_TRUE(LeadsSomewhere(dir.Write("here", "x")));
}

TEST(Files, RealPathFollowsLinksOneHopAtATime) {
    TempDir dir;
    dir.Write("shared/file", "x");
    ::mkdir((dir / "repo").c_str(), 0700);
    // A relative target counts from the folder that holds the link: repo/lib/file becomes
    // repo/../shared/file and then shared/file.
    ASSERT_EQ(::symlink("../shared", (dir / "repo/lib").c_str()), 0);
    EXPECT_EQ(RealPath("repo/lib/file", dir.Path()), dir / "shared/file");
    // ".." takes off the last part, so /a/b falls back to /a before c and d are added, and "."
    // adds nothing. At the root, ".." stays at the root.
    EXPECT_EQ(RealPath("/a/b/../c/./d", "/"), "/a/c/d");
    EXPECT_EQ(RealPath("/..", "/"), "/");

    // A chain of 40 links resolves, 41 does not, and neither does a link to itself.
    dir.Write("target", "x");
    std::string previous = "target";
    // l1 points to target, l2 to l1 and so on, so resolving l40 follows exactly 40 links and l41
    // one more. Linux itself stops at the same number.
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
    // The lengths are given because a std::string made from a bare literal would stop at the first
    // zero byte. After the little-endian mark, E9 00 is U+00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFEk\0\xE9\0", 6)), "k\xC3\xA9");
    // Big-endian UTF-16 with a surrogate pair: D83D and DE00 together are U+1F600, which must
    // become one four-byte UTF-8 sequence and not two of three bytes.
    EXPECT_EQ(DecodeText(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
    // tried first. The literal is split so that "A" isn't taken as another digit of the hex
    // escape.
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
    // Looks at a folder in the middle of the path, since the folders made on the way must be as
    // private as the last one.
    ASSERT_EQ(::stat((dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Files, AFailedRenameLeavesTheOldFileAndNoTemporaryOne) {
    TempDir dir;
    std::string path = dir / "config.yaml";
    WriteFileAtomic(path, "old\n");
    // Stands in for the rename call and fails the way it does, with -1 and errno set. The new
    // content is fully written by then, so only the temporary file is left to clear away.
    const RenameStep crash = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_THROW(WriteFileAtomic(path, "new\n", 0644, crash), FileError);
    EXPECT_EQ(ReadAllBytes(path), "old\n");
    EXPECT_EQ(Entries(dir.Path()).size(), 1u);
}

TEST(Files, RegularFilesOnlyAndNoMoreThanTheCap) {
    TempDir dir;
    dir.Write("ten", "0123456789");
    // A plain open of a FIFO for reading waits for a writer, and none comes here, so a helper that
    // opened it that way would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The link is followed and judged by what it leads to: a device that would supply bytes
    // without end.
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
    ::mkdir((dir / "folder").c_str(), 0700);
    struct Case {
        const char* name;
        // The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9.
        std::size_t cap;
        std::optional<std::string> read;  // none: refused with `why`
        std::string why;
    } cases[] = {
        {"ten", 10, "0123456789", ""},
        {"ten", 9, std::nullopt, "too large (more than 9 bytes)"},
        {"fifo", 10, std::nullopt, "not a regular file"},
        {"zero", 10, std::nullopt, "not a regular file"},
        {"folder", 10, std::nullopt, std::strerror(EISDIR)},
        {"missing", 10, std::nullopt, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " read up to " + std::to_string(c.cap));
        try {
            // In the refused rows c.read is empty, so a read that succeeds there fails this
            // comparison, and no separate FAIL is needed.
            EXPECT_EQ(ReadRegularFile(dir / c.name, c.cap), c.read);
        } catch (const FileError& refused) {
            EXPECT_FALSE(c.read) << refused.failure.message;
            EXPECT_EQ(refused.failure.message, c.why);
            EXPECT_EQ(refused.path, dir / c.name);
        }
    }
    // Opening for writing creates a missing file, and waits on no FIFO either.
    EXPECT_EQ(RegularFile(dir / "new", RegularFile::Access::ReadWriteCreate).ReadAll(1), "");
    EXPECT_THROW(RegularFile(dir / "fifo", RegularFile::Access::ReadWriteCreate), FileError);
}

TEST(Files, AStoppedReadEndsBetweenPieces) {
    TempDir dir;
    const std::string path = dir.Write("file", "x");
    std::stop_source stop;
    // The stop is asked for before the reads begin, so even a file of one byte must not be
    // returned.
    stop.request_stop();
    EXPECT_THROW(ReadAllBytes(path, stop.get_token()), ReadStopped);
    EXPECT_THROW(ReadRegularFile(path, 10, stop.get_token()), ReadStopped);
}

// What is no regular file gives its bytes when its writer does: a FIFO waits for a writer, a pipe
// whose writer has gone ends, and a wait for a silent writer ends on the stop.
TEST(Files, PipesAreReadAsTheirWritersGiveThemAndTheirWaitsEndOnTheStop) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer comes once the read waits for one.
    std::jthread late = testing::OnceItPolls([&] {
        // Opening a FIFO for writing waits until someone has it open for reading, which the test
        // thread does by then.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        EXPECT_EQ(::write(writer, "abc", 3), 3);
        ::close(writer);
    });
    // Before its first writer a FIFO has nothing to give, and that must not be taken for the end
    // of the data. The end comes once the writer has closed it.
    EXPECT_EQ(ReadAllBytes(fifo, 10, {}), "abc");
    late.join();

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Three bytes fit in the pipe's buffer, so this returns although nobody reads yet.
    ASSERT_EQ(::write(ends[1], "xyz", 3), 3);
    ::close(ends[1]);
    // The path under /proc opens the read end again. The writer is already gone but its bytes are
    // still buffered, so a read that insisted on waiting for a writer would never finish.
    EXPECT_EQ(ReadAllBytes("/proc/self/fd/" + std::to_string(ends[0]), 10, {}), "xyz");
    ::close(ends[0]);

    for (bool withWriter : {false, true}) {
        SCOPED_TRACE(withWriter ? "a silent writer" : "no writer");
        // On Linux, opening a FIFO for both reading and writing doesn't wait, and the descriptor
        // counts as a writer. It stays open and writes nothing, so the read finds neither data nor
        // an end.
        const int writer = withWriter ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
        // The thread below refers to this object, so it must be declared before the thread and
        // outlive it.
        std::stop_source stop;
        std::jthread interrupt = testing::OnceItPolls([&] { stop.request_stop(); });
        EXPECT_THROW(ReadAllBytes(fifo, 10, stop.get_token()), ReadStopped);
        interrupt.join();
        if (writer >= 0) ::close(writer);
    }
}

TEST(Files, ALockHeldElsewhereIsWaitedForUntilTheDeadline) {
    TempDir dir;
    const std::string path = dir.Write("lock", "");
    RegularFile holder(path, RegularFile::Access::Read);
    // A deadline of now means a single attempt without waiting, which keeps the test quick.
    ASSERT_TRUE(holder.Lock(std::chrono::steady_clock::now()));
    RegularFile other(path, RegularFile::Access::Read);
    // Both objects live in one process and still exclude each other, so the lock belongs to the
    // open file and not to the process.
    EXPECT_FALSE(other.Lock(std::chrono::steady_clock::now()));
    holder = RegularFile(dir.Write("elsewhere", ""), RegularFile::Access::Read);  // lets the lock go
    EXPECT_TRUE(other.Lock(std::chrono::steady_clock::now()));
    EXPECT_TRUE(other.IsAtPath());
    // An atomic write puts a new file at the path, while this object still holds the old one. A
    // lock on the old file no longer guards what others open there, which is why holders need
    // IsAtPath after they get a lock.
    WriteFileAtomic(path, "replaced\n");
    EXPECT_FALSE(other.IsAtPath());
}

TEST(Files, AWriteThroughALinkReplacesWhatItLeadsToAndKeepsTheLink) {
    TempDir dir;
    dir.Write("dotfiles/config.yaml", "old\n");
    ::mkdir((dir / "folder").c_str(), 0700);
    ASSERT_EQ(::symlink("../dotfiles/config.yaml", (dir / "folder/hop").c_str()), 0);
    // Two links in a row, config.yaml to hop to ../dotfiles/config.yaml, so following just one
    // would replace hop instead of the real file.
    ASSERT_EQ(::symlink("hop", (dir / "folder/config.yaml").c_str()), 0);
    ASSERT_EQ(::chmod((dir / "dotfiles/config.yaml").c_str(), 0600), 0);

    WriteFileAtomic(dir / "folder/config.yaml", "new\n", 0644);
    EXPECT_EQ(LinkTarget(dir / "folder/config.yaml"), "hop");
    EXPECT_EQ(LinkTarget(dir / "folder/hop"), "../dotfiles/config.yaml");
    EXPECT_EQ(ReadAllBytes(dir / "dotfiles/config.yaml"), "new\n");
    struct stat st;
    ASSERT_EQ(::stat((dir / "dotfiles/config.yaml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A count of one shows that no temporary file stayed beside the real target.
    EXPECT_EQ(Entries(dir / "dotfiles").size(), 1u);

    // A link to a file not made yet makes it.
    ASSERT_EQ(::symlink("made.yaml", (dir / "folder/credentials").c_str()), 0);
    // The new file appears where the link points, relative to the link's own folder, and the link
    // stays a link.
    WriteFileAtomic(dir / "folder/credentials", "k\n", 0600);
    EXPECT_EQ(ReadAllBytes(dir / "folder/made.yaml"), "k\n");
    EXPECT_EQ(LinkTarget(dir / "folder/credentials"), "made.yaml");
}

// A leftover is recognised by its whole name: the target's name, ".tmp-" and exactly twelve
// lower-case hex digits. It is removed only if it is a file and its lock is free.
TEST(Files, AWriteRemovesTheTemporaryFilesThatKilledWritesOfTheSameFileLeft) {
    TempDir dir;
    const std::string stale = dir.Write("config.yaml.tmp-0123456789ab", "a copy\n");
    // A write under way in another run holds its temporary file's lock.
    const std::string busy = dir.Write("config.yaml.tmp-ba9876543210", "being written\n");
    const int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Near misses that must survive: upper-case digits, eleven digits, thirteen digits, two other
    // target names and an unrelated file.
    const std::vector<std::string> others = {
        "config.yaml.tmp-0123456789AB", "config.yaml.tmp-0123456789a",   "config.yaml.tmp-0123456789abc",
        "credentials.tmp-0123456789ab", "xconfig.yaml.tmp-0123456789ab", "notes",
    };
    for (const auto& name : others) dir.Write(name, "mine\n");
    // The name fits the pattern in full, but this is a folder and has to stay.
    ASSERT_EQ(::mkdir((dir / "config.yaml.tmp-aaaaaaaaaaaa").c_str(), 0700), 0);

    WriteFileAtomic(dir / "config.yaml", "new\n");

    std::vector<std::string> names;
    for (const auto& entry : Entries(dir.Path())) names.push_back(entry.name);
    std::vector<std::string> expected = others;
    expected.insert(expected.end(),
                    {"config.yaml", "config.yaml.tmp-aaaaaaaaaaaa", "config.yaml.tmp-ba9876543210"});
    // Entries lists by byte value, and std::sort on strings gives the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(IsFile(stale));
    ::close(held);
}

TEST(Files, RelativeToAFolder) {
    struct Case {
        const char* base;
        const char* path;
        std::optional<std::string> relative;
    };
    // The comparison goes by whole path parts, so "/workshop" isn't below "/work" although the
    // text begins alike. A trailing slash and "." parts make no difference, letter case does, and
    // a path that isn't absolute has no answer. The folder itself comes out as ".".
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
