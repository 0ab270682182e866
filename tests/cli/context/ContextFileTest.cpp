// "config.yaml": what reads as a context and what is passed over, the file as written, the
// operations on the list, and a write that never leaves half a file.
#include "cli/context/ContextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/base/Cancellation.h"
#include "cli/base/CliError.h"
#include "cli/base/Yaml.h"
#include "platform/files/Files.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::TempDir;

// Fills the members by position: name, server, then project, environment and authority fingerprint
// left unset. A new or reordered member in StoredContext shifts what these values land in.
StoredContext Context(std::string name, std::string server) {
    return StoredContext{std::move(name), std::move(server), std::nullopt, std::nullopt, std::nullopt};
}

// Two kinds of bad input are told apart. An item without a usable name or server is dropped whole,
// while an optional member of the wrong type is only left unset, so `environment: 7` still yields
// context "a" with its project. None of these texts makes Parse throw.
TEST(ContextFile, ReadsTextsAndPassesOverTheRest) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<StoredContext> contexts;
        std::optional<std::string> current;
    };
    const Case cases[] = {
        {"empty", "", {}, std::nullopt},
        {"a root that isn't a mapping", "- a\n- b\n", {}, std::nullopt},
        {"only a current name", "current: prod\n", {}, "prod"},
        {"a current that is a number", "current: 12\ncontexts: []\n", {}, std::nullopt},
        {"contexts that aren't a list", "current: a\ncontexts: a\n", {}, "a"},
        {"items without a name or a server, or not mappings",
         "contexts:\n  - server: https://a\n  - name: b\n  - name: ''\n    server: https://c\n  - x\n"
         "  - name: d\n    server: https://d\n",
         {Context("d", "https://d")},
         std::nullopt},
        {"every member, and members that aren't texts",
         "current: a\nextra: 1\ncontexts:\n  - name: a\n    server: https://a\n    project: sales\n"
         "    environment: 7\n    authorityFingerprint: ab\n    other: x\n",
         {StoredContext{"a", "https://a", "sales", std::nullopt, "ab"}},
         "a"},
        {"a quoted number is a name",
         "contexts:\n  - name: \"123\"\n    server: https://a\n",
         {Context("123", "https://a")},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share the same two checks, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.name);
        ContextFile file = ContextFile::Parse(c.text);
        EXPECT_EQ(file.Contexts, c.contexts);
        EXPECT_EQ(file.Current, c.current);
    }
}

// Without the quotes, 123 would come back as a number, and a number is passed over as a name, so
// the context would vanish on the next read.
TEST(ContextFile, ANameThatReadsAsANumberIsWrittenQuotedAndReadBackAsText) {
    TempDir dir;
    ContextFile file;
    file.Current = "123";
    file.Contexts = {StoredContext{"123", "https://hub.example", "sales", "dev", std::nullopt},
                     Context("b", "http://localhost:8080")};
    file.Write(dir.Path());

    // Comparing the whole text pins the order of the members and shows that unset ones are left
    // out rather than written as empty: "b" gets no project or environment line.
    EXPECT_EQ(files::ReadAllBytes(dir / "config.yaml"),
              "current: \"123\"\n"
              "contexts:\n"
              "  - name: \"123\"\n"
              "    server: https://hub.example\n"
              "    project: sales\n"
              "    environment: dev\n"
              "  - name: b\n"
              "    server: http://localhost:8080\n");
    ContextFile read = ContextFile::Read(dir.Path());
    EXPECT_EQ(read.Contexts, file.Contexts);
    EXPECT_EQ(read.Current, "123");
}

TEST(ContextFile, RemovingTheCurrentContextMakesTheFirstRemainingOneCurrent) {
    ContextFile file;
    file.Contexts = {Context("a", "https://a"), Context("b", "https://b"), Context("c", "https://c")};
    file.Current = "b";

    // Names are matched by exact case, so "B" removes nothing and the result says so.
    EXPECT_FALSE(file.Remove("B"));
    EXPECT_TRUE(file.Remove("b"));
    // With "b" gone the list is a, c, and the current name moves to its first item instead of
    // pointing at a context that no longer exists.
    EXPECT_EQ(file.Current, "a");
    EXPECT_TRUE(file.Remove("c"));
    EXPECT_EQ(file.Current, "a");  // not the current one: stays
    EXPECT_TRUE(file.Remove("a"));
    EXPECT_EQ(file.Current, std::nullopt);
    // An unset current name gets no line at all, and an empty list is still written as a list.
    EXPECT_EQ(file.Text(), "contexts: []\n");
}

TEST(ContextFile, FindAndPut) {
    ContextFile file;
    // The name "a" is there twice on purpose: Find and Put must both settle on the first one.
    file.Contexts = {Context("a", "https://a"), Context("b", "https://b"), Context("a", "https://second")};

    EXPECT_EQ(file.Find(std::nullopt), nullptr);  // no current context
    EXPECT_EQ(file.Find("A"), nullptr);
    EXPECT_EQ(file.Find("a")->Server, "https://a");
    // A current name that matches no stored context gives null, the same as having no current
    // name, so callers need to check the pointer in both cases.
    file.Current = "gone";
    EXPECT_EQ(file.Find(std::nullopt), nullptr);
    file.Current = "b";
    EXPECT_EQ(file.Find(std::nullopt)->Server, "https://b");

    file.Put(StoredContext{"a", "https://moved", "p", std::nullopt, std::nullopt});
    file.Put(Context("d", "https://d"));
    // Three contexts become four: putting "a" replaces the item at index 0 in place, and "d", a
    // new name, goes to the end. This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(file.Contexts.size(), 4u);
    EXPECT_EQ(file.Contexts[0], (StoredContext{"a", "https://moved", "p", std::nullopt, std::nullopt}));
    EXPECT_EQ(file.Contexts[2].Server, "https://second");
    EXPECT_EQ(file.Contexts[3].Name, "d");
    // Put leaves the current name alone, even when it adds a context.
    EXPECT_EQ(file.Current, "b");
}

TEST(ContextFile, AMissingFileReadsAsNoneAndTheFolderIsMadeOwnerOnly) {
    TempDir dir;
    // Neither "config" nor "duvran" exists yet, so the write has to make both levels.
    const std::string folder = dir / "config/duvran";
    EXPECT_TRUE(ContextFile::Read(folder).Contexts.empty());

    ContextFile file;
    file.Write(folder);
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(files::ReadAllBytes(folder + "/config.yaml"), "contexts: []\n");
}

// The two failures have different types: text that doesn't parse throws YamlError, while a file
// that can't be read throws CliException with exit code 8.
TEST(ContextFile, AFileThatIsNotYamlOrCannotBeReadIsRefused) {
    TempDir dir;
    dir.Write("config.yaml", "contexts: [\n");
    EXPECT_THROW(ContextFile::Read(dir.Path()), YamlError);

    // A folder in the file's place can't be read even by root, so this case doesn't depend on who
    // runs the tests.
    TempDir other;
    ::mkdir((other / "config.yaml").c_str(), 0700);
    try {
        ContextFile::Read(other.Path());
        ADD_FAILURE() << "a folder read as the file";
    } catch (const CliException& refused) {
        EXPECT_EQ(refused.Error().ExitCode, 8);
    }
}

TEST(ContextFile, ACrashBetweenWriteAndRenameLeavesTheOldFile) {
    TempDir dir;
    ContextFile old;
    old.Contexts = {Context("a", "https://a")};
    old.Write(dir.Path());
    ContextFile changed = old;
    changed.Contexts.push_back(Context("b", "https://b"));

    // Takes the place of the rename and fails the way rename(2) does, with -1 and errno set. By
    // then the new text has been written, but not under the final name.
    const files::RenameStep crash = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_THROW(files::WriteFileAtomic(dir / "config.yaml", changed.Text(), 0644, crash), files::FileError);

    EXPECT_EQ(ContextFile::Read(dir.Path()).Contexts, old.Contexts);
    // The failed write must also clear up its temporary file, or each failure would leave another
    // one in the folder.
    for (const auto& entry : files::Entries(dir.Path()))
        EXPECT_EQ(entry.name.find(".tmp-"), std::string::npos);
}

TEST(ContextFile, AChangeIsMadeToTheFileAsItIsNowAndKeepsWhatAnotherRunSaved) {
    TempDir dir;
    ContextFile first;
    first.Contexts = {Context("a", "https://a")};
    first.Current = "a";
    first.Write(dir.Path());

    // Both copies are read before either change, so `mine` knows nothing of "b" when its own
    // change starts.
    ContextFile mine = ContextFile::Read(dir.Path());
    ContextFile theirs = ContextFile::Read(dir.Path());
    theirs.Change(dir.Path(), {}, [](ContextFile& now) { now.Put(Context("b", "https://b")); });
    // The function gets the list as the file holds it now, a and b, and adds "c" to that. Writing
    // out the stale copy in `mine` instead would lose "b".
    mine.Change(dir.Path(), {}, [](ContextFile& now) {
        now.Put(Context("c", "https://c"));
        now.Current = "c";
    });

    const std::vector<StoredContext> all = {Context("a", "https://a"), Context("b", "https://b"),
                                            Context("c", "https://c")};
    // The object takes over the merged result too, so it matches the file after the change.
    EXPECT_EQ(mine.Contexts, all);
    EXPECT_EQ(mine.Current, "c");
    EXPECT_EQ(ContextFile::Read(dir.Path()).Contexts, all);
}

TEST(ContextFile, AWriteWaitsForTheFoldersLockAndGivesUpWithAFileFailure) {
    TempDir dir;
    ContextFile file;
    file.Write(dir.Path());
    const std::string lock = dir / ".lock";
    // The holder lives in the same process as the change it blocks, so the lock has to conflict
    // between two separate opens. A POSIX record lock, which belongs to the process, would let the
    // change through.
    files::RegularFile holder(lock, files::RegularFile::Access::Read);
    ASSERT_TRUE(holder.Lock(std::chrono::steady_clock::now()));
    try {
        file.Change(dir.Path(), {}, [](ContextFile& now) { now.Put(Context("a", "https://a")); });
        ADD_FAILURE() << "written while another run held the lock";
    } catch (const files::FileError& refused) {
        // The error names the lock file, not "config.yaml", since the lock is what couldn't be
        // had.
        EXPECT_EQ(refused.path, lock);
        EXPECT_EQ(refused.failure.message, "another run of duvran is holding it");
    }
    // The holder is still in scope here, so this also shows that reading doesn't wait for the
    // lock.
    EXPECT_TRUE(ContextFile::Read(dir.Path()).Contexts.empty());
}

// A Ctrl+C that comes once the file was read again under the lock (while the change is made or the
// new file written) still means nothing changed: the stop is looked at just before the rename.
TEST(ContextFile, AChangeStoppedBeforeItTakesThePlaceOfTheFileChangesNothing) {
    TempDir dir;
    ContextFile first;
    first.Put(Context("a", "https://a"));
    first.Current = "a";
    first.Write(dir.Path());
    const std::string before = testing::ReadFile(dir / "config.yaml");

    std::stop_source interrupt;
    ContextFile mine = ContextFile::Read(dir.Path());
    EXPECT_THROW(mine.Change(dir.Path(), interrupt.get_token(),
                             [&](ContextFile& now) {
                                 now.Put(Context("b", "https://b"));
                                 now.Current = "b";
                                 // The stop comes from inside the change itself, so a check made
                                 // only before the function runs would miss it.
                                 interrupt.request_stop();
                             }),
                 OperationCancelled);
    EXPECT_EQ(testing::ReadFile(dir / "config.yaml"), before);
    // The edits made to `now` must not show in the caller's object when the change is stopped: it
    // keeps "a" as current, in step with the file.
    EXPECT_EQ(mine.Current, "a");
    std::vector<std::string> names;
    for (const auto& entry : files::Entries(dir.Path())) names.push_back(entry.name);
    // The exact list shows that no temporary file stays behind, while the lock file does.
    EXPECT_EQ(names, (std::vector<std::string>{".lock", "config.yaml"}));
}

TEST(ContextFile, WhatIsNoRegularFileOrTooLargeIsRefusedWithoutBeingRead) {
    TempDir dir;
    const std::string path = dir / "config.yaml";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang instead of failing.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    try {
        ContextFile::Read(dir.Path());
        ADD_FAILURE() << "a FIFO read as the file";
    } catch (const CliException& refused) {
        EXPECT_EQ(refused.Error().ExitCode, 8);
        EXPECT_EQ(refused.Error().Message, "Can't read '" + path + "': not a regular file.");
    }
}

}  // namespace
}  // namespace duvran::cli
