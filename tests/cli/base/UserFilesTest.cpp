/*
 * Checks how files named by a user are read and how a failed read is reported. The tests build
 * files, folders and links in a temporary folder, call UserFiles on them and compare the contents
 * or the CliError that RefusalOf catches. One read runs in a child process without the superuser's
 * rights, and another inside a whole in-process run, to see the error become an exit code. The
 * rest covers text encodings, the order of folder entries and the resolving of links.
 */
#include "cli/base/UserFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "cli/options/Verb.h"
#include "support/TempDir.h"
#include "support/TestShell.h"
#include "support/Unprivileged.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

// The refusal a read ends with, or none when it succeeds.
template <class Read>
std::optional<CliError> RefusalOf(Read&& read) {
    // Catches CliException and nothing else, so a read that fails with an exception of another
    // type fails the test and isn't taken for a refusal.
    try {
        read();
        return std::nullopt;
    } catch (const CliException& failure) {
        return failure.Error();
    }
}

// Covers how a refusal names the file and the reason. A path that runs through a file, such as
// folder/x.yaml/y, counts as not found, just like a missing folder.
TEST(UserFiles, RefusalsNameTheFileAsTheUserWroteIt) {
    testing::TempDir dir;
    // A symbolic link may be made to a target that doesn't exist. deleted.yaml is never written,
    // so this link is broken from the start.
    fs::create_symlink(dir / "deleted.yaml", dir / "dangling.yaml");
    // A link to a broken link. The message names the next link, dangling.yaml, and not
    // deleted.yaml at the end of the chain.
    fs::create_symlink(dir / "dangling.yaml", dir / "chained.yaml");
    dir.Write("folder/x.yaml", "a: 1\n");
    struct Case {
        const char* name;
        std::string path;
        // The name to put in the message in place of the path that is opened. Without one the
        // message shows the path itself, as the folder row expects.
        std::optional<std::string> shown;
        std::string message;
    } cases[] = {
        {"a missing file", dir / "missing.yaml", "./missing.yaml", "Can't read './missing.yaml': not found."},
        {"a missing folder on the way", dir / "none/x.yaml", "none/x.yaml",
         "Can't read 'none/x.yaml': not found."},
        {"a file below a file", dir / "folder/x.yaml/y", "y", "Can't read 'y': not found."},
        {"a link to a deleted file", dir / "dangling.yaml", "dangling.yaml",
         "Can't read 'dangling.yaml': broken link to '" + (dir / "deleted.yaml") + "'."},
        {"a link to a broken link", dir / "chained.yaml", "chained.yaml",
         "Can't read 'chained.yaml': broken link to '" + (dir / "dangling.yaml") + "'."},
        {"a folder read as a file", dir / "folder", std::nullopt,
         "Can't read '" + (dir / "folder") + "': Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = RefusalOf([&] { UserFiles::ReadAllText(c.path, c.shown); });
        ASSERT_TRUE(refusal.has_value());
        // Compares the whole error, so the exit code 8 is checked in each row along with the
        // message.
        EXPECT_EQ(*refusal, CliError(8, c.message));
    }
    // These two calls pass no name to show, so the refusal gives the full path.
    EXPECT_EQ(RefusalOf([&] { UserFiles::Entries(dir / "nothing"); }),
              CliError(8, "Can't read '" + (dir / "nothing") + "': not found."));
    EXPECT_EQ(RefusalOf([&] { UserFiles::OpenRegular(dir / "nothing"); }),
              CliError(8, "Can't read '" + (dir / "nothing") + "': not found."));
}

// The reads of walked files take regular files only: nothing at the path can make them wait or
// read without end, and the refusal names the file as shown.
TEST(UserFiles, RegularReadsRefuseWhatIsNoRegularFile) {
    testing::TempDir dir;
    // Opening a named pipe to read normally waits for a writer, and none comes here, so a read
    // without the check would hang the test and not fail it.
    ASSERT_EQ(::mkfifo((dir / "fifo.yaml").c_str(), 0600), 0);
    // Both links lead to devices that give bytes without end. The kind of file that counts is that
    // of the target, not of the link.
    fs::create_symlink("/dev/zero", dir / "zero.yaml");
    fs::create_symlink("/dev/urandom", dir / "random.bin");
    dir.Write("plain.yaml", "a: 1\n");
    for (const char* name : {"fifo.yaml", "zero.yaml", "random.bin"}) {
        SCOPED_TRACE(name);
        const CliError refused(8, "Can't read '" + std::string(name) + "': not a regular file.");
        EXPECT_EQ(RefusalOf([&] { UserFiles::ReadRegularText(dir / name, std::string_view(name)); }), refused);
        EXPECT_EQ(RefusalOf([&] { UserFiles::ReadRegularBytes(dir / name, std::string_view(name)); }), refused);
        // No name to show is passed, so the message would hold the full path; that it refuses is
        // enough here.
        EXPECT_TRUE(RefusalOf([&] { UserFiles::OpenRegular(dir / name); }).has_value());
    }
    EXPECT_EQ(UserFiles::ReadRegularText(dir / "plain.yaml"), "a: 1\n");
    // The Latin-1 byte E9 is U+00E9, which takes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(UserFiles::ReadRegularText(dir.Write("latin.properties", "k=\xE9\n"), UserFiles::Encoding::Latin1),
              "k=\xC3\xA9\n");
}

// The message of the read's refusal, made in a child process that runs as an unprivileged user when
// this one is the superuser, whom permissions don't bind.
template <class Read>
std::string RefusedAsAUser(Read&& read) {
    // Carries the message back from the child, as the two processes share no memory after the
    // fork. out[0] is the end to read and out[1] the end to write.
    int out[2];
    if (::pipe(out) != 0) return "(no pipe)";
    // The change of user happens in a child because it affects the whole process, and the tests
    // that follow must keep the rights they started with.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The texts in parentheses stand for outcomes other than a refusal. They equal no expected
        // message, so a comparison fails and shows what happened.
        std::string said = "(the user could not be changed)";
        if (testing::BecomeNobody()) {
            const auto refusal = RefusalOf(read);
            said = refusal ? refusal->Message : "(read)";
        }
        // The child then leaves through _exit, which skips the exit handlers and the flushing of
        // buffers copied from the parent; a normal return would carry on with the test run in a
        // second process.
        [[maybe_unused]] const auto written = ::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    // The parent has closed its own writing end by now. If it were still open, the loop below
    // would never see the end of the data and would wait for good.
    std::string said;
    char buffer[256];
    // A read may give just a part of the message, so the parts are joined until read returns 0 at
    // the end or a negative value on an error. The child is waited for after that, which clears
    // its process entry.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

// The folder is opened to all users and the file to none, so the refusal must come from the file's
// own permissions. With mode 0 not even the owner may read it.
TEST(UserFiles, AFileThatMayNotBeReadIsRefused) {
    testing::TempDir dir;
    const std::string secret = dir.Write("secret.yaml", "a: 1\n");
    ::chmod(dir.Path().c_str(), 0755);  // the file itself is what refuses
    ::chmod(secret.c_str(), 0);
    EXPECT_EQ(RefusedAsAUser([&] { UserFiles::ReadAllBytes(secret, "secret.yaml"); }),
              "Can't read 'secret.yaml': permission denied.");
}

// Follows a refusal through a whole run: the command's action lets the exception out, and the run
// turns it into exit code 8 and one "error: " line.
TEST(UserFiles, ARefusalEndsTheRunWith8) {
    const auto run = testing::RunInProcess({"probe"}, [](cmdline::Command& root, TreeOptions&, Shell& shell) {
        auto probe = Verb::Named("probe", "Reads a file.");
        probe->SetAction(std::make_shared<cmdline::FunctionAction>(
            [&shell](const cmdline::ParseResult&, const cmdline::InvocationSettings&) {
                // Throws, as the file isn't there, so the return of 0 below isn't reached. The
                // path opened is absolute and the name shown is the one a user would type.
                UserFiles::ReadAllText(shell.CurrentDirectory + "/missing.yaml", "./missing.yaml");
                return 0;
            }));
        root.Add(std::move(probe));
    });
    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Error, "error: Can't read './missing.yaml': not found.\n");
}

// A byte-order mark at the start decides the encoding even when Latin-1 is asked for, and it is
// dropped from the text. Without a mark the given encoding counts: C3 A9 stays as it is in UTF-8,
// but read as Latin-1 it is two characters and becomes C3 83 C2 A9.
TEST(UserFiles, TextByItsMarkOrTheGivenEncoding) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        // The UTF-16 row gives its length of 6, for two bytes of mark and two for each letter,
        // because a plain literal would end at the first zero byte.
        std::string bytes;
        // What ReadAllText gives. A lone E9 isn't valid UTF-8 and still comes through unchanged,
        // neither refused nor replaced.
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"no mark", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\x83\xC2\xA9"},
        {"UTF-8 mark", "\xEF\xBB\xBFok", "ok", "ok"},
        {"UTF-16 little-endian mark", std::string("\xFF\xFEh\0i\0", 6), "hi", "hi"},
        {"a Latin-1 byte", "caf\xE9", "caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("text", c.bytes);
        EXPECT_EQ(UserFiles::ReadAllText(path), c.utf8);
        EXPECT_EQ(UserFiles::ReadRegularText(path, UserFiles::Encoding::Latin1), c.latin1);
        // Reading bytes does no decoding, so the mark is still there.
        EXPECT_EQ(UserFiles::ReadAllBytes(path), c.bytes);
    }
    auto file = UserFiles::OpenRegular(dir.Write("bytes", "abc"));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    // A read of 0 bytes is how the end of the file shows.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

// Names are ordered by their byte values, so capitals come before small letters: A (41), B (42), a
// (61), b (62). The folder 'B' stands among the files and not in a group of its own.
TEST(UserFiles, EntriesInOrdinalOrder) {
    testing::TempDir dir;
    for (const char* name : {"b.yaml", "a.yaml", "A.yaml"}) dir.Write(name, "");
    fs::create_directory(dir / "B");
    std::vector<std::string> names;
    for (const auto& entry : UserFiles::Entries(dir.Path())) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.yaml", "B", "a.yaml", "b.yaml"}));
}

// Plain files and folders count as leading somewhere, and a link does when its target exists. The
// broken link is still listed among the entries, so a caller has to ask.
TEST(UserFiles, LinksLeadSomewhereOrNot) {
    testing::TempDir dir;
    dir.Write("file", "");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "to-file");
    fs::create_symlink(dir / "folder", dir / "to-folder");
    fs::create_symlink(dir / "gone", dir / "to-nothing");
    std::map<std::string, bool> leads;
    for (const auto& entry : UserFiles::Entries(dir.Path()))
        leads[entry.name] = UserFiles::LeadsSomewhere(entry);
    // Comparing whole maps also catches an entry that is missing or shouldn't be there.
    EXPECT_EQ(leads, (std::map<std::string, bool>{{"file", true},
                                                  {"folder", true},
                                                  {"to-file", true},
                                                  {"to-folder", true},
                                                  {"to-nothing", false}}));
}

TEST(UserFiles, RealPathFollowsAtMost40Links) {
    testing::TempDir dir;
    dir.Write("end", "");
    // link0 -> end, linkN -> link(N-1): reaching the file through linkN takes N+1 hops.
    fs::create_symlink("end", dir / "link0");
    // Makes link1 to link40. Their targets are bare names, which are looked up in the folder that
    // holds the link.
    for (int i = 1; i <= 40; ++i)
        fs::create_symlink("link" + std::to_string(i - 1), dir / ("link" + std::to_string(i)));
    // link39 takes 40 hops and is the longest chain accepted; link40 takes 41 and gives nothing.
    EXPECT_EQ(UserFiles::RealPath("link39", dir.Path()), dir / "end");
    EXPECT_EQ(UserFiles::RealPath("link40", dir.Path()), std::nullopt);
    // A link to itself never reaches an end, and the limit on hops turns it into an empty result.
    fs::create_symlink("self", dir / "self");
    EXPECT_EQ(UserFiles::RealPath(dir / "self", "/"), std::nullopt);

    fs::create_directories(dir / "repo");
    fs::create_directories(dir / "shared");
    fs::create_symlink("../shared", dir / "repo/lib");
    // repo/lib leads to ../shared, counted from repo, so the path becomes shared/x. No x exists
    // there, so the last part needn't exist.
    EXPECT_EQ(UserFiles::RealPath("repo/lib/x", dir.Path()), dir / "shared/x");
    EXPECT_EQ(UserFiles::RealPath("repo/../x", dir.Path()), dir / "x");
    // Going up from the root stays at the root.
    EXPECT_EQ(UserFiles::RealPath("/../..", dir.Path()), "/");
}

}  // namespace
}  // namespace duvran::cli
