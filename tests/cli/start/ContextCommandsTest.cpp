// The context commands run whole through the runner: what each prints, what it leaves in
// "config.yaml" and the key stores, its refusals, and the production check of `set --env`.
#include "cli/start/ContextCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/context/Credentials.h"
#include "cli/session/ProbeCommands.h"
#include "platform/files/Files.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using testing::FakeKeyring;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

StoredContext Context(std::string name, std::string server, std::optional<std::string> project = std::nullopt,
                      std::optional<std::string> environment = std::nullopt,
                      std::optional<std::string> fingerprint = std::nullopt) {
    return StoredContext{std::move(name), std::move(server), std::move(project), std::move(environment),
                         std::move(fingerprint)};
}

// A missing file reads as "(none)", so a before and after comparison also fails when a refused
// command creates "config.yaml" where there was none. The bytes are compared as they are, which
// catches a rewrite that changes the layout but not the meaning.
std::string ConfigText(const TestShell& shell) {
    const std::string path = shell.ConfigDirectory() + "/config.yaml";
    return std::filesystem::exists(path) ? files::ReadAllBytes(path) : "(none)";
}

// The whole error text of a run that finds no context at all. It differs from NoContextNamed,
// which answers for a name that is given or recorded as current but isn't stored.
const std::string kNoContext =
    "error: No current context.\n       To log in, run:\n         duvran login <server>\n";

// Holds the complete message with its closing newline, so a test can compare it alone, append it
// to an earlier run's errors, or match it as the end of the collected text.
std::string NoContextNamed(const std::string& name) {
    return "error: There is no context '" + name +
           "'.\n       List the contexts with:\n         duvran context list\n";
}

TEST(ContextList, ListsTheContextsAndMarksTheCurrentOne) {
    {
        // Without contexts the command still succeeds. The sentence goes to the error stream and
        // the output stays empty, so a script that reads the output gets no line it could take for
        // a context name.
        auto run = testing::RunInProcess({"context", "list"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "No contexts on this machine.\n");
    }
    TestShell shell;
    StoreContexts(shell,
                  {Context("dev", "https://dev.example", "shop", "test"),
                   Context("prod", "https://ops:pw@prod.example")},
                  "prod");
    const auto table = shell.Run({"context", "list"});
    const auto names = shell.Run({"context", "list", "-q"});
    const auto rows = shell.Run({"context", "list", "--no-headers", "-o", "json"});

    // A column is as wide as its longest cell plus three spaces, headers included: ENVIRONMENT has
    // 11 letters, so 'test' is padded to 14. Without headers the rows alone set the width, and the
    // same cell is padded to 7. A change to the padding has to keep both forms in step.
    EXPECT_EQ(table.Out,
              "NAME   SERVER                 PROJECT   ENVIRONMENT   CURRENT\n"
              "dev    https://dev.example    shop      test          -\n"
              "prod   https://prod.example   -         -             *\n");
    // Output adds up over the runs of one TestShell: the second result holds the first table
    // followed by its own lines. Each expectation therefore starts from the output of the run
    // before, and the order of the three runs matters.
    EXPECT_EQ(names.Out, table.Out + "dev\nprod\n");
    EXPECT_EQ(rows.Out, names.Out +
                            "dev    https://dev.example    shop   test   -\n"
                            "prod   https://prod.example   -      -      *\n");
}

// A file of the configuration folder that can't be read is named, with the line of its fault; a
// "config.yaml" link that leads nowhere is a broken link, not a machine without contexts.
TEST(ContextList, ABrokenConfigurationFileIsNamedWithItsLine) {
    // The file to spoil is kept apart from the words to run, because the two files are read by
    // different commands. The line is text, since it's pasted into the expected message.
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::string> words;
        std::string line;
    };
    // Each text leaves something open, and the line expected is the one where it was opened. The
    // bracket of "[x" stands on the fourth line of its text, the lone quote of "'k" on the first
    // of the other.
    const Case cases[] = {
        {"config.yaml",
         "config.yaml",
         "current: a\ncontexts:\n  - name: a\n    server: [x\n",
         {"context", "list"},
         "4"},
        {"credentials", "credentials", "context:a: 'k\n", {"context", "show"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // 'context show' has to find a current context before the faulty credentials can matter,
        // so that case stores a good "config.yaml" first. The other case overwrites that very
        // file, and storing contexts there would be lost.
        if (std::string_view(c.file) != "config.yaml")
            StoreContexts(shell, {Context("a", "https://a.example")}, "a");
        const std::string path = shell.ConfigDirectory() + "/" + c.file;
        files::WriteFileAtomic(path, c.text);

        const auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 8);
        // The start and the end of the message are fixed, while the YAML reader's own description
        // between them is left open. The path must be the full one, as both files live in the same
        // folder.
        EXPECT_TRUE(
            run.Error.starts_with("error: Couldn't read a document as YAML.\n"
                                  "       At line " +
                                  c.line + " of '" + path + "': "))
            << run.Error;
        EXPECT_TRUE(run.Error.ends_with("\n       Check the file and run the command again.\n")) << run.Error;
        EXPECT_EQ(run.Out, "");
    }

    TestShell shell;
    const std::string path = shell.ConfigDirectory() + "/config.yaml";
    // The target is never created, and create_symlink doesn't ask for it to exist. A plain
    // existence check follows the link and reports false, just as for a missing file, so the
    // command has to tell the two apart to give this error instead of "No contexts on this
    // machine."
    std::filesystem::create_symlink(shell.ConfigDirectory() + "/moved.yaml", path);
    const auto run = shell.Run({"context", "list"});
    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Error, "error: Can't read '" + path + "': broken link to '" + shell.ConfigDirectory() +
                             "/moved.yaml'.\n");
}

TEST(ContextUse, MakesAKnownContextCurrent) {
    TestShell shell;
    StoreContexts(shell, {Context("a", "https://a.example"), Context("b", "https://b.example")}, "a");

    // 'B' differs from the stored 'b' in case alone, which shows that names are matched exactly.
    // The file is read again after the refusal to prove that the current context didn't move.
    const auto unknown = shell.Run({"context", "use", "B"});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_EQ(unknown.Error, NoContextNamed("B"));
    EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Current, "a");

    const auto used = shell.Run({"context", "use", "b"});
    EXPECT_EQ(used.ExitCode, 0);
    EXPECT_EQ(used.Out, "Context 'b' is now current.\n");
    EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Current, "b");
}

TEST(ContextShow, ShowsTheContextAndItsKeyId) {
    // The expected output is compared whole, so a case also fails when a line too many appears,
    // such as one that holds the secret part of a key.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string out;
    };
    const std::string fingerprint(64, 'c');
    // Values start two spaces after the longest label shown. "Platform authority:" has 19
    // characters, which puts them at 21; the bare context has no such row, so "Environment:" with
    // 12 puts them at 14. An absent project, environment or key reads 'none' in the text form and
    // null in JSON, but an absent fingerprint drops its row from the text form.
    const Case cases[] = {
        {"the current one",
         {"context", "show"},
         "Context:             full\n"
         "Server:              https://hub.example\n"
         "Project:             shop\n"
         "Environment:         test\n"
         "Key:                 k7\n"
         "Platform authority:  " +
             fingerprint + "\n"},
        {"a bare one",
         {"context", "show", "bare"},
         "Context:      bare\nServer:       https://hub.example\nProject:      none\nEnvironment:  none\n"
         "Key:          none\n"},
        {"as json",
         {"context", "show", "bare", "-o", "json"},
         "{\n  \"name\": \"bare\",\n  \"server\": \"https://hub.example\",\n  \"project\": null,\n"
         "  \"environment\": null,\n  \"keyId\": null,\n  \"authorityFingerprint\": null\n}\n"},
        {"as yaml",
         {"context", "show", "-o", "yaml"},
         "name: full\nserver: https://hub.example\nproject: shop\nenvironment: test\nkeyId: k7\n"
         "authorityFingerprint: " +
             fingerprint + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // 'bare' does have a key, yet its id is shown as 'none' or null: "dvn_k8" has one
        // underscore, so no id can be cut from it. "dvn_k7_secret" yields k7. A key without a
        // readable id thus looks the same here as no key.
        KeysIn(shell, {{"full", "dvn_k7_secret"}, {"bare", "dvn_k8"}});
        StoreContexts(shell,
                      {Context("full", "https://hub.example", "shop", "test", fingerprint),
                       Context("bare", "https://hub.example")},
                      "full");
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

TEST(ContextShow, AMissingContextOrAnUnreadableKeyIsRefused) {
    EXPECT_EQ(testing::RunInProcess({"context", "show"}).Error, kNoContext);

    TestShell shell;
    // Reads now get no answer from the keyring, for both runs on this shell. The first must still
    // fail on the missing context 'gone' alone, which shows that the context is looked up before a
    // key problem is reported.
    KeysIn(shell, {}).ReadAnswer = keyring::KeyringOutcome::NoAnswer;
    StoreContexts(shell, {Context("a", "https://hub.example")}, "gone");
    const auto gone = shell.Run({"context", "show"});
    EXPECT_EQ(gone.ExitCode, 2);
    EXPECT_EQ(gone.Error, NoContextNamed("gone"));

    // Naming a stored context gets past the lookup, so the silent keyring now decides the result:
    // exit code 3 instead of the 2 of an unknown name. An unanswered read must not be shown as
    // "Key: none", which would claim that there is no key.
    const auto locked = shell.Run({"context", "show", "a"});
    EXPECT_EQ(locked.ExitCode, 3);
    // Errors add up over the runs of a shell too, so the text still begins with the refusal of
    // 'gone' and only its end is compared.
    EXPECT_TRUE(
        locked.Error.ends_with("error: Couldn't read the API key: the keyring didn't respond.\n"
                               "       Unlock the keyring if it's locked, then run the command again.\n"
                               "       In a session that can't reach it, such as one over SSH, set "
                               "DUVRAN_API_KEY instead.\n"
                               "       Or log in there with DUVRAN_KEYRING=off to keep the key in the "
                               "credentials file.\n"))
        << locked.Error;
}

TEST(ContextCommands, AKeyIdIsTheTextBetweenTheFirstTwoUnderscores) {
    // Later underscores belong to the rest of the key: "dvn_k1_a_b" gives k1, the same as
    // "dvn_k1_secret". With one underscore, with none, or with nothing between the first two as in
    // "dvn__x", the result is nullopt and not an empty id. A missing key is accepted and gives
    // nullopt as well.
    const std::pair<std::optional<std::string_view>, std::optional<std::string>> cases[] = {
        {"dvn_k1_secret", "k1"}, {"dvn_k1_a_b", "k1"}, {"dvn_k1", std::nullopt},     {"dvn__x", std::nullopt},
        {"plain", std::nullopt}, {"", std::nullopt},   {std::nullopt, std::nullopt},
    };
    for (const auto& [key, id] : cases) {
        SCOPED_TRACE(key.value_or("(none)"));
        EXPECT_EQ(ContextCommands::KeyId(key), id);
    }
}

TEST(ContextSet, RefusesAnEmptyValueOrNothingToChange) {
    TestShell shell;
    StoreContexts(shell, {Context("a", "https://hub.example", "p")}, "a");
    const std::string before = ConfigText(shell);
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // An empty value is refused even beside a good one: the second case gives a valid --server,
    // and none of it may be saved. The last case passes the option checks and fails on the name,
    // so its message is the one about the context.
    const Case cases[] = {
        {{"context", "set", "--project", ""},
         "error: Option '--project' needs a value.\n       To see options, run:\n         duvran context set "
         "--help\n"},
        {{"context", "set", "a", "--env", "", "--server", "https://x.example"},
         "error: Option '--env' needs a value.\n       To see options, run:\n         duvran context set "
         "--help\n"},
        {{"context", "set"}, "error: Nothing to change: give --server, --project or --env.\n"},
        {{"context", "set", "b", "--project", "q"}, NoContextNamed("b")},
    };
    for (const Case& c : cases) {
        // The word counts are 4, 7, 2 and 5, so the count alone tells which case failed. A new
        // case needs a count of its own, or a name, to stay recognisable.
        SCOPED_TRACE(c.words.size());
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Error.ends_with(c.error)) << run.Error;
    }
    // One comparison after the loop covers all four refusals, since they share the shell and its
    // file.
    EXPECT_EQ(ConfigText(shell), before);
}

TEST(ContextSet, ChangesTheProjectAndEnvironmentAndKeepsTheCurrentContext) {
    TestShell shell;
    StoreContexts(shell, {Context("a", "https://a.example", "p", "e"), Context("b", "https://b.example")},
                  "a");

    // The context changed is deliberately not the current one. Naming it must neither make it
    // current nor touch 'a', and the index 1 below also pins that an update keeps the context's
    // place in the file.
    const auto run = shell.Run({"context", "set", "b", "--project", "shop", "--env", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Context 'b' updated (project shop, environment dev).\n");
    EXPECT_EQ(run.Error, "");  // not logged in to b's server: nothing to ask
    const auto file = ContextFile::Read(shell.ConfigDirectory());
    EXPECT_EQ(file.Current, "a");
    EXPECT_EQ(file.Contexts.at(1), Context("b", "https://b.example", "shop", "dev"));
}

// Values YAML readers fold or refuse are escaped in "config.yaml", which every later command can
// still read.
TEST(ContextSet, AValueYamlWouldNotReadBackKeepsTheFileReadable) {
    for (const std::string value : {"orders\u2028eu", "orders\u2029eu",
                                    "orders\xEF\xBF\xBE"
                                    "eu",
                                    "orders\xEF\xBF\xBF"
                                    "eu"}) {
        SCOPED_TRACE(value);
        TestShell shell;
        StoreContexts(shell, {Context("a", "https://a.example")}, "a");

        const auto set = shell.Run({"context", "set", "--project", value, "--env", value});
        EXPECT_EQ(set.ExitCode, 0) << set.Error;
        // A second command has to read the file that the first one wrote. Had the value been
        // written raw, the set would still succeed and the fault would only show here.
        const auto list = shell.Run({"context", "list", "--no-headers"});

        EXPECT_EQ(list.ExitCode, 0) << list.Error;
        // The line and paragraph separators are written out on the table as in the line above it.
        const std::string shown = value == "orders\u2028eu"   ? "orders\\u2028eu"
                                  : value == "orders\u2029eu" ? "orders\\u2029eu"
                                                              : value;
        EXPECT_EQ(list.Out, set.Out + "a   https://a.example   " + shown + "   " + shown + "   *\n");
        // The escapes belong to the file and the table, not to the value: once read back, project
        // and environment must equal the original bytes.
        EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Contexts.at(0),
                  Context("a", "https://a.example", value, value));
    }
}

TEST(ContextSet, TheSameServerWrittenAnotherWayKeepsTheKeyAndThePin) {
    TestShell shell;
    FakeKeyring& keyring = KeysIn(shell, {{"a", "key"}});
    const std::string fingerprint(64, 'd');
    StoreContexts(shell, {Context("a", "https://hub.example", std::nullopt, std::nullopt, fingerprint)}, "a");

    const auto run = shell.Run({"context", "set", "--server", "HTTPS://HUB.example:443/"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Context 'a' updated (server HTTPS://HUB.example:443/).\n");
    EXPECT_EQ(keyring.Keys.at("context:a"), "key");
    // The address is stored as it was typed, not in the normal form used to compare it, and the
    // fingerprint stays beside it.
    EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Contexts.at(0),
              Context("a", "HTTPS://HUB.example:443/", std::nullopt, std::nullopt, fingerprint));
}

TEST(ContextSet, ANewServerRemovesTheKeyAndThePin) {
    TestShell shell;
    // The fingerprint belongs to the old server just as the key does, so both must go in the move.
    // The project is set to show the opposite: it isn't tied to the server and stays.
    StoreContexts(shell, {Context("a", "https://old.example", "p", std::nullopt, std::string(64, 'd'))}, "a");
    CredentialFile::Write(shell.ConfigDirectory(), "context:a", "key");

    const auto run = shell.Run({"context", "set", "--server", "https://new.example"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The message names the old server for the removed key and the new one for the login. The
    // suggested command carries --name a, so that the login fills this context again.
    EXPECT_EQ(run.Out,
              "Context 'a' updated (server https://new.example).\n"
              "Its stored key for https://old.example was removed.\n"
              "\n"
              "To log in to https://new.example, run:\n"
              "  duvran login https://new.example --name a\n");
    EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a"), std::nullopt);
    EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Contexts.at(0),
              Context("a", "https://new.example", "p"));
}

// A keyring that may still keep the old server's key after the removal (it kept it, didn't answer,
// or this session can't reach it) would hand it to a later run for the new server: the move is
// refused, and the context keeps its server and the file its key. Nothing goes to the new server.
TEST(ContextSet, ANewServerIsRefusedWhileTheKeyringMayKeepTheOldKey) {
    using Outcome = keyring::KeyringOutcome;
    // An empty deleteAnswer leaves the fake to answer for itself, and keepsDeletedKeys then makes
    // it hold on to the key all the same. That case shows why a removal can't be taken at its
    // word: the key has to be looked for again afterwards.
    struct Case {
        const char* name;
        std::optional<Outcome> deleteAnswer;
        bool keepsDeletedKeys;
        std::string error;
    };
    const std::string cantRemove =
        "error: Can't change the server of context 'a': its stored key couldn't be removed.\n"
        "       Unlock the keyring if it's locked, then run the command again.\n";
    const Case cases[] = {
        {"still there", std::nullopt, true, cantRemove},
        {"no answer", Outcome::NoAnswer, false, cantRemove},
        {"out of reach", Outcome::OutOfReach, false,
         "error: Can't change the server of context 'a': this session can't use the keyring to remove its "
         "key.\n"
         "       Run the command again in a session that can use the keyring.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // The hub stands in as the new server, so that a request sent there before the refusal
        // would be recorded. With an unreachable address such a request would go unnoticed.
        TestHub hub;
        FakeKeyring& keyring = KeysIn(shell, {{"a", "key"}});
        keyring.DeleteAnswer = c.deleteAnswer;
        keyring.KeepsDeletedKeys = c.keepsDeletedKeys;
        StoreContexts(shell, {Context("a", "https://old.example")}, "a");
        // A second copy of the key lies in the file. It must survive the refusal, or the context
        // would stay on its old server with one of its keys gone, so the file's copy can't be
        // given up before the keyring's removal is certain.
        CredentialFile::Write(shell.ConfigDirectory(), "context:a", "key");
        const std::string before = ConfigText(shell);

        const auto run = shell.Run({"context", "set", "--server", hub.Url()});

        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(ConfigText(shell), before);
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a")->Reveal(), "key");
        EXPECT_TRUE(hub.Requests().empty());
    }
}

// Kept out of the keyring, a change that would leave behind the key the keyring may keep for the
// context is refused and changes nothing: a move to another server (a later run with the keyring
// would send the old server's key to the new one), and a rename that finds no key in the file (the
// keyring may keep the context's only key, which the run can't move).
TEST(ContextCommands, KeptOutOfTheKeyringAChangeThatWouldLeaveItsKeyBehindIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> inFile;
        std::string error;
    };
    // The first case has a key in the file and is refused even so, because a file key says nothing
    // about what the keyring holds. The rename is refused just because the file has none; with one
    // there it goes through, as a later test shows.
    const Case cases[] = {
        {"context set --server",
         {"context", "set", "--server", "https://new.example"},
         "key",
         "error: Can't change the server of context 'a': DUVRAN_KEYRING=off keeps this run out of the "
         "keyring, so a key kept there for the context can't be removed.\n"
         "       Run the command again without DUVRAN_KEYRING=off.\n"},
        {"context rename, no key in the file",
         {"context", "rename", "a", "b"},
         std::nullopt,
         "error: Can't rename context 'a': DUVRAN_KEYRING=off keeps this run out of the keyring, so a key "
         "kept there for the context can't be moved.\n"
         "       Run the command again without DUVRAN_KEYRING=off.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        shell.Variable("DUVRAN_KEYRING", "off");
        StoreContexts(shell, {Context("a", "https://old.example", "p", std::nullopt, std::string(64, 'd'))},
                      "a");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:a", *c.inFile);
        const std::string before = ConfigText(shell);

        const auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(ConfigText(shell), before);
        // The file is checked both ways: the key that was there must remain, and where there was
        // none the refusal must not have written one.
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a"),
                  c.inFile ? std::optional<ApiKey>(ApiKey(*c.inFile)) : std::nullopt);
    }
}

// Ctrl+C while the keyring is asked to remove the key before a move, its answer lost: the key the
// removal may have taken is put back, and the context stays on its server with it.
TEST(ContextSet, ACtrlCWhileTheKeyIsRemovedPutsItBack) {
    struct Case {
        const char* name;
        int call;  // the keyring's calls: the key read first, its removal, the read after it
        bool inFile;
    };
    const Case cases[] = {
        {"while it is removed", 2, false},
        {"while it is read again", 3, false},
        {"while it is removed, a copy in the file too", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        FakeKeyring& keyring = KeysIn(shell, {{"a", "ka"}});
        // A cut call still takes effect in the fake, but its caller doesn't learn the result. The
        // command can't know whether the key is gone, so it has to act as if it were and store it
        // again.
        keyring.LosesCutAnswers = true;
        // The hook runs once for each keyring call, and the counter lives in the lambda, so it
        // starts at zero for each case: with call 2 the read passes and the removal is
        // interrupted. The test is for equality, so the later calls that put the key back don't
        // request another interrupt.
        keyring.WhileAsked = [&shell, &c, asked = 0]() mutable {
            if (++asked == c.call) shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
        };
        StoreContexts(shell, {Context("a", "https://old.example")}, "a");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:a", "ka");
        const std::string before = ConfigText(shell);

        const auto run = shell.Run({"context", "set", "--server", "https://new.example"});

        // 130 is the shell convention for a run ended by Ctrl+C: 128 plus the number of SIGINT, 2.
        // Putting the key back doesn't turn the run into a success.
        EXPECT_EQ(run.ExitCode, 130) << run.Error;
        keyring.WhileAsked = nullptr;
        EXPECT_EQ(ConfigText(shell), before);
        // The whole map is compared, so the key must be back under its own name with its old value
        // and nothing else left beside it. The file's copy is checked separately, as restoring one
        // store must not add to the other.
        EXPECT_EQ(keyring.Keys, (std::map<std::string, std::string, std::less<>>{{"context:a", "ka"}}));
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a"),
                  c.inFile ? std::optional<ApiKey>(ApiKey("ka")) : std::nullopt);
    }
}

TEST(ContextSet, AnEnvironmentIsCheckedOnTheHub) {
    struct Case {
        const char* name;
        HubReply reply;
        std::string warning;
    };
    // The three replies give the three outcomes: a warning to use --env, silence, and a warning
    // that the check failed. A 404 must not pass for "not production", or a user could take a
    // production environment for an ordinary one.
    const Case cases[] = {
        {"production", HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":true}})"),
         "warning: 'prod' is a production environment: every write to it needs --env prod.\n"},
        {"not production", HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":false}})"), ""},
        {"not readable", HubReply::Json(404, R"({"code":"not_found"})"),
         "warning: Couldn't check whether environment 'prod' is a production environment.\n"
         "         Check it with:\n"
         "           duvran describe environment prod\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/environments/prod", c.reply);
        TestShell shell;
        KeysIn(shell, {{"a", "key"}});
        StoreContexts(shell, {Context("a", hub.Url())}, "a");

        const auto run = shell.Run({"context", "set", "--env", "prod"});

        // The check only informs. Even when the hub can't answer it, the command succeeds and the
        // environment is saved, so the exit code and the output are the same in all three cases.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Error, c.warning);
        EXPECT_EQ(run.Out, "Context 'a' updated (environment prod).\n");
        // ASSERT rather than EXPECT, since the next line indexes the first request and would read
        // past the end of an empty list. Exactly one request also rules out a retry after the 404.
        ASSERT_EQ(hub.Requests().size(), 1u);
        EXPECT_EQ(hub.Requests()[0].Header("Authorization"), "Bearer key");
    }
}

TEST(ContextRename, MovesTheContextAndItsKey) {
    TestShell shell;
    FakeKeyring& keyring = KeysIn(shell, {{"a", "ka"}});
    StoreContexts(shell, {Context("a", "https://a.example", "p"), Context("b", "https://b.example")}, "a");

    // The new name is checked against all contexts, the renamed one included, so a rename to
    // itself is refused and not treated as done. This and the next two refusals run before the
    // real rename and share its shell, so a change left by one of them would show in the final
    // state.
    const auto same = shell.Run({"context", "rename", "a", "a"});
    EXPECT_EQ(same.ExitCode, 2);
    EXPECT_EQ(same.Error, "error: Context 'a' already exists. Choose another name.\n");
    const auto missing = shell.Run({"context", "rename", "x", "y"});
    EXPECT_EQ(missing.ExitCode, 2);
    // The refusal of the first run is still at the front of the collected errors, so it's part of
    // what is expected here. Refusals add nothing to the output, which is why the rename below can
    // compare its output whole.
    EXPECT_EQ(missing.Error, same.Error + NoContextNamed("x"));
    const auto empty = shell.Run({"context", "rename", "a", ""});
    EXPECT_EQ(empty.ExitCode, 2);
    EXPECT_TRUE(empty.Error.ends_with("error: '' isn't a context name. Use a name such as 'staging'.\n"));

    const auto run = shell.Run({"context", "rename", "a", "c"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Context 'a' renamed to 'c'.\n");
    const auto file = ContextFile::Read(shell.ConfigDirectory());
    // The recorded current name has to follow the rename, or it would point to a context that no
    // longer exists. The comparison of the list also fixes the order: 'b' now stands before the
    // renamed context.
    EXPECT_EQ(file.Current, "c");
    EXPECT_EQ(file.Contexts,
              (std::vector{Context("b", "https://b.example"), Context("c", "https://a.example", "p")}));
    EXPECT_EQ(keyring.Keys, (std::map<std::string, std::string, std::less<>>{{"context:c", "ka"}}));
}

// A key left under the new name, which no context holds, is no key of the renamed context: a
// context without a key stays without one, in either store.
TEST(ContextRename, AKeyLeftUnderTheNewNameIsNotInherited) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "the context has a key" : "the context has none");
        TestShell shell;
        FakeKeyring& keyring = KeysIn(shell, {{"c", "stray"}});
        // The map holds full names such as "context:a", while KeysIn takes the bare context name
        // and adds the prefix. Writing to the map directly needs the prefix, or the commands
        // wouldn't find the key.
        if (keyed) keyring.Keys["context:a"] = "ka";
        StoreContexts(shell, {Context("a", "https://a.example")}, "a");
        CredentialFile::Write(shell.ConfigDirectory(), "context:c", "stray too");

        const auto run = shell.Run({"context", "rename", "a", "c"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // With a key of its own the context ends with "ka" in place of "stray"; without one the
        // keyring ends empty. The stray copy in the file must go in both cases, even when the
        // moved key went to the keyring.
        const std::map<std::string, std::string, std::less<>> after =
            keyed ? std::map<std::string, std::string, std::less<>>{{"context:c", "ka"}}
                  : std::map<std::string, std::string, std::less<>>{};
        EXPECT_EQ(keyring.Keys, after);
        EXPECT_FALSE(CredentialFile::Read(shell.ConfigDirectory(), "context:c").has_value());
    }
}

// Ctrl+C while the keyring does each of the rename's calls in turn, the keyring doing what it was
// asked and its answer lost: the key ends under the one name a context holds, never under both.
TEST(ContextRename, ACtrlCWhileTheKeyringIsAskedLeavesTheKeyUnderOneName) {
    using Keys = std::map<std::string, std::string, std::less<>>;
    struct Case {
        const char* name;
        int call;  // the keyring's calls: the old name's key read, the new name cleared, the key stored
                   // under it, and (once config.yaml is saved) the old name's removed
        const char* holder;  // the context's name afterwards
        bool stray;          // another key is left under the new name before
    };
    // Saving "config.yaml" is the turning point. Cut at call 2 or 3, the file still says 'a', so
    // the rename is undone and the key stays with 'a'. Cut at call 4, it already says 'c', so the
    // old name's key must be gone and the rename stands.
    const Case cases[] = {
        {"while the new name is cleared", 2, "a", false},
        {"while the new name's stray key is removed", 2, "a", true},
        {"while the key is stored under the new name", 3, "a", false},
        {"while the key is stored under the new name, a stray key there before", 3, "a", true},
        {"while the old name's key is removed", 4, "c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        FakeKeyring& keyring = KeysIn(shell, {{"a", "ka"}});
        if (c.stray) keyring.Keys["context:c"] = "stray";
        keyring.LosesCutAnswers = true;
        keyring.WhileAsked = [&shell, &c, asked = 0]() mutable {
            if (++asked == c.call) shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
        };
        StoreContexts(shell, {Context("a", "https://a.example")}, "a");

        const auto run = shell.Run({"context", "rename", "a", "c"});

        EXPECT_EQ(run.ExitCode, 130) << run.Error;
        keyring.WhileAsked = nullptr;
        EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Current, c.holder);
        // Comparing the whole map also settles the stray key: it isn't put back when the rename is
        // undone, so after a cut at call 3 the keyring holds "ka" under "context:a" and nothing
        // under "context:c".
        EXPECT_EQ(keyring.Keys, (Keys{{"context:" + std::string(c.holder), "ka"}}));
    }
}

TEST(ContextRename, AKeyThatCantBeStoredUnderTheNewNameRenamesNothing) {
    TestShell shell;
    FakeKeyring& keyring = KeysIn(shell, {{"a", "ka"}});
    // Both places for the key have to fail to reach this case. The link made below points into a
    // folder that doesn't exist, so the file the key falls back to can't be written either.
    keyring.TakesWrites = false;  // so the key goes to the file, whose link leads nowhere
    StoreContexts(shell, {Context("a", "https://a.example", "p")}, "a");
    std::filesystem::create_symlink(shell.ConfigDirectory() + "/gone/credentials",
                                    shell.ConfigDirectory() + "/credentials");
    const std::string before = files::ReadAllBytes(shell.ConfigDirectory() + "/config.yaml");

    const auto run = shell.Run({"context", "rename", "a", "c"});

    // Exit code 8 reports the file, not the keyring, since the write to the file is the failure
    // that ended the run. The unchanged "config.yaml" shows that the key is stored before the new
    // name is saved.
    EXPECT_EQ(run.ExitCode, 8) << run.Error;
    EXPECT_EQ(files::ReadAllBytes(shell.ConfigDirectory() + "/config.yaml"), before);
    EXPECT_EQ(keyring.Keys, (std::map<std::string, std::string, std::less<>>{{"context:a", "ka"}}));
}

TEST(ContextRename, AKeyThatMayRemainUnderTheOldNameIsSaid) {
    TestShell shell;
    // DeleteAnswers sets the answer for one key by its full name, where DeleteAnswer sets it for
    // all. Clearing the new name therefore still works, and only the removal of the old key at the
    // end goes unanswered.
    KeysIn(shell, {{"a", "ka"}}).DeleteAnswers = {{"context:a", keyring::KeyringOutcome::NoAnswer}};
    StoreContexts(shell, {Context("a", "https://a.example")}, std::nullopt);

    const auto run = shell.Run({"context", "rename", "a", "b"});

    // By the time the old key can't be removed, the rename is already saved, so this is a success
    // with a note and not an error. The same silence about the new name would refuse the rename.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out,
              "Context 'a' renamed to 'b'.\n"
              "Keyring didn't respond: a key for context 'a' may remain in it.\n"
              "\n"
              "Unlock the keyring if it's locked, then remove it with:\n"
              "  duvran logout a\n");
    // No context was current before, and renaming one must not make it so.
    EXPECT_EQ(ContextFile::Read(shell.ConfigDirectory()).Current, std::nullopt);
}

// Kept out of the keyring, a rename moves the file's key alone: what the keyring may keep under the
// old name is no context's, and logout removes it; what it may keep under the new one stands beside
// the moved key, and a login where the keyring answers replaces both.
TEST(ContextRename, KeptOutOfTheKeyringTheFilesKeyMovesAndWhatMayRemainIsSaid) {
    TestShell shell;
    shell.Variable("DUVRAN_KEYRING", "off");
    StoreContexts(shell, {Context("a", "https://a.example")}, "a");
    CredentialFile::Write(shell.ConfigDirectory(), "context:a", "ka");

    const auto run = shell.Run({"context", "rename", "a", "b"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Two separate notes are expected, one for each name, with different advice: a key under the
    // old name can simply be removed by a logout, while one under the new name needs a fresh login
    // to the context's server.
    EXPECT_EQ(run.Out,
              "Context 'a' renamed to 'b'.\n"
              "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'a' may remain in it.\n\n"
              "Remove it without DUVRAN_KEYRING=off with:\n  duvran logout a\n"
              "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'b' may remain in it. If it does, "
              "commands on context 'b' are refused until it's replaced.\n\n"
              "Log in again without DUVRAN_KEYRING=off to replace it:\n"
              "  duvran login https://a.example --name b\n");
    EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:b"), ApiKey("ka"));
}

// A key the keyring keeps under the new name, which it can't remove (a locked keyring, one that
// doesn't answer), would be read before the context's own key once the keyring answers again: the
// rename changes nothing and says why, whether the context's key is in the keyring or the file.
TEST(ContextRename, AKeyTheKeyringCantRemoveUnderTheNewNameRenamesNothing) {
    using Keys = std::map<std::string, std::string, std::less<>>;
    // The refusal must not depend on where the context's own key lies. With that key in the file
    // the keyring needn't be written at all, but a stray key there would still stand in the way.
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "the context's key in the file" : "the context's key in the keyring");
        TestShell shell;
        FakeKeyring& keyring = KeysIn(shell, {{"b", "stray"}});
        keyring.DeleteAnswers = {{"context:b", keyring::KeyringOutcome::NoAnswer}};
        if (inFile) {
            CredentialFile::Write(shell.ConfigDirectory(), "context:a", "ka");
        } else {
            keyring.Keys["context:a"] = "ka";
        }
        StoreContexts(shell, {Context("a", "https://a.example")}, "a");
        const std::string before = ConfigText(shell);
        // Taken after the context's key is in place, so the comparison at the end covers both
        // entries: the stray key and, in one of the two rounds, the key of 'a'.
        const Keys held = keyring.Keys;

        const auto run = shell.Run({"context", "rename", "a", "b"});

        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(
            run.Error,
            "error: Can't rename context 'a' to 'b': the keyring may hold a key under the new name that "
            "couldn't be removed.\n"
            "       Unlock the keyring if it's locked, then run the command again.\n");
        EXPECT_EQ(ConfigText(shell), before);
        EXPECT_EQ(keyring.Keys, held);
        // The key must not have been copied to the new name in the file before the refusal, and
        // the old name must hold one there just when the test put it there.
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:b"), std::nullopt);
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a").has_value(), inFile);
    }
}

TEST(ContextDelete, DeletesTheContextAndItsKey) {
    struct Case {
        const char* name;
        std::optional<keyring::KeyringOutcome> deleteAnswer;
        bool inFile;
        std::string out;
    };
    // The keyring is filled in each case, and the forced answer alone decides what the command
    // learns. "with its key" appears when a key was removed from either store and none may remain.
    // Out of reach, the file's key is removed too, but the message says only "deleted", since the
    // keyring may still hold one.
    const Case cases[] = {
        {"key in the keyring", std::nullopt, false, "Context 'a' deleted with its key.\n"},
        {"key in the file", keyring::KeyringOutcome::NotFound, true, "Context 'a' deleted with its key.\n"},
        {"no key", keyring::KeyringOutcome::NotFound, false, "Context 'a' deleted.\n"},
        {"keyring out of reach", keyring::KeyringOutcome::OutOfReach, true,
         "Context 'a' deleted.\nKeyring out of reach: a key for context 'a' may remain in it.\n\n"
         "Remove it in a session that can use the keyring with:\n  duvran logout a\n"},
        {"keyring not answering", keyring::KeyringOutcome::NoAnswer, false,
         "Context 'a' deleted.\nKeyring didn't respond: a key for context 'a' may remain in it.\n\n"
         "Unlock the keyring if it's locked, then remove it with:\n  duvran logout a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        KeysIn(shell, {{"a", "ka"}}).DeleteAnswer = c.deleteAnswer;
        StoreContexts(shell, {Context("a", "https://a.example"), Context("b", "https://b.example")}, "a");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:a", "ka");

        const auto run = shell.Run({"context", "delete", "a"});

        // An unsure keyring doesn't stop a deletion, unlike a move to another server: the context
        // is gone, so no later command on it can send the key, and the note tells how to remove
        // what may remain.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.out);
        const auto file = ContextFile::Read(shell.ConfigDirectory());
        // The deleted context was the current one, and the one context left takes its place, so
        // the file doesn't keep a current name that nothing holds.
        EXPECT_EQ(file.Current, "b");
        EXPECT_EQ(file.Contexts, std::vector{Context("b", "https://b.example")});
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:a"), std::nullopt);
    }
    const auto missing = testing::RunInProcess({"context", "delete", "a"});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_EQ(missing.Error, NoContextNamed("a"));
}

}  // namespace
}  // namespace duvran::cli
