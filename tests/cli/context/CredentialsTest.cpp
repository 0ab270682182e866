// API keys across the keyring and the "credentials" file: what each keyring answer gives when the
// key is read, written, deleted and removed before a move, the file's form and rights, and the
// sentences of what may remain.
#include "cli/context/Credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/files/Files.h"
#include "support/FakeKeyring.h"
#include "support/SilentBus.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using testing::FakeKeyring;
using testing::TestShell;
using Outcome = keyring::KeyringOutcome;

const StoredContext kProd{"prod", "https://hub.ex", std::nullopt, std::nullopt, std::nullopt};

std::string CredentialsPath(TestShell& shell) {
    return files::JoinPath(shell.ConfigDirectory(), "credentials");
}

// Keeps the permission bits alone, so a regular file's 0100600 compares equal to 0600. A file that
// can't be read fails the expectation but doesn't end the test.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// Turns a key into plain text that can be compared with a literal. No key stays nullopt, which
// keeps it distinct from a key that is empty.
std::optional<std::string> Revealed(const std::optional<ApiKey>& key) {
    return key ? std::optional<std::string>(key->Reveal()) : std::nullopt;
}

// The prefix is put before the name as it stands. A colon in the context's name isn't escaped, so
// "hub.example:8443" gives an entry with two colons.
TEST(Credentials, EntryNamesAreTheContextNameAfterContext) {
    EXPECT_EQ(Credentials::EntryName("prod"), "context:prod");
    EXPECT_EQ(Credentials::EntryName("hub.example:8443"), "context:hub.example:8443");
}

// Ctrl+C while the keyring is asked ends the command, whatever the keyring then says.
TEST(Credentials, TheRunsStopWhileTheKeyringIsAskedEndsTheCommand) {
    struct Case {
        const char* name;
        std::function<void(Shell&)> call;
    } cases[] = {
        {"read", [](Shell& shell) { (void)Credentials::Read(shell, kProd); }},
        {"write", [](Shell& shell) { Credentials::Write(shell, "prod", "k"); }},
        {"delete", [](Shell& shell) { (void)Credentials::Delete(shell, "prod"); }},
        {"delete before a move",
         [](Shell& shell) {
             bool removed = false;
             (void)Credentials::DeleteBeforeMove(shell, "prod", removed);
         }},
    };
    // The shell is made anew for each case, so a stop requested in one case can't end the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        auto fake = std::make_unique<FakeKeyring>();
        // Without the stop, a read answered this way would fall back to the file and return "f",
        // as the table of ReadByWhatTheKeyringAnswers shows. The exception therefore proves that
        // the stop wins over the fallback.
        fake->ReadAnswer = Outcome::NoAnswer;
        fake->DeleteAnswer = Outcome::NoAnswer;
        fake->TakesWrites = false;
        // The hook refers to the shell that the fake is then moved into, and asks for the stop
        // from inside the keyring call, not before it.
        fake->WhileAsked = [&shell] {
            shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
        };
        shell.Keyring(std::move(fake));
        // Written straight to the file, past Credentials, so the keyring's hook isn't run before
        // the call under test.
        CredentialFile::Write(shell.ConfigDirectory(), "context:prod", "f");

        EXPECT_THROW(c.call(shell.Shell()), OperationCancelled);
        // The file's entry is as it was: the stopped write didn't put "k" there, and neither
        // delete took the entry out.
        EXPECT_EQ(Revealed(CredentialFile::Read(shell.ConfigDirectory(), "context:prod")), "f");
    }
}

// A keyring behind a bus that never answers, bounded for the test: the run goes on with the
// keyring's no-answer refusal rather than waiting.
TEST(Credentials, AKeyringThatNeverAnswersIsRefusedAfterItsBound) {
    testing::SilentBus bus;
    // The variable belongs to the whole process, so its value is put back at the end for later
    // tests. It's copied into a string because setenv may invalidate the pointer getenv gave.
    std::optional<std::string> old;
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old = set;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    TestShell shell;
    // The real keyring, not the fake, with a wait of 200 milliseconds. The bus address has to be
    // set before the keyring is asked, or it would be looked for on the session's own bus.
    shell.Keyring(std::make_unique<keyring::SecretServiceKeyring>(std::chrono::milliseconds(200)));

    // The credentials file has no entry here. With one, a keyring that doesn't answer would yield
    // the file's key and there would be no refusal to catch.
    try {
        (void)Credentials::Read(shell.Shell(), kProd);
        ADD_FAILURE() << "the key was read";
    } catch (const CliException& refused) {
        EXPECT_EQ(refused.Error(), Credentials::NoAnswer());
        EXPECT_EQ(refused.Error().Message, "Couldn't read the API key: the keyring didn't respond.");
    }
    // Shows that the refusal came after the bus was really reached, not from a failure before the
    // connection.
    EXPECT_GE(bus.Connections(), 1);
    // A variable that wasn't set is removed rather than left empty, as the two aren't the same to
    // code that reads it.
    if (old) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", old->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

TEST(Credentials, WithTheKeyringOffTheKeyGoesToAnOwnerOnlyFile) {
    TestShell shell;
    shell.Variable("DUVRAN_KEYRING", "off");
    // Preconditions of the test: the variable forbids the keyring, and the shell holds none. If
    // either failed, the key might go somewhere other than the file, and the checks below would
    // mean nothing.
    ASSERT_FALSE(Shell::SecretStoreAllowed(shell.Shell().Variables));
    ASSERT_EQ(shell.Shell().SecretStore, nullptr);

    Credentials::Write(shell.Shell(), "prod", "dvk_1");

    // The key is written without quotes. The colon in "context:prod" needs none either, as YAML
    // ends a plain key only at a colon followed by a blank.
    EXPECT_EQ(files::ReadAllBytes(CredentialsPath(shell)), "context:prod: dvk_1\n");
    EXPECT_EQ(ModeOf(CredentialsPath(shell)), 0600u);
    EXPECT_EQ(Revealed(Credentials::Read(shell.Shell(), kProd)), "dvk_1");
}

TEST(Credentials, AnOlderFileWithWiderRightsIsMadeOwnerOnlyAndKeepsItsOtherEntries) {
    TestShell shell;
    const std::string path = CredentialsPath(shell);
    files::WriteFileAtomic(path, "context:dev: \"123\"\n", 0644);
    // chmod isn't subject to the umask, so the file surely has the wider rights before the write,
    // whatever its creation gave it.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    Credentials::Write(shell.Shell(), "prod", "dvk: 2");

    EXPECT_EQ(ModeOf(path), 0600u);
    // The quotes carry meaning. Without them YAML would read 123 as a number, and "dvk: 2" holds a
    // colon and a blank, which would make it a mapping. The entry that was there keeps its place
    // before the new one.
    EXPECT_EQ(files::ReadAllBytes(path), "context:dev: \"123\"\ncontext:prod: \"dvk: 2\"\n");
    EXPECT_EQ(Revealed(CredentialFile::Read(shell.ConfigDirectory(), "context:dev")), "123");
    EXPECT_EQ(Revealed(CredentialFile::Read(shell.ConfigDirectory(), "context:prod")), "dvk: 2");
}

TEST(Credentials, ReadByWhatTheKeyringAnswers) {
    // A case expects either a key or a refusal. With neither set, the read has to return no key
    // without throwing, as for a context found in neither store.
    struct Case {
        const char* name;
        std::optional<Outcome> answer;      // none: the stored keys decide
        std::optional<std::string> stored;  // in the keyring
        std::optional<std::string> inFile;
        std::optional<std::string> key;
        std::optional<CliError> refusal;
    };
    // The command in the fix is built from the context's own address and name, so it changes if
    // kProd does.
    const CliError outOfReach(
        3,
        "Couldn't read the key of context 'prod': this session can't use the keyring, and the credentials "
        "file "
        "has no key for it.",
        std::nullopt,
        std::vector<Fix>{{"To log in from this session, run:", "duvran login https://hub.ex --name prod"}});
    const CliError noAnswer(
        3, "Couldn't read the API key: the keyring didn't respond.",
        std::vector<std::string>{
            "Unlock the keyring if it's locked, then run the command again.",
            "In a session that can't reach it, such as one over SSH, set DUVRAN_API_KEY instead.",
            "Or log in there with DUVRAN_KEYRING=off to keep the key in the credentials file."});
    // Used when the clash is between the stores. The next refusal has the same fix but another
    // sentence, for two keys that both lie in the keyring.
    const CliError twoKeys(
        3,
        "Couldn't read the key of context 'prod': the keyring and the credentials file hold different keys "
        "for it.",
        std::nullopt,
        std::vector<Fix>{
            {"To replace both with a new key, log in again:", "duvran login https://hub.ex --name prod"}});
    const CliError twoInTheKeyring(
        3, "Couldn't read the key of context 'prod': the keyring holds different keys for it.", std::nullopt,
        std::vector<Fix>{
            {"To replace both with a new key, log in again:", "duvran login https://hub.ex --name prod"}});
    // The file's key serves when the keyring gives none: out of reach, silent, absent or holding
    // an empty secret. If both stores give a key, the two must be equal: "ring-key" twice is
    // returned, while "ring-key" against "file-key" is refused. With no file entry, out of reach
    // and no answer are refusals, but an empty or missing secret is simply no key.
    const Case cases[] = {
        {"out of reach, no file entry", Outcome::OutOfReach, std::nullopt, std::nullopt, std::nullopt,
         outOfReach},
        {"out of reach, a file entry", Outcome::OutOfReach, std::nullopt, "file-key", "file-key",
         std::nullopt},
        {"no answer, no file entry", Outcome::NoAnswer, std::nullopt, std::nullopt, std::nullopt, noAnswer},
        {"no answer, a file entry", Outcome::NoAnswer, std::nullopt, "file-key", "file-key", std::nullopt},
        {"in the keyring alone", std::nullopt, "ring-key", std::nullopt, "ring-key", std::nullopt},
        {"the same key in both stores", std::nullopt, "ring-key", "ring-key", "ring-key", std::nullopt},
        // The file's was written while the keyring kept its own: which one is the context's can't be
        // told, and the keyring's may be another server's.
        {"different keys in the two stores", std::nullopt, "ring-key", "file-key", std::nullopt, twoKeys},
        {"an empty stored secret, a file entry", std::nullopt, "", "file-key", "file-key", std::nullopt},
        {"an empty stored secret, no file entry", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
        {"in neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"absent, a file entry", Outcome::Absent, std::nullopt, "file-key", "file-key", std::nullopt},
        // An old key a login couldn't clear (locked then) beside the new one, in the keyring itself.
        {"different keys in the keyring", std::nullopt, "ring-key", std::nullopt, std::nullopt, twoInTheKeyring},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_unique<FakeKeyring>();
        fake->ReadAnswer = c.answer;
        // Tests for a value, not for text, so the cases with an empty secret do put "" into the
        // keyring rather than leave the entry out.
        if (c.stored) fake->Keys["context:prod"] = *c.stored;
        // The case is picked by its name, so renaming it in the table means changing this line
        // too. The string_view makes the comparison go by text and not by pointer.
        if (std::string_view(c.name) == "different keys in the keyring") fake->Differing.insert("context:prod");
        TestShell shell;
        shell.Keyring(std::move(fake));
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:prod", *c.inFile);
        try {
            // If a case expects a refusal and none is thrown, the next line fails it. If a refusal
            // comes where none is expected, the comparison in the handler fails, since an error
            // never equals an empty optional.
            EXPECT_EQ(Revealed(Credentials::Read(shell.Shell(), kProd)), c.key);
            EXPECT_FALSE(c.refusal);
        } catch (const CliException& refused) {
            EXPECT_EQ(refused.Error(), c.refusal);
        }
    }
}

TEST(Credentials, AWrittenKeyLeavesTheFileWhenTheKeyringTakesIt) {
    auto fake = std::make_unique<FakeKeyring>();
    // Taken before the fake is moved into the shell. The move hands over the pointer and not the
    // object, so the reference stays good while the shell keeps the keyring.
    FakeKeyring& keyring = *fake;
    TestShell shell;
    shell.Keyring(std::move(fake));
    CredentialFile::Write(shell.ConfigDirectory(), "context:prod", "old");
    CredentialFile::Write(shell.ConfigDirectory(), "context:dev", "other");

    Credentials::Write(shell.Shell(), "prod", "new");

    EXPECT_EQ(keyring.Keys["context:prod"], "new");
    // Only the written context's old entry leaves the file. Had "old" stayed, the next read would
    // find it beside "new" and refuse the two as different keys.
    EXPECT_EQ(files::ReadAllBytes(CredentialsPath(shell)), "context:dev: other\n");

    // From here the keyring refuses writes, and the key has to land in the file instead of being
    // lost.
    keyring.TakesWrites = false;
    Credentials::Write(shell.Shell(), "stage", "s");
    EXPECT_EQ(Revealed(CredentialFile::Read(shell.ConfigDirectory(), "context:stage")), "s");
}

TEST(Credentials, DeleteRemovesFromBothStoresWhateverTheKeyringSays) {
    // The expected removal pairs what the keyring said with whether an entry left the file, so its
    // second value matches inFile in these cases.
    struct Case {
        const char* name;
        bool keyring;
        bool off;
        std::optional<Outcome> answer;
        bool inFile;
        KeyRemoval removal;
        std::optional<std::string> mayRemain;
    };
    // A sentence is due only where the keyring's contents stay unknown: not asked, out of reach or
    // no answer. Done, NotFound and Absent leave nothing to warn about, even if the file held a
    // key.
    const Case cases[] = {
        {"removed from the keyring", true, false, std::nullopt, false, {Outcome::Done, false}, std::nullopt},
        {"in neither store", true, false, Outcome::NotFound, false, {Outcome::NotFound, false}, std::nullopt},
        {"no keyring on this machine",
         false,
         false,
         std::nullopt,
         true,
         {Outcome::Absent, true},
         std::nullopt},
        {"keyring off",
         false,
         true,
         std::nullopt,
         true,
         {Outcome::NotAsked, true},
         "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'prod' may remain in it."},
        {"out of reach",
         true,
         false,
         Outcome::OutOfReach,
         true,
         {Outcome::OutOfReach, true},
         "Keyring out of reach: a key for context 'prod' may remain in it."},
        {"no answer",
         true,
         false,
         Outcome::NoAnswer,
         false,
         {Outcome::NoAnswer, false},
         "Keyring didn't respond: a key for context 'prod' may remain in it."},
        {"a keyring that is absent",
         true,
         false,
         Outcome::Absent,
         false,
         {Outcome::Absent, false},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        if (c.keyring) {
            auto fake = std::make_unique<FakeKeyring>();
            // The key is there in each case with a keyring, so a case without a scripted answer
            // really deletes it and reports Done.
            fake->Keys["context:prod"] = "k";
            fake->DeleteAnswer = c.answer;
            shell.Keyring(std::move(fake));
        }
        // Upper case here and lower case in the other tests: both spellings turn the keyring off.
        if (c.off) shell.Variable("DUVRAN_KEYRING", "OFF");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:prod", "f");

        const KeyRemoval removal = Credentials::Delete(shell.Shell(), "prod");

        EXPECT_EQ(removal, c.removal);
        // Holds for the whole table: the file's entry is gone even when the keyring was off, out
        // of reach or silent. DeleteBeforeMove differs in this.
        EXPECT_FALSE(CredentialFile::Read(shell.ConfigDirectory(), "context:prod"));
        EXPECT_EQ(Credentials::MayRemain(removal.Keyring, "prod"), c.mayRemain);
    }
}

// A keyring out of reach still lets the file's key go; one not asked, that kept the key or didn't
// answer leaves both stores as they are.
TEST(Credentials, DeleteBeforeMoveClearsWhatThisRunCanReach) {
    // The outcome tells how the keyring stands after the attempt. A key that was deleted gives
    // NotFound, and Done here means that the key is still found after its delete.
    struct Case {
        const char* name;
        bool keyring;
        bool off;
        std::optional<Outcome> deleteAnswer;
        bool keepsKey;
        Outcome outcome;
        bool removed;
        bool fileKept;
    };
    // The file's entry goes only where the outcome is NotFound; with the other outcomes in this
    // table it stays and removed is false. So a move doesn't lose the file's key while the
    // keyring's part is unsettled.
    const Case cases[] = {
        {"keyring off", false, true, std::nullopt, false, Outcome::NotAsked, false, true},
        {"no keyring on this machine", false, false, std::nullopt, false, Outcome::NotFound, true, false},
        {"removed from the keyring", true, false, std::nullopt, false, Outcome::NotFound, true, false},
        {"still in the keyring after the delete", true, false, std::nullopt, true, Outcome::Done, false,
         true},
        {"out of reach", true, false, Outcome::OutOfReach, false, Outcome::OutOfReach, false, true},
        {"no answer", true, false, Outcome::NoAnswer, false, Outcome::NoAnswer, false, true},
        {"only in the file", true, false, Outcome::NotFound, false, Outcome::NotFound, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        if (c.keyring) {
            auto fake = std::make_unique<FakeKeyring>();
            // A scripted answer needs no stored key, and the case "only in the file" needs the
            // keyring to be empty.
            if (!c.deleteAnswer) fake->Keys["context:prod"] = "k";
            fake->DeleteAnswer = c.deleteAnswer;
            fake->KeepsDeletedKeys = c.keepsKey;
            shell.Keyring(std::move(fake));
        }
        if (c.off) shell.Variable("DUVRAN_KEYRING", "off");
        CredentialFile::Write(shell.ConfigDirectory(), "context:prod", "f");

        // Starts as true, so a call that forgot to set it would fail the cases that expect false.
        bool removed = true;
        EXPECT_EQ(Credentials::DeleteBeforeMove(shell.Shell(), "prod", removed), c.outcome);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:prod").has_value(), c.fileKept);
    }
}

// A move that removed the context's key from the keyring and is not saved puts the key back where
// it was read. Where the keyring doesn't take it back, the credentials file keeps it (written there
// first), or keeps the other key it held for the context, and the run says which: never that a key
// may remain, of the key the run holds.
TEST(Credentials, AKeyAMoveTookIsPutBackWhereItLayElseTheFileKeepsIt) {
    // The last three fields are the state after the key was taken and given back: the keyring's
    // entry, the file's entry and the exact text on standard error.
    struct Case {
        const char* name;
        bool takesPutBacks;
        std::optional<std::string> inFile;
        std::optional<std::string> keyringAfter;
        std::optional<std::string> fileAfter;
        std::string warning;
    };
    const std::string kept =
        "warning: Keyring didn't take the key of context 'prod' back: it's kept in the credentials file.\n";
    // In the last case "file-key" stays and "ring-key" isn't written over it, so the warning has
    // to speak of the context's other key. When the file holds nothing or the same key, it ends up
    // with "ring-key" and the shorter sentence is true.
    const Case cases[] = {
        {"taken back", true, std::nullopt, "ring-key", std::nullopt, ""},
        {"taken back, the same key in the file", true, "ring-key", "ring-key", "ring-key", ""},
        {"not taken back", false, std::nullopt, std::nullopt, "ring-key", kept},
        {"not taken back, the same key in the file", false, "ring-key", std::nullopt, "ring-key", kept},
        {"not taken back, another key in the file", false, "file-key", std::nullopt, "file-key",
         "warning: Keyring didn't take the key of context 'prod' back: the credentials file keeps the "
         "context's other key.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_unique<FakeKeyring>();
        // Kept to look into the keyring after the shell has taken it over.
        FakeKeyring& keyring = *fake;
        keyring.Keys["context:prod"] = "ring-key";
        keyring.TakesPutBacks = c.takesPutBacks;
        TestShell shell;
        shell.Keyring(std::move(fake));
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:prod", *c.inFile);
        {
            // The inner block ends the change before the stores are looked at, so the checks also
            // see whatever its end does to them.
            KeyChange change(shell.Shell(), "prod", true);
            bool removed = false;
            change.RemoveBeforeMove(removed);
            // Taking back means something only if the key was really taken first.
            EXPECT_TRUE(removed);
            change.TakeBack();
        }
        const auto inKeyring = keyring.Keys.find("context:prod");
        EXPECT_EQ(inKeyring != keyring.Keys.end() ? std::optional(inKeyring->second) : std::nullopt,
                  c.keyringAfter);
        if (c.takesPutBacks) {
            // The place recorded when the key was read has to come back with it, so the key
            // returns to where it lay and not merely to an entry of the same name.
            EXPECT_EQ(keyring.PutBacks, (std::vector<std::pair<std::string, std::string>>{
                                            {"context:prod", "place of context:prod"}}));
        }
        EXPECT_EQ(Revealed(CredentialFile::Read(shell.ConfigDirectory(), "context:prod")), c.fileAfter);
        // Compares the whole stream, so a key taken back must print nothing at all.
        EXPECT_EQ(shell.Error(), c.warning);
        EXPECT_EQ(shell.Error().find("may remain"), std::string::npos);
    }
}

TEST(CredentialFile, ARootThatIsNotAMappingIsReplacedAndAMissingEntryWritesNothing) {
    TestShell shell;
    const std::string path = CredentialsPath(shell);
    // Valid YAML, but a list at the root, so it can't hold entries. Reading and deleting treat it
    // as having none and leave its bytes alone; only a write replaces it.
    files::WriteFileAtomic(path, "- a\n", 0600);
    EXPECT_FALSE(CredentialFile::Read(shell.ConfigDirectory(), "context:prod"));
    EXPECT_FALSE(CredentialFile::Delete(shell.ConfigDirectory(), "context:prod"));
    EXPECT_EQ(files::ReadAllBytes(path), "- a\n");

    CredentialFile::Write(shell.ConfigDirectory(), "context:prod", "k");
    EXPECT_EQ(files::ReadAllBytes(path), "context:prod: k\n");
    EXPECT_TRUE(CredentialFile::Delete(shell.ConfigDirectory(), "context:prod"));
    // Deleting the last entry leaves an empty mapping in the file rather than removing the file.
    EXPECT_EQ(files::ReadAllBytes(path), "{}\n");
}

}  // namespace
}  // namespace duvran::cli
