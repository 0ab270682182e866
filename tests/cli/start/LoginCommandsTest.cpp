// Login and logout run whole through the runner against the test hub: the address refused before
// anything is sent, the key piped in, taken from the variable or signed in through the browser and
// proved before anything is written, the unencrypted-key warning, the platform authority pinned by
// its fingerprint or the user's answer, the project hints, and logout across the key stores.
#include "cli/start/LoginCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/client/DuvranClient.h"
#include "cli/context/Credentials.h"
#include "cli/session/ProbeCommands.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "platform/crypto/Certificate.h"
#include "platform/files/Files.h"
#include "support/ScriptedBrowser.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using testing::FakeKeyring;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

std::string HostPort(const TestHub& hub) {
    return "127.0.0.1:" + std::to_string(hub.Port());
}

// A file that isn't there reads as "(none)", which keeps it apart from an empty one and lets a
// test compare both states with one EXPECT_EQ. exists follows links, so a dangling link reads as
// "(none)" too.
std::string FileText(const std::string& path) {
    return std::filesystem::exists(path) ? files::ReadAllBytes(path) : "(none)";
}

// Taken before and after a run to show that nothing was saved. The comparison is byte for byte, so
// a rewrite with the same meaning but another layout fails as well.
std::string ConfigText(const TestShell& shell) {
    return FileText(shell.ConfigDirectory() + "/config.yaml");
}

// The hub's answer to a browser sign-in's start, for tests that go no further than the browser.
void AnswerSignInStart(TestHub& hub) {
    // Only the start is scripted: the page address doesn't lead back to the port the login listens
    // on and no redeem reply is set, so a sign-in can't be completed with this answer.
    hub.On("POST", "/api/v1/auth/cli-login/_start",
           HubReply::Json(200, R"({"requestId":"r","redeemSecret":"s","expiresAt":"2024-01-02T03:09:05Z",)"
                               R"("pageUrl":"https://hub.example/approve"})"));
}

// Project b is granted twice and comes before a, so the hint "a, b" shows that the projects are
// both sorted and listed once: b, a, b becomes a, b.
constexpr const char* kGrantsOnBAndA =
    R"({"actor":{"kind":"api-key","id":"k1"},"email":"ann@example.com","platformAdmin":false,)"
    R"("grants":[{"project":"b","role":"viewer"},{"project":"a","role":"editor"},{"project":"b","role":"x"}]})";

// Follows the "saved and made current" line when the context ends up with no project and the key
// has the grants above.
const std::string kAccessHint =
    "The context has no project.\n"
    "Projects this key can access: a, b.\n"
    "\n"
    "Set one with:\n"
    "  duvran context set --project <name>\n";

// A login proves its key with one read of this path, so the number of reads tells whether the key
// was sent at all, and their headers tell which key it was.
std::vector<RecordedRequest> WhoAmIReads(const TestHub& hub) {
    std::vector<RecordedRequest> reads;
    for (const auto& request : hub.Requests()) {
        if (request.path == "/api/v1/whoami") reads.push_back(request);
    }
    return reads;
}

TEST(Login, AnAddressThatIsNoServerUrlIsRefusedBeforeAnythingIsSent) {
    TestHub hub;
    for (const std::string& server :
         std::vector<std::string>{"ftp://h", "rel/path", "127.0.0.1:" + std::to_string(hub.Port())}) {
        SCOPED_TRACE(server);
        TestShell shell;
        // A usable key is waiting on the input, so the refusal can only come from the address.
        shell.Input("KEY\n");
        auto run = shell.Run({"login", server});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "error: '" + server +
                                 "' isn't a server URL. Use an http or https URL, such as "
                                 "https://duvran.example.com.\n");
        EXPECT_EQ(ConfigText(shell), "(none)");
    }
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Login, APipedKeyIsProvedThenTheContextAndKeyAreStored) {
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
    TestShell shell;
    // The spaces around the key must go before it is used: the header below is "Bearer KEY" and
    // the keyring holds "KEY".
    shell.Input("  KEY \n");
    FakeKeyring& keyring = KeysIn(shell, {});

    auto run = shell.Run({"login", hub.TypedUrl()});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");  // this machine: no warning about plain http
    const std::string name = HostPort(hub);
    EXPECT_EQ(run.Out, "Context '" + name + "' saved and made current (server " + hub.TypedUrl() + ").\n" +
                           kAccessHint);
    const auto reads = WhoAmIReads(hub);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].Header("Authorization"), "Bearer KEY");
    // A piped key brings no position with it. After a browser sign-in the redeem reply gives one,
    // and the proving read sends it on, as TheBrowserSignInGivesTheKey checks.
    EXPECT_EQ(reads[0].Header("Duvran-Position"), std::nullopt);
    // The whole file is compared, so a context without a project, an environment or a pinned
    // authority must leave those lines out instead of writing them empty.
    EXPECT_EQ(ConfigText(shell), "current: " + name + "\ncontexts:\n  - name: " + name +
                                     "\n    server: " + hub.TypedUrl() + "\n");
    // The map must equal this single entry, so a second entry left under another name fails the
    // test too. Elsewhere the tests spell the entry name out as "context:<name>".
    EXPECT_EQ(keyring.Keys,
              (std::map<std::string, std::string, std::less<>>{{Credentials::EntryName(name), "KEY"}}));
}

TEST(Login, ARefusedKeyChangesNothing) {
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(401, R"({"code":"unauthorized"})"));
    TestShell shell;
    shell.Input("BAD\n");
    // The fields are name, server, project, environment and authority fingerprint, and the last
    // argument is the current context, or nullopt for none. With another context current, the
    // comparison of config.yaml catches both a context added and a current one switched.
    StoreContexts(shell, {StoredContext{"other", "https://other.example", "p", std::nullopt, std::nullopt}},
                  "other");
    const std::string before = ConfigText(shell);

    auto run = shell.Run({"login", hub.TypedUrl()});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: API key not accepted.\n"
              "       To log in again, run:\n"
              "         duvran login " +
                  hub.TypedUrl() + "\n");
    EXPECT_EQ(ConfigText(shell), before);
    EXPECT_EQ(FileText(shell.ConfigDirectory() + "/credentials"), "(none)");
}

TEST(Login, PlainHttpToAnotherMachineIsWarnedOfAndARefusedKeyStoresNothing) {
    TestHub proxy;  // the way to a server that isn't this machine, without leaving it
    // A client sends a plain http request to a proxy with the full URL, so the reply is scripted
    // under that and not under a bare path. Both addresses below must arrive here, which needs
    // port 80 and the closing slash to be normalized away.
    proxy.Always("GET", "http://hub.duvran.test/api/v1/whoami",
                 [](const RecordedRequest&) { return HubReply::Json(401, "{}"); });
    struct Case {
        const char* server;
        std::string warning;
    };
    const Case cases[] = {
        {"http://hub.duvran.test",
         "warning: The API key travels to http://hub.duvran.test unencrypted, so anyone between this machine "
         "and "
         "the server can read it.\n"
         "         To log in over an encrypted address, run:\n"
         "           duvran login https://hub.duvran.test\n"},
        {"http://hub.duvran.test:80/",
         "warning: The API key travels to http://hub.duvran.test:80/ unencrypted, so anyone between this "
         "machine "
         "and the server can read it.\n"
         "         To log in over an encrypted address, run:\n"
         "           duvran login https://hub.duvran.test\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        TestShell shell;
        // The proxy variable carries the request for this host name to the test proxy, so the name
        // needn't resolve.
        shell.Variable("HTTP_PROXY", proxy.Url()).Input("KEY\n");
        // The context that this login would update is already there, with a project and an
        // environment, and none is current. A refused key must neither alter it nor make it
        // current.
        StoreContexts(shell,
                      {StoredContext{"hub.duvran.test", "http://hub.duvran.test", "p", "e", std::nullopt}},
                      std::nullopt);
        const std::string before = ConfigText(shell);

        auto run = shell.Run({"login", c.server});

        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_TRUE(run.Error.starts_with(c.warning + "error: API key not accepted.\n")) << run.Error;
        // The warning doesn't hold the login back: the key is sent all the same, and the 401 is
        // what ends the run.
        EXPECT_EQ(proxy.Requests().back().Header("Authorization"), "Bearer KEY");
        EXPECT_EQ(ConfigText(shell), before);
        EXPECT_EQ(FileText(shell.ConfigDirectory() + "/credentials"), "(none)");
    }
}

TEST(Login, AKeyThatCantBeStoredLeavesTheConfigurationAsItWas) {
    // The key is stored before the context is made current: a store that fails, or is stopped,
    // must not leave a current context without a key.
    struct Case {
        const char* name;
        bool keyring;  // a keyring that stops the run while it is asked; else DUVRAN_KEYRING=off
        int exitCode;
    };
    const Case cases[] = {
        {"a dangling credentials link, no keyring", false, 8},
        {"Ctrl+C while the keyring is asked", true, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
        TestShell shell;
        shell.Variable("DUVRAN_API_KEY", "new-key");
        StoreContexts(shell,
                      {StoredContext{"other", "https://other.example", "p", std::nullopt, std::nullopt}},
                      "other");
        const std::string credentials = shell.ConfigDirectory() + "/credentials";
        if (c.keyring) {
            FakeKeyring& keyring = KeysIn(shell, {});
            // Past the look at what the name holds, which comes before the key is proved.
            keyring.WhileAsked = [&shell, asked = 0]() mutable {
                if (++asked >= 2) shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
            };
        } else {
            shell.Variable("DUVRAN_KEYRING", "off");
            // The link points into a directory that doesn't exist, so a write through it fails,
            // and with the keyring off the file is the only place for the key.
            std::filesystem::create_symlink(shell.ConfigDirectory() + "/gone/credentials", credentials);
        }
        const std::string before = ConfigText(shell);

        auto run = shell.Run({"login", hub.TypedUrl(), "--name", "new"});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // One read shows that the key was proved first, so the run ended while storing it and not
        // earlier.
        EXPECT_EQ(WhoAmIReads(hub).size(), 1u);
        EXPECT_EQ(ConfigText(shell), before);
        EXPECT_EQ(run.Out.find("made current"), std::string::npos) << run.Out;
        if (!c.keyring) {
            // The failed store must leave the user's link in place and not put a plain file where
            // it was.
            EXPECT_TRUE(std::filesystem::is_symlink(credentials));
        }
    }
}

// The key is stored before config.yaml is saved: a save that fails, or a stop that comes once the
// key is stored, takes the key back, so that each store holds what it held before. A key stored
// under a name no context held is no key of the new context: it is gone too.
TEST(Login, AKeyStoredIsTakenBackWhenConfigYamlIsNotSaved) {
    // Ctrl+C once the keyring took the key, or while it did, the answer lost (the key stored all
    // the same).
    enum class Cut { SaveFails, CtrlCOnceStored, CtrlCAnswerLost };
    // The expected end state follows from existing alone. When true, both stores must hold again
    // what they held before; when false, both must be empty, even of the stray keys that were
    // there at the start.
    struct Case {
        const char* name;
        bool existing;                       // the context is there, and logged in again
        std::optional<std::string> keyring;  // what the keyring holds under the name before
        std::optional<std::string> file;     // what the credentials file holds before
        Cut cut;
        int exitCode;
    };
    const Case cases[] = {
        {"a new name with a key left under it in both stores", false, "stray", "stray", Cut::SaveFails, 8},
        {"again, the old key in the keyring", true, "old-key", std::nullopt, Cut::SaveFails, 8},
        {"again, the old key in the file", true, std::nullopt, "old-key", Cut::SaveFails, 8},
        {"a new name, Ctrl+C once the keyring took the key", false, std::nullopt, std::nullopt,
         Cut::CtrlCOnceStored, 130},
        {"again, Ctrl+C once the keyring took the key", true, "old-key", std::nullopt, Cut::CtrlCOnceStored,
         130},
        {"a new name, Ctrl+C while the keyring took the key, its answer lost", false, "stray", std::nullopt,
         Cut::CtrlCAnswerLost, 130},
        {"again, Ctrl+C while the keyring took the key, its answer lost", true, "old-key", "older-key",
         Cut::CtrlCAnswerLost, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
        TestShell shell;
        shell.Variable("DUVRAN_API_KEY", "new-key");
        std::vector<StoredContext> contexts{{"other", "https://other.example", "p", std::nullopt, std::nullopt}};
        // The context has the same server as the login, since a name that belongs to another
        // server is refused before any request.
        if (c.existing) contexts.push_back({"new", hub.TypedUrl(), "p", std::nullopt, std::nullopt});
        StoreContexts(shell, contexts, "other");
        if (c.file) CredentialFile::Write(shell.ConfigDirectory(), "context:new", *c.file);
        FakeKeyring& keyring = KeysIn(shell, {});
        if (c.keyring) keyring.Keys["context:new"] = *c.keyring;
        // With this set, a stop that lands while the keyring takes the key loses the answer too,
        // so the login can't tell whether the key was stored and has to take it back either way.
        keyring.LosesCutAnswers = c.cut == Cut::CtrlCAnswerLost;
        const std::string config = shell.ConfigDirectory() + "/config.yaml";
        const std::string before = ConfigText(shell);
        // The keyring is asked first for what the name holds (a read of a context's key, or of what
        // a name no context holds, then its removal), then to take the key.
        keyring.WhileAsked = [&, asked = 0]() mutable {
            // With an existing context the asks are a read and then the store, so the store is the
            // second. With a new name the removal comes between them, so it is the third. The test
            // is for that one number, not for it and later ones, because the login asks the
            // keyring again to take the key back and those asks must run undisturbed.
            if (++asked != (c.existing ? 2 : 3)) return;
            if (c.cut == Cut::SaveFails) {
                // config.yaml can't be read again to be changed.
                std::filesystem::remove(config);
                std::filesystem::create_directory(config);
            } else {
                shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
            }
        };

        auto run = shell.Run({"login", hub.TypedUrl(), "--name", "new"});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // The callback holds references to locals of this loop such as config. Dropping it here
        // means that no later ask can run it.
        keyring.WhileAsked = nullptr;
        // In the SaveFails cases config.yaml has been turned into a directory by the callback, so
        // there is no text left to compare.
        if (c.cut != Cut::SaveFails) {
            EXPECT_EQ(ConfigText(shell), before);
        }
        const auto kept = keyring.Keys.find("context:new");
        // For an existing context whose key was only in the file, c.keyring is empty: the new key
        // must be gone from the keyring, and the check below wants "old-key" still in the file.
        EXPECT_EQ(kept == keyring.Keys.end() ? std::nullopt : std::optional<std::string>(kept->second),
                  c.existing ? c.keyring : std::nullopt);
        const auto inFile = CredentialFile::Read(shell.ConfigDirectory(), "context:new");
        EXPECT_EQ(inFile ? std::optional<std::string>(inFile->Reveal()) : std::nullopt,
                  c.existing ? c.file : std::nullopt);
    }
}

// A key under the name that the keyring can't remove (a locked keyring, one that doesn't answer)
// would be read before the key given, and sent to this server once the keyring answers again: the
// login saves nothing and says why, with the login kept out of the keyring as it was given. A
// keyring that can't tell what it holds there is refused before the hub is asked anything or a key
// is made. A key it can remove goes, as an accepting twin.
TEST(Login, AKeyTheKeyringCantRemoveUnderTheNameSavesNothing) {
    using Keys = std::map<std::string, std::string, std::less<>>;
    // CantRemove answers the read but not the removal, so the trouble shows only once the key is
    // to be stored. CantTell answers neither, so the first look already shows it.
    enum class Keyring { Removes, CantRemove, CantTell };
    for (const Keyring kind : {Keyring::Removes, Keyring::CantRemove, Keyring::CantTell}) {
        SCOPED_TRACE(kind == Keyring::Removes      ? "the keyring removes it"
                     : kind == Keyring::CantRemove ? "the keyring can't remove it"
                                                   : "the keyring can't tell what it holds");
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
        TestShell shell;
        shell.Variable("DUVRAN_API_KEY", "new-key");
        // KeysIn takes context names and keeps each key under its entry name, so "new" here is
        // "context:new" in the checks below.
        FakeKeyring& keyring = KeysIn(shell, {{"new", "another-servers-key"}});
        if (kind != Keyring::Removes)
            keyring.DeleteAnswers = {{"context:new", keyring::KeyringOutcome::NoAnswer}};
        if (kind == Keyring::CantTell) keyring.ReadAnswer = keyring::KeyringOutcome::NoAnswer;
        const std::string before = ConfigText(shell);

        // The command suggested in the error must repeat the options given. The environment has a
        // space in it to show that a value is quoted where the shell would otherwise split it,
        // while a plain one such as "a" isn't.
        auto run = shell.Run({"login", hub.TypedUrl(), "--name", "new", "--project", "a", "--env", "dev x"});

        if (kind == Keyring::Removes) {
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            // The key of the other server is replaced and not kept beside the new one.
            EXPECT_EQ(keyring.Keys, (Keys{{"context:new", "new-key"}}));
            continue;
        }
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(
            run.Error,
            "error: Can't save context 'new': the keyring may hold a key under its name that couldn't be "
            "removed.\n"
            "       Unlock the keyring if it's locked, then run the command again.\n"
            "       Or keep the key in the credentials file, out of the keyring, with:\n"
            "         DUVRAN_KEYRING=off duvran login " +
                hub.TypedUrl() + " --name new --project a --env \"dev x\"\n");
        // When the keyring can't tell, the refusal comes before the hub is asked, so there are 0
        // reads. When it only fails to remove, the key has been proved by then, so there is 1.
        EXPECT_EQ(WhoAmIReads(hub).size(), kind == Keyring::CantTell ? 0u : 1u);
        EXPECT_EQ(ConfigText(shell), before);
        EXPECT_EQ(keyring.Keys, (Keys{{"context:new", "another-servers-key"}}));
        // The new key must not slip into the credentials file as a fallback: the key left in the
        // keyring would then stand beside it under the same name.
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:new"), std::nullopt);
    }
}

// Where the keyring can't tell what it holds under a fresh name, the login is refused before a
// browser sign-in would mint a key for it: no browser opens and the hub is asked nothing, so no key
// is made that the refusal would throw away.
TEST(Login, ARefusalWhereTheKeyringCantTellComesBeforeABrowserSignIn) {
    TestHub hub;
    AnswerSignInStart(hub);
    testing::ScriptedBrowser browser;
    // The browser can be run and the hub would answer the start, so that neither is touched shows
    // the refusal came first and not that the sign-in had no way to begin.
    browser.Plan("right");
    TestShell shell;
    // An empty line is no key, so the login would go on to the browser next, as it does in
    // NoKeyFromInputTheBrowserOrThePromptIsRefused.
    shell.Variable("DUVRAN_BROWSER", browser.Program()).Input("\n");
    FakeKeyring& keyring = KeysIn(shell, {});
    keyring.ReadAnswer = keyring::KeyringOutcome::NoAnswer;
    keyring.DeleteAnswer = keyring::KeyringOutcome::NoAnswer;

    auto run = shell.Run({"login", hub.TypedUrl(), "--name", "new"});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.Error.starts_with("error: Can't save context 'new': the keyring may hold a key under "
                                      "its name that couldn't be removed.\n"))
        << run.Error;
    EXPECT_FALSE(browser.Ran());
    EXPECT_TRUE(hub.Requests().empty());
    EXPECT_EQ(ConfigText(shell), "(none)");
}

// Logging in again to a context whose key the keyring keeps: a keyring that answers takes the new
// key in place of the old. One that can't (it didn't answer the read, or answered it and took no
// key) leaves the old key beside the new one the file keeps, and the context's commands refuse to
// choose between them: the login says so, with the login that replaces it once the keyring answers.
TEST(Login, LoggingInAgainWhereTheKeyringKeepsTheOldKeySaysSo) {
    using Outcome = keyring::KeyringOutcome;
    // readAnswer without a value means that the keyring answers a read. takesWrites decides which
    // store ends up with the new key, and warned is whether an old key may be left where it makes
    // later commands refuse. A keyring out of reach gives no warning.
    struct Case {
        const char* name;
        std::optional<Outcome> readAnswer;
        bool takesWrites;
        bool warned;
    };
    const Case cases[] = {
        {"the keyring answers", std::nullopt, true, false},
        {"the keyring doesn't answer", Outcome::NoAnswer, false, true},
        {"the keyring reads but takes no key", std::nullopt, false, true},
        {"the keyring out of reach", Outcome::OutOfReach, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
        TestShell shell;
        // Piped in: a later run of the shell reads the key from the stores.
        shell.Input("new-key\n");
        FakeKeyring& keyring = KeysIn(shell, {{"mine", "old-key"}});
        keyring.ReadAnswer = c.readAnswer;
        keyring.TakesWrites = c.takesWrites;
        // The context is stored with Url() and the login is typed with TypedUrl(): the two must
        // count as the same server, or the login would be refused as taking another server's name.
        StoreContexts(shell, {StoredContext{"mine", hub.Url(), "p", std::nullopt, std::nullopt}},
                      std::nullopt);

        auto run = shell.Run({"login", hub.TypedUrl(), "--name", "mine"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Context 'mine' updated and made current (project p kept).\n");
        EXPECT_EQ(run.Error,
                  c.warned
                      ? "warning: Keyring didn't respond: a key for context 'mine' may remain in it. If it "
                        "does, commands on context 'mine' are refused until it's replaced.\n"
                        "         Unlock the keyring if it's locked, then log in again to replace it:\n"
                        "           duvran login " +
                            hub.TypedUrl() + " --name mine\n"
                      : "");
        // The new key lands in one store only. A keyring that takes it overwrites the old key and
        // leaves no file entry; one that doesn't keeps "old-key" while the file gets "new-key".
        EXPECT_EQ(keyring.Keys.at("context:mine"), c.takesWrites ? "new-key" : "old-key");
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:mine"),
                  c.takesWrites ? std::nullopt : std::optional<ApiKey>(ApiKey("new-key")));
        // Only the third case goes past this line: its keyring answers reads but took no key, so
        // the two stores hold different keys for one context. That is the conflict a later command
        // must refuse.
        if (c.readAnswer || c.takesWrites) continue;
        // Where the keyring answers again, the old key is never taken for the context's.
        keyring.ReadAnswer.reset();
        auto after = shell.Run({"whoami"});
        // The refusal is an authentication failure, exit 3, and comes before any request: neither
        // of the two keys is tried on the hub.
        EXPECT_EQ(after.ExitCode, 3);
        EXPECT_EQ(WhoAmIReads(hub).size(), 1u) << "only the login's own read";
    }
}

// Kept out of the keyring, a login again to a context the keyring may keep an old key for stores
// the new key in the file and says that the old one may remain, with the login that replaces it.
TEST(Login, LoggingInAgainKeptOutOfTheKeyringSaysTheOldKeyMayRemain) {
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
    TestShell shell;
    // The variable gives the key and the other one shuts the keyring out, so the credentials file
    // is the only store the login may write.
    shell.Variable("DUVRAN_API_KEY", "new-key").Variable("DUVRAN_KEYRING", "off");
    StoreContexts(shell, {StoredContext{"mine", hub.Url(), "p", std::nullopt, std::nullopt}}, std::nullopt);

    auto run = shell.Run({"login", hub.TypedUrl(), "--name", "mine"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "Context 'mine' updated and made current (project p kept).\n"
        "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'mine' may remain in it. If it does, "
        "commands on context 'mine' are refused until it's replaced.\n"
        "\nLog in again without DUVRAN_KEYRING=off to replace it:\n"
        "  duvran login " +
            hub.TypedUrl() + " --name mine\n");
    // The notice is part of the normal output here, because the keyring was left out by request. A
    // keyring that should have answered and didn't is reported as a warning on the error stream
    // instead.
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:mine"), ApiKey("new-key"));
}

TEST(Login, TheVariablesKeyIsUsedAndStoredWithoutReadingInput) {
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
    TestShell shell;
    // Both sources hold a key. The header and the credentials file below must show "env-key", so
    // the variable wins and "piped" goes unused.
    shell.Variable("DUVRAN_API_KEY", "env-key").Variable("DUVRAN_KEYRING", "off").Input("piped\n");

    auto run = shell.Run({"login", hub.Url(), "--name", "ci", "--project", "a"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The notice appears for a new name too: with the keyring not asked, the login can't know
    // whether an entry under "ci" is left in it from before.
    EXPECT_EQ(run.Out,
              "Context 'ci' saved and made current (server " + hub.Url() +
                  ", project a).\n"
                  "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'ci' may remain in it. If it "
                  "does, commands on context 'ci' are refused until it's replaced.\n"
                  "\nLog in again without DUVRAN_KEYRING=off to replace it:\n"
                  "  duvran login " +
                  hub.Url() + " --name ci\n");
    EXPECT_EQ(WhoAmIReads(hub).at(0).Header("Authorization"), "Bearer env-key");
    // An entry in the credentials file is the entry name, a colon, a space and the key on one
    // line. The entry name has a colon of its own.
    EXPECT_EQ(FileText(shell.ConfigDirectory() + "/credentials"), "context:ci: env-key\n");
}

TEST(Login, LoggingInAgainKeepsWhatTheContextHadUnlessTold) {
    // words are the options added to the login, project and environment are what the context held
    // before, and line is what the message must say in its brackets. In the last case "--project
    // q" is given over a stored p, so q is the one named.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> project;
        std::optional<std::string> environment;
        std::string line;
    };
    const Case cases[] = {
        {"both kept", {}, "p", "e", "project p and environment e kept"},
        {"project kept", {}, "p", std::nullopt, "project p kept"},
        {"environment kept", {}, std::nullopt, "e", "environment e kept"},
        {"project given", {"--project", "q"}, "p", std::nullopt, "project q kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kGrantsOnBAndA));
        TestShell shell;
        shell.Input("KEY\n");
        StoreContexts(shell, {StoredContext{"mine", hub.Url(), c.project, c.environment, std::nullopt}},
                      std::nullopt);
        std::vector<std::string> words{"login", hub.TypedUrl(), "--name", "mine"};
        words.insert(words.end(), c.words.begin(), c.words.end());

        auto run = shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Only the first line is compared, since a context that still has no project may be
        // followed by the project hints.
        EXPECT_TRUE(run.Out.starts_with("Context 'mine' updated and made current (" + c.line + ").\n"))
            << run.Out;
        const auto stored = ContextFile::Read(shell.ConfigDirectory());
        // No context was current before the run, so logging in to an existing one must make it
        // current as well.
        EXPECT_EQ(stored.Current, "mine");
        ASSERT_EQ(stored.Contexts.size(), 1u);
        // The address typed last replaces the stored one, while the context stays a single entry.
        EXPECT_EQ(stored.Contexts[0].Server, hub.TypedUrl());
    }
}

TEST(Login, ANameTakenByAnotherServerIsRefusedBeforeAnyRequest) {
    TestHub hub;
    TestShell shell;
    shell.Input("KEY\n");
    StoreContexts(shell,
                  {StoredContext{"prod", "https://prod.example", std::nullopt, std::nullopt, std::nullopt}},
                  "prod");

    // The name is settled from the stored contexts alone, so the waiting key isn't sent to a
    // server that the name doesn't stand for.
    auto run = shell.Run({"login", hub.TypedUrl(), "--name", "prod"});

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error,
              "error: The context 'prod' already points to https://prod.example.\n"
              "       To log in under another context name, run:\n"
              "         duvran login " +
                  hub.TypedUrl() +
                  " --name <name>\n"
                  "       To delete that context first, run:\n"
                  "         duvran context delete prod\n");
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Login, AnEmptyNameProjectOrEnvironmentIsRefused) {
    // An empty value is refused and not read as the option left out. A script whose variable is
    // unset would otherwise log in under a default name or without the pin it meant to give.
    for (const char* option : {"--name", "--authority-fingerprint", "--project", "--env"}) {
        SCOPED_TRACE(option);
        auto run = testing::RunInProcess({"login", "https://hub.example", option, ""});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: Option '" + std::string(option) +
                                 "' needs a value.\n"
                                 "       To see options, run:\n"
                                 "         duvran login --help\n");
    }
}

// A name no command line could name again, or a fingerprint that could match nothing, is refused
// before the server is asked anything.
TEST(Login, ANameOrFingerprintThatCouldNeverServeIsRefusedBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> options;
        std::string error;
    };
    // The name is tried both as a separate word and joined with "=", so a leading "-" is judged by
    // the name's own check in either form. "ab:cd" fails for its length and not its colon, since
    // colons are accepted in a full fingerprint; 65 digits is one too many.
    const Case cases[] = {
        {{"--name", "-prod"},
         "error: '-prod' isn't a context name: a name can't start with '-'. Use a name such as "
         "'staging'.\n"},
        {{"--name=-"},
         "error: '-' isn't a context name: a name can't start with '-'. Use a name such as "
         "'staging'.\n"},
        {{"--authority-fingerprint", "ab:cd"},
         "error: 'ab:cd' isn't a SHA-256 fingerprint. Use its 64 hexadecimal digits, as 'duvran platform "
         "authority get' shows them.\n"},
        {{"--authority-fingerprint", std::string(65, 'a')},
         "error: '" + std::string(65, 'a') +
             "' isn't a SHA-256 fingerprint. Use its 64 hexadecimal digits, as 'duvran platform authority "
             "get' "
             "shows them.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        TestHub hub;
        TestShell shell;
        shell.Input("KEY\n");
        std::vector<std::string> words{"login", hub.Url()};
        // The options go after a server that is valid and running, so the option is the only thing
        // left to refuse.
        words.insert(words.end(), c.options.begin(), c.options.end());

        auto run = shell.Run(words);

        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(hub.Requests().empty());
        EXPECT_EQ(ConfigText(shell), "(none)");
    }
}

TEST(Login, WithoutAProjectTheHintsFollowWhatTheKeyMayDo) {
    // projects is the reply to the project list, and nullopt means that the login shouldn't ask
    // for it. An administrator's access isn't told by grants, so only then is the list read; "z,
    // m" from the hub is shown as "m, z".
    struct Case {
        const char* name;
        std::string whoAmI;
        std::optional<HubReply> projects;
        std::string hints;
    };
    // An empty list of grants and no list at all are different: the first is known to give no
    // access, the second only shows no projects. A project list that fails costs the hints and not
    // the login, so that case still exits 0.
    const Case cases[] = {
        {"an administrator, projects listed", R"({"platformAdmin":true})",
         HubReply::Json(200, R"({"items":[{"id":"z"},{"id":"m"}]})"),
         "The context has no project.\nProjects this key can access: m, z.\n\nSet one with:\n"
         "  duvran context set --project <name>\n"},
        {"an administrator, no projects", R"({"platformAdmin":true})", HubReply::Json(200, R"({"items":[]})"),
         "This installation has no projects.\n\nCreate one with:\n  duvran project create <name>\n"},
        {"an administrator, the list refused", R"({"platformAdmin":true})", HubReply::Json(500, "{}"), ""},
        {"no grants", R"({"platformAdmin":false,"grants":[]})", std::nullopt,
         "This key has no grants.\n\nTo create a key with a grant, run:\n"
         "  duvran apikey create --name <name> --grant <project>/<role>\n"
         "\nA platform administrator creates a platform admin key with:\n"
         "  duvran apikey create --name <name> --platform-admin\n"},
        {"grants unknown", R"({"platformAdmin":false})", std::nullopt,
         "No projects this key can read.\n\nA platform administrator creates one with:\n"
         "  duvran project create <name>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/whoami", HubReply::Json(200, c.whoAmI));
        if (c.projects) hub.On("GET", "/api/v1/projects", *c.projects);
        TestShell shell;
        shell.Input("KEY\n");

        auto run = shell.Run({"login", hub.Url(), "--name", "n"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "Context 'n' saved and made current (server " + hub.Url() + ").\n" + c.hints);
        // Catches a request for the project list in the cases that script no reply to it.
        EXPECT_TRUE(hub.Unscripted().empty());
    }
}

TEST(Login, NoKeyFromInputTheBrowserOrThePromptIsRefused) {
    TestHub hub;
    AnswerSignInStart(hub);
    testing::ScriptedBrowser browser;
    // The sources are tried in order: the empty input line gives no key, the browser fails to
    // open, and the prompt then finds the input at its end. Only after all three is the login
    // refused.
    browser.Plan("fail");
    TestShell shell;
    shell.Variable("DUVRAN_BROWSER", browser.Program()).Input("\n");

    auto run = shell.Run({"login", hub.TypedUrl()});

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error,
              "warning: Couldn't open a browser. Enter an API key.\n"
              "error: No API key was given.\n"
              "       To pipe it in, run:\n"
              "         echo $DUVRAN_API_KEY | duvran login " +
                  hub.TypedUrl() + "\n");
    EXPECT_TRUE(browser.Ran());
    // With no key there is nothing to prove, so the hub sees no whoami.
    EXPECT_TRUE(WhoAmIReads(hub).empty());
    EXPECT_EQ(ConfigText(shell), "(none)");
}

// The HTTPS test hub serves its API with a certificate of its own platform authority, which this
// machine doesn't trust.
class PrivateAuthority : public ::testing::Test {
  protected:
    // Scripts the two reads a login makes here: the authority's certificate, from which the
    // fingerprint is judged, and then whoami with the key. Both replies stand for the whole test,
    // since some tests log in or run a command more than once.
    PrivateAuthority() {
        contracts::PlatformAuthorityView view;
        view.certificate = hub_.AuthorityPem();
        view.subject = "CN=Duvran Platform Authority";
        // The view is captured by copy, because the hub calls this long after the constructor's
        // local is gone.
        hub_.Always("GET", "/api/v1/settings/install/authority", [view](const RecordedRequest&) {
            return HubReply::Json(200, DuvranClient::Write(view));
        });
        hub_.Always("GET", "/api/v1/whoami",
                    [](const RecordedRequest&) { return HubReply::Json(200, kGrantsOnBAndA); });
        // Computed from the certificate the hub serves, so the expected texts follow whatever
        // authority this hub was given.
        fingerprint_ = crypto::Certificate::FromPem(hub_.AuthorityPem())->Fingerprint();
    }

    // A pinned authority is kept in a file named after its fingerprint, so "(none)" here means
    // that nothing was pinned.
    std::string AuthorityFile() const {
        return FileText(shell_.ConfigDirectory() + "/authorities/" + fingerprint_ + ".pem");
    }

    // The lines that ask the user to trust the authority.
    std::string Question() const {
        return "The certificate of " + hub_.Url() +
               " is signed by the platform authority 'CN=Duvran Platform Authority', which this machine "
               "doesn't "
               "trust.\nSHA-256 fingerprint: " +
               fingerprint_ +
               "\nCompare it with the fingerprint on Settings > Certificates in the admin UI.\n"
               "\nCheck the fingerprint on a machine that trusts the server with:\n"
               "  duvran platform authority get\n";
    }

    // The line about the authority comes first, then the saved context, then the hint. The first
    // appears only when this login pinned the authority; a login under an existing pin doesn't
    // print it.
    std::string Saved() const {
        return "Context '" + HostPort(hub_) + "' trusts platform authority " + fingerprint_ + ".\nContext '" +
               HostPort(hub_) + "' saved and made current (server " + hub_.Url() + ").\n" + kAccessHint;
    }

    // googletest builds a new fixture for each test, so the hub, its fingerprint and the shell's
    // configuration directory aren't shared between tests.
    TestHub hub_{{.https = true}};
    std::string fingerprint_;
    TestShell shell_;
};

TEST_F(PrivateAuthority, WithoutATerminalTheFingerprintMustBeGiven) {
    shell_.Input("KEY\n");
    auto run = shell_.Run({"login", hub_.Url()});

    EXPECT_EQ(run.ExitCode, 2);
    // The fingerprint is shown even though nobody can answer, and the error then names the command
    // that accepts it.
    EXPECT_EQ(run.Out, Question());
    EXPECT_EQ(run.Error, "error: The platform authority of " + hub_.Url() + " (SHA-256 " + fingerprint_ +
                             ") isn't trusted on this machine, and there's no terminal to confirm it.\n"
                             "       Check the fingerprint on a machine that trusts the server.\n"
                             "       Then trust it with:\n"
                             "         duvran login " +
                             hub_.Url() + " --authority-fingerprint " + fingerprint_ + "\n");
    // The key was waiting on the input but mustn't reach a server whose authority hasn't been
    // accepted.
    EXPECT_TRUE(WhoAmIReads(hub_).empty());
    EXPECT_EQ(ConfigText(shell_), "(none)");
    EXPECT_EQ(AuthorityFile(), "(none)");
}

TEST_F(PrivateAuthority, AFingerprintTypedWithColonsInCapitalsPinsIt) {
    // Puts a colon between each two digits, then makes the letters capitals: "ab12" becomes
    // "AB:12". The 64 digits become 32 pairs and 31 colons.
    std::string typed;
    for (std::size_t i = 0; i < fingerprint_.size(); i += 2) {
        if (i > 0) typed += ':';
        typed += fingerprint_.substr(i, 2);
    }
    // std::toupper is defined only for values an unsigned char can hold and for EOF, hence the
    // parameter type.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    shell_.Input("KEY\n");

    auto run = shell_.Run({"login", hub_.Url(), "--authority-fingerprint", typed});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The output is compared whole, so it also shows that no question is printed when the
    // fingerprint is given.
    EXPECT_EQ(run.Out, Saved());
    EXPECT_EQ(AuthorityFile(), hub_.AuthorityPem());
    const auto stored = ContextFile::Read(shell_.ConfigDirectory());
    ASSERT_EQ(stored.Contexts.size(), 1u);
    // What is stored is the form that Fingerprint() gives, not the colons and capitals typed. The
    // file name under authorities is built from the same form.
    EXPECT_EQ(stored.Contexts[0].AuthorityFingerprint, fingerprint_);

    // Later runs trust the server through the pinned authority.
    auto whoami = shell_.Run({"whoami"});
    EXPECT_EQ(whoami.ExitCode, 0) << whoami.Error;
    // One read is the login's proof of the key, the other is the whoami command's own.
    EXPECT_EQ(WhoAmIReads(hub_).size(), 2u);
}

TEST_F(PrivateAuthority, AnotherFingerprintIsRefused) {
    // This one has the right form, 64 hexadecimal digits, so it passes the check of the option and
    // fails only against the server's authority. That is exit 3, not the exit 2 of a malformed
    // one.
    const std::string other(64, 'a');
    shell_.Input("KEY\n");
    auto run = shell_.Run({"login", hub_.Url(), "--authority-fingerprint", other});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "error: The platform authority of " + hub_.Url() + " has SHA-256 fingerprint " +
                             fingerprint_ + ", not " + other +
                             ".\n"
                             "       Check the fingerprint on a machine that trusts the server with:\n"
                             "         duvran platform authority get\n");
    EXPECT_TRUE(WhoAmIReads(hub_).empty());
    EXPECT_EQ(ConfigText(shell_), "(none)");
}

TEST_F(PrivateAuthority, TheContextsPinDecidesALaterLogin) {
    // The pin as the first login left it.
    files::CreateDirectories(shell_.ConfigDirectory() + "/authorities");
    files::WriteFileAtomic(shell_.ConfigDirectory() + "/authorities/" + fingerprint_ + ".pem",
                           hub_.AuthorityPem());
    // The pin has two parts: the fingerprint in the context and the certificate file it names.
    // Both are set up here, so the login needs neither the option nor a terminal.
    StoreContexts(shell_, {StoredContext{HostPort(hub_), hub_.Url(), "p", std::nullopt, fingerprint_}},
                  std::nullopt);
    shell_.Input("KEY\n");

    auto run = shell_.Run({"login", hub_.Url()});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // No question and no "trusts platform authority" line: a pin that still matches passes in
    // silence.
    EXPECT_EQ(run.Out, "Context '" + HostPort(hub_) + "' updated and made current (project p kept).\n");
    EXPECT_EQ(ContextFile::Read(shell_.ConfigDirectory()).Contexts.at(0).AuthorityFingerprint, fingerprint_);
}

TEST_F(PrivateAuthority, AChangedAuthorityIsRefusedUntilTrustedAnew) {
    // The context trusts a well-formed fingerprint that isn't this hub's, as after the authority
    // was replaced. The login must not take the new one over by itself; it names both and asks for
    // the new one as an option.
    StoreContexts(
        shell_, {StoredContext{HostPort(hub_), hub_.Url(), std::nullopt, std::nullopt, std::string(64, 'b')}},
        HostPort(hub_));
    const std::string before = ConfigText(shell_);
    shell_.Input("KEY\n");

    auto run = shell_.Run({"login", hub_.Url()});

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Error,
              "error: The platform authority of " + hub_.Url() + " changed: SHA-256 fingerprint " +
                  fingerprint_ + ", but context '" + HostPort(hub_) + "' trusts " + std::string(64, 'b') +
                  ".\n"
                  "       If Duvran was reinstalled, check the fingerprint on a machine that trusts it.\n"
                  "       Then trust the new one with:\n"
                  "         duvran login " +
                  hub_.Url() + " --authority-fingerprint " + fingerprint_ + "\n");
    EXPECT_EQ(ConfigText(shell_), before);
    // The fingerprints are compared before the key is used, so the key isn't sent to the server
    // with the changed authority.
    EXPECT_TRUE(WhoAmIReads(hub_).empty());
}

TEST_F(PrivateAuthority, AtATerminalTheUserIsAsked) {
    struct Case {
        const char* answer;
        int exitCode;
    };
    // Yes pins the authority and logs in. No is exit 3 with nothing stored.
    for (const Case& c : {Case{"y", 0}, Case{"n", 3}}) {
        SCOPED_TRACE(c.answer);
        // Each answer gets a shell of its own and not the fixture's: after "y" the context and its
        // pin are stored, and the next login in the same shell would have no question to ask.
        TestShell shell;
        // The answer stands before the key on the input, so the authority must be settled before
        // the key is read. NO_COLOR keeps colour codes out of the output, which is compared
        // exactly.
        shell.Terminals(true, true, false).Variable("NO_COLOR", "1").Input(std::string(c.answer) + "\nKEY\n");

        auto run = shell.Run({"login", hub_.Url()});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        const std::string asked = Question() + "Trust it for context '" + HostPort(hub_) + "'? [y/N] ";
        if (c.exitCode == 0) {
            EXPECT_EQ(run.Out, asked + Saved());
        } else {
            EXPECT_EQ(run.Out, asked);
            EXPECT_EQ(run.Error, "error: Login cancelled.\n");
            EXPECT_EQ(ConfigText(shell), "(none)");
        }
    }
}

TEST_F(PrivateAuthority, TheBrowserSignInGivesTheKey) {
    // redeemed is the hub's reply when the sign-in is completed. The key text may stand in
    // "credential" beside a key document, or be the value of "key" itself; a key document alone
    // has no text to store.
    struct Case {
        const char* name;
        const char* redeemed;
        const char* key;  // none: the reply is unreadable and nothing is stored
    } cases[] = {
        {"a minted key's credential", R"({"key":{"id":"k1"},"credential":"dk_new"})", "dk_new"},
        {"the key text alone", R"({"key":"dk_old"})", "dk_old"},
        {"a key document without its text", R"({"key":{"id":"k1"}})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start request tells the port the login listens on. The page address is made to point
        // straight there with a code and the request's id as state, so a browser that merely opens
        // it completes the sign-in.
        hub_.On("POST", "/api/v1/auth/cli-login/_start", [](const RecordedRequest& request) {
            auto start = DuvranClient::Read<contracts::CliLoginStart>(request.body);
            return HubReply::Json(
                200, R"({"requestId":"req-1","redeemSecret":"s3cret","expiresAt":"2024-01-02T03:09:05Z",)"
                     R"("pageUrl":"http://127.0.0.1:)" +
                         std::to_string(start.port) + R"(/approved?code=c1&state=req-1"})");
        });
        // The path carries the requestId from the start reply. The position sent with it must come
        // back on the whoami that proves the new key, which is checked below.
        hub_.On("POST", "/api/v1/auth/cli-login/req-1/redeem",
                HubReply::Json(200, c.redeemed).With("Duvran-Position", "42"));
        testing::ScriptedBrowser browser;
        browser.Plan("right");
        TestShell shell;
        // No keyring on this machine: the key goes to the credentials file.
        shell.Variable("DUVRAN_BROWSER", browser.Program());
        // The hub is the fixture's and keeps its requests over all three cases, so each case
        // counts from here.
        const std::size_t readsBefore = WhoAmIReads(hub_).size();

        auto run = shell.Run({"login", hub_.Url(), "--authority-fingerprint", fingerprint_});

        // Only the text up to the port is fixed; the port is chosen while the login runs.
        const std::string approve = "Approve this login in the browser at http://127.0.0.1:";
        EXPECT_TRUE(run.Out.starts_with(approve)) << run.Out;
        const auto reads = WhoAmIReads(hub_);
        if (c.key == nullptr) {
            EXPECT_EQ(run.ExitCode, 6);
            EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
            // A reply without a key text ends the login before the proof, so no whoami is added
            // and neither the key store nor config.yaml is written.
            EXPECT_EQ(reads.size(), readsBefore);
            EXPECT_EQ(FileText(shell.ConfigDirectory() + "/credentials"), "(none)");
            EXPECT_EQ(ConfigText(shell), "(none)");
            continue;
        }
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with("/approved?code=c1&state=req-1.\n" + Saved())) << run.Out;
        ASSERT_EQ(reads.size(), readsBefore + 1);
        EXPECT_EQ(reads.back().Header("Authorization"), "Bearer " + std::string(c.key));
        EXPECT_EQ(reads.back().Header("Duvran-Position"), "42");
        EXPECT_EQ(FileText(shell.ConfigDirectory() + "/credentials"),
                  "context:" + HostPort(hub_) + ": " + c.key + "\n");
    }
}

// Most hubs serve their leaf with an intermediate of their platform authority: login builds the
// path through what the server sent, as every later command's check of the pinned authority does,
// and still refuses a chain that doesn't reach the authority the hub names.
TEST(Login, ALeafIssuedThroughAnIntermediateIsPinnedByItsRoot) {
    const testing::PinningAuthorities& pki = testing::Pinning();
    const testing::IssuedCertificate leaf = pki.i.Leaf("127.0.0.1", {"127.0.0.1"});
    const std::string& root = pki.r.Own().certificatePem;
    const std::string& intermediate = pki.i.Own().certificatePem;
    // Only the first case gives a chain that ends at the named authority. In the second the link
    // between leaf and root isn't sent, and in the third the root has the right subject but
    // another key, so matching by name isn't enough.
    struct Case {
        const char* name;
        std::vector<std::string> sent;  // after the leaf
        std::string authority;          // what the hub names as its platform authority
        int exitCode;
    } cases[] = {
        {"leaf and intermediate, the root named", {intermediate}, root, 0},
        {"the intermediate not sent", {}, root, 6},
        {"another root with the same subject named", {intermediate}, pki.r2.Own().certificatePem, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub({.https = true, .identity = testing::TlsIdentity{leaf, c.sent}});
        contracts::PlatformAuthorityView view;
        view.certificate = c.authority;
        hub.Always("GET", "/api/v1/settings/install/authority",
                   [view](const RecordedRequest&) { return HubReply::Json(200, DuvranClient::Write(view)); });
        hub.Always("GET", "/api/v1/whoami",
                   [](const RecordedRequest&) { return HubReply::Json(200, kGrantsOnBAndA); });
        // Taken from the authority the hub names in this case, so the fingerprint option matches
        // each time. The failing cases therefore fail on the chain, with exit 6, and not on the
        // fingerprint, which would be exit 3.
        const std::string fingerprint = crypto::Certificate::FromPem(c.authority)->Fingerprint();
        TestShell shell;
        shell.Input("KEY\n");

        auto run = shell.Run({"login", hub.Url(), "--authority-fingerprint", fingerprint});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.exitCode != 0) {
            EXPECT_EQ(run.Error,
                      "error: The certificate of " + hub.Url() +
                          " isn't trusted on this machine, and the platform authority didn't sign "
                          "it.\n"
                          "       Trust its issuer on this machine, or give the server a certificate "
                          "this machine trusts.\n");
            // An authority that the user named by its fingerprint but that didn't sign the
            // server's certificate isn't enough to send the key.
            EXPECT_TRUE(WhoAmIReads(hub).empty());
            EXPECT_EQ(ConfigText(shell), "(none)");
            continue;
        }
        const auto stored = ContextFile::Read(shell.ConfigDirectory());
        ASSERT_EQ(stored.Contexts.size(), 1u);
        EXPECT_EQ(stored.Contexts[0].AuthorityFingerprint, fingerprint);
        // What is pinned is the root and not the intermediate, which has to come from the server
        // on each connection.
        EXPECT_EQ(FileText(shell.ConfigDirectory() + "/authorities/" + fingerprint + ".pem"), root);

        auto whoami = shell.Run({"whoami"});
        EXPECT_EQ(whoami.ExitCode, 0) << whoami.Error;
        // The second read is the later command's: it must build the same path from leaf through
        // intermediate to the pinned root.
        EXPECT_EQ(WhoAmIReads(hub).size(), 2u);
    }
}

TEST(Logout, RemovesTheStoredKeyAndKeepsTheContext) {
    TestShell shell;
    KeysIn(shell, {{"x", "secret"}});
    StoreContexts(shell,
                  {StoredContext{"x", "https://hub.example", std::nullopt, std::nullopt, std::nullopt}}, "x");
    const std::string before = ConfigText(shell);

    // The first run names no context and takes the current one. The second names it, and finds the
    // key already gone: that is still exit 0, so logout can be repeated.
    auto first = shell.Run({"logout"});
    auto second = shell.Run({"logout", "x"});

    EXPECT_EQ(first.ExitCode, 0);
    EXPECT_EQ(first.Out, "Logged out of context 'x'.\n");
    EXPECT_EQ(second.ExitCode, 0);
    // The shell collects the output of all its runs, so the second result begins with the text of
    // the first.
    EXPECT_EQ(second.Out, first.Out + "No stored key for context 'x'.\n");
    EXPECT_EQ(ConfigText(shell), before);
}

TEST(Logout, WhatTheKeyStoresAnswerIsSaid) {
    using Outcome = keyring::KeyringOutcome;
    struct Case {
        const char* name;
        // Absent leaves the shell without a fake keyring, while nullopt turns the keyring off by
        // the variable. In the first case nothing can remain, so the plain message is enough; in
        // the second the keyring wasn't looked at, so the message has to say so.
        std::optional<Outcome> keyring;  // none: no keyring object, DUVRAN_KEYRING=off
        bool inFile;
        std::string out;
        std::string error;
    };
    // All four exit with 0. What may remain is said on the normal output when the keyring was off
    // or out of reach, and as a warning on the error stream when it was asked and didn't answer.
    const Case cases[] = {
        {"only in the file, no keyring", Outcome::Absent, true, "Logged out of context 'x'.\n", ""},
        {"keyring off", std::nullopt, true,
         "Key of context 'x' removed from the credentials file.\n"
         "Keyring not asked (DUVRAN_KEYRING=off): a key for context 'x' may remain in it. Run logout again "
         "without DUVRAN_KEYRING=off.\n"
         "  duvran logout x\n",
         ""},
        {"keyring out of reach", Outcome::OutOfReach, false,
         "Keyring out of reach: a key for context 'x' may remain in it. Run logout again in a session that "
         "can "
         "use the keyring.\n"
         "  duvran logout x\n",
         ""},
        {"keyring not answering", Outcome::NoAnswer, false, "",
         "warning: Keyring didn't respond: a key for context 'x' may remain in it. Unlock the keyring and "
         "run "
         "logout again.\n"
         "           duvran logout x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        if (!c.keyring) {
            shell.Variable("DUVRAN_KEYRING", "off");
        } else if (*c.keyring != Outcome::Absent) {
            // Only the removal is given an answer here, and logout has to report that answer even
            // though the fake keyring holds no key.
            KeysIn(shell, {}).DeleteAnswer = *c.keyring;
        }
        StoreContexts(shell,
                      {StoredContext{"x", "https://hub.example", std::nullopt, std::nullopt, std::nullopt}},
                      "x");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:x", "secret");

        auto run = shell.Run({"logout"});

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // Whatever the keyring answers, the file's entry must be gone: a keyring that fails
        // doesn't keep logout from clearing the other store.
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:x"), std::nullopt);
    }
}

// A name no context holds may still keep a key: a context deleted, or a change cut, while the
// keyring didn't answer, whose warning names logout. Logout takes what either store keeps under it,
// says what may remain where the keyring still doesn't answer, and refuses the name only when
// neither store keeps anything under it.
TEST(Logout, ANameNoContextHoldsHasWhatItKeepsRemoved) {
    using Outcome = keyring::KeyringOutcome;
    // deleteAnswer without a value means that the keyring removes what it is asked to. With
    // NoAnswer the key stays, logout warns and still exits with 0; exit 2 is left for the name
    // that neither store knows.
    struct Case {
        const char* name;
        bool inKeyring;
        bool inFile;
        std::optional<Outcome> deleteAnswer;
        int exitCode;
        std::string out;
        std::string error;
    };
    const Case cases[] = {
        {"in the keyring", true, false, std::nullopt, 0, "Logged out of context 'gone'.\n", ""},
        {"in the file", false, true, std::nullopt, 0, "Logged out of context 'gone'.\n", ""},
        {"the keyring not answering", true, false, Outcome::NoAnswer, 0, "",
         "warning: Keyring didn't respond: a key for context 'gone' may remain in it. Unlock the keyring and "
         "run logout again.\n"
         "           duvran logout gone\n"},
        {"nowhere", false, false, std::nullopt, 2, "",
         "error: There is no context 'gone'.\n"
         "       List the contexts with:\n"
         "         duvran context list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        FakeKeyring& keyring = KeysIn(shell, {});
        if (c.inKeyring) keyring.Keys["context:gone"] = "left";
        keyring.DeleteAnswer = c.deleteAnswer;
        // Another context is current, so a logout that fell back to it instead of using the name
        // given would print 'x' and not 'gone'.
        StoreContexts(shell,
                      {StoredContext{"x", "https://hub.example", std::nullopt, std::nullopt, std::nullopt}},
                      "x");
        if (c.inFile) CredentialFile::Write(shell.ConfigDirectory(), "context:gone", "left");
        const std::string before = ConfigText(shell);

        auto run = shell.Run({"logout", "gone"});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // Only the case where the keyring doesn't answer sets deleteAnswer, and it is also the
        // only one where the key may still be there, so one value gives the expectation for all
        // four.
        EXPECT_EQ(keyring.Keys.contains("context:gone"), c.deleteAnswer.has_value());
        EXPECT_EQ(CredentialFile::Read(shell.ConfigDirectory(), "context:gone"), std::nullopt);
        EXPECT_EQ(ConfigText(shell), before);
    }
}

TEST(Logout, AMissingContextIsRefused) {
    {
        // With no name given and no current context there is nothing to log out of, and the error
        // points to login instead of the list of contexts.
        auto run = testing::RunInProcess({"logout"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: No current context.\n       To log in, run:\n         duvran login <server>\n");
    }
    TestShell shell;
    StoreContexts(shell,
                  {StoredContext{"x", "https://hub.example", std::nullopt, std::nullopt, std::nullopt}}, "x");
    // Names are told apart by case, so 'X' doesn't find the stored 'x', and logout doesn't turn to
    // the current context in its place.
    auto run = shell.Run({"logout", "X"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(
        run.Error,
        "error: There is no context 'X'.\n       List the contexts with:\n         duvran context list\n");
}

}  // namespace
}  // namespace duvran::cli
