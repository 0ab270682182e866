// The configuration folder as the built program meets it: odd files in place of its files, runs
// that change it at the same time, links kept, and what a run killed part way leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/context/ContextFile.h"
#include "cli/context/Credentials.h"
#include "platform/files/Files.h"
#include "process/RunningProgram.h"
#include "support/PrivateSecretService.h"
#include "support/SilentBus.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using testing::HubReply;
using testing::ProgramOptions;
using testing::RecordedRequest;
using testing::RunningProgram;
using testing::TempDir;
using testing::TestHub;

// A run with its own configuration folder (XDG_CONFIG_HOME/duvran), no keyring and no key or
// context from the test's environment.
class ConfigFolder : public ::testing::Test {
  protected:
    std::string Folder() const { return home_ / "duvran"; }
    std::string File(std::string_view name) const { return Folder() + "/" + std::string(name); }

    ProgramOptions Options(std::vector<std::string> more = {}) const {
        more.insert(more.begin(), "DUVRAN_KEYRING=off");
        return {.environment = testing::OnTheirOwn(home_, std::move(more))};
    }

    void SetUp() override { std::filesystem::create_directories(Folder()); }

    TempDir home_;
};

TEST_F(ConfigFolder, WhatIsNotARegularFileOrIsTooLargeIsRefusedAtOnce) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* why;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "not a regular file"},
        {"a file over 16 MiB (sparse: its size is all that counts)",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 16 * 1024 * 1024 + 1), 0);
             ::close(fd);
         },
         "too large (more than 16 MiB)"},
    };
    for (const auto& c : cases) {
        for (const char* file : {"config.yaml", "credentials"}) {
            SCOPED_TRACE(std::string(c.name) + " at " + file);
            std::filesystem::remove_all(Folder());
            std::filesystem::create_directories(Folder());
            if (std::string_view(file) == "credentials") {
                cli::ContextFile contexts;
                contexts.Contexts = {{"a", "https://a.example", std::nullopt, std::nullopt, std::nullopt}};
                contexts.Current = "a";
                contexts.Write(Folder());
            }
            c.make(File(file));
            // context show reads "config.yaml" and the current context's key.
            RunningProgram program({"context", "show"}, Options());
            EXPECT_EQ(program.Wait(), 8);
            EXPECT_EQ(program.Error(), "error: Can't read '" + File(file) + "': " + c.why + ".\n");
        }
    }
}

TEST_F(ConfigFolder, APinnedAuthorityThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fingerprint(64, 'a');
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://127.0.0.1:9", std::nullopt, std::nullopt, fingerprint}};
    contexts.Current = "a";
    contexts.Write(Folder());
    std::filesystem::create_directories(File("authorities"));
    const std::string pem = File("authorities/" + fingerprint + ".pem");
    ASSERT_EQ(::mkfifo(pem.c_str(), 0600), 0);
    RunningProgram program({"whoami"}, Options({"DUVRAN_API_KEY=k"}));
    EXPECT_EQ(program.Wait(), 8);
    EXPECT_EQ(program.Error(), "error: Can't read '" + pem + "': not a regular file.\n");
}

TEST_F(ConfigFolder, PositionsThatAreNoRegularFileAreLeftAloneWithoutWaiting) {
    // The write positions never fail a command: a FIFO there reads as no position, and stays.
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})")
            .With("Duvran-Position", "7");
    });
    ASSERT_EQ(::mkfifo(File("positions.yaml").c_str(), 0600), 0);
    RunningProgram program({"whoami", "--server", hub.TypedUrl()}, Options({"DUVRAN_API_KEY=k"}));
    EXPECT_EQ(program.Wait(), 0) << program.Error();
    struct stat st;
    ASSERT_EQ(::lstat(File("positions.yaml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ConfigFolder, LoginsAtTheSameTimeKeepEveryContextAndKey) {
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    constexpr int kPairs = 50;
    for (int pair = 0; pair < kPairs; ++pair) {
        std::vector<std::unique_ptr<RunningProgram>> logins;
        for (const char* side : {"a", "b"}) {
            const std::string name = "c" + std::to_string(pair) + side;
            logins.push_back(std::make_unique<RunningProgram>(
                std::vector<std::string>{"login", hub.TypedUrl(), "--name", name, "--project", "p"},
                Options({"DUVRAN_API_KEY=key-" + name})));
        }
        for (auto& login : logins) ASSERT_EQ(login->Wait(std::chrono::seconds(60)), 0) << login->Error();
    }

    const cli::ContextFile contexts = cli::ContextFile::Read(Folder());
    std::set<std::string> names;
    for (const auto& context : contexts.Contexts) names.insert(context.Name);
    EXPECT_EQ(names.size(), 2u * kPairs);
    for (int pair = 0; pair < kPairs; ++pair) {
        for (const char* side : {"a", "b"}) {
            const std::string name = "c" + std::to_string(pair) + side;
            SCOPED_TRACE(name);
            EXPECT_NE(contexts.Find(name), nullptr);
            const auto key = cli::CredentialFile::Read(Folder(), "context:" + name);
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(key->Reveal(), "key-" + name);
        }
    }
}

TEST_F(ConfigFolder, AFullStandardOutputSaysWhatBecameOfTheChange) {
    // The lines that say what was done are lost on a full disk; what the message adds must be true:
    // a login or logout that saved its change says so, a write to a hub that never left this
    // machine does not say it may have been made, and a DNS test, which the hub keeps on the
    // connection, does.
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    hub.Always("POST", "/api/v1/settings/install/certificates/dns/n/test", [](const RecordedRequest&) {
        return HubReply::Json(
            200, R"({"connection":{"name":"n","provider":"cloudflare","zones":["example.com"],"credential":"cf",)"
                 R"("publicView":"public"},"sentence":"Fine."})");
    });
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* extra;  // the line the failure adds; none when it adds nothing
        bool keyed;         // the context's key is stored after the run
    };
    const Case cases[] = {
        {"login", {"login", hub.TypedUrl(), "--name", "fulltest"}, "The change was saved; only what it printed was lost.",
         true},
        {"logout", {"logout", "fulltest"}, "The change was saved; only what it printed was lost.", false},
        // Nothing listens on port 9 of this machine: the delete never leaves it.
        {"a hub write never sent", {"delete", "role", "ops", "-y", "--server", "http://127.0.0.1:9"}, nullptr, true},
        // The record is printed after the hub answered the test, which it keeps on the connection.
        {"a DNS test", {"certificates", "dns", "test", "n", "-o", "json"},
         "The change may have been made. Check it before you run the command again.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) != "login") {
            RunningProgram login({"login", hub.TypedUrl(), "--name", "fulltest"}, Options({"DUVRAN_API_KEY=k"}));
            ASSERT_EQ(login.Wait(), 0) << login.Error();
        }
        ProgramOptions options = Options({"DUVRAN_API_KEY=k"});
        options.fullOutput = true;
        RunningProgram program(c.words, options);
        EXPECT_NE(program.Wait(), 0);
        const std::string error = program.Error();
        EXPECT_NE(error.find("Couldn't write to standard output"), std::string::npos) << error;
        if (c.extra == nullptr || std::string_view(c.extra).find("may have been made") == std::string_view::npos) {
            EXPECT_EQ(error.find("may have been made"), std::string::npos) << error;
        }
        if (c.extra != nullptr) {
            EXPECT_NE(error.find(c.extra), std::string::npos) << error;
        }
        EXPECT_NE(files::ReadAllBytes(File("config.yaml")).find("fulltest"), std::string::npos);
        const std::string keys =
            std::filesystem::exists(File("credentials")) ? files::ReadAllBytes(File("credentials")) : "";
        EXPECT_EQ(keys.find("fulltest") != std::string::npos, c.keyed) << keys;
    }
}

TEST_F(ConfigFolder, ALoginWhoseKeyCantBeStoredChangesNoContext) {
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://a.example", "p", std::nullopt, std::nullopt}};
    contexts.Current = "a";
    contexts.Write(Folder());
    const std::string before = files::ReadAllBytes(File("config.yaml"));
    ASSERT_EQ(::symlink(File("gone/credentials").c_str(), File("credentials").c_str()), 0);

    RunningProgram program({"login", hub.TypedUrl(), "--name", "b"}, Options({"DUVRAN_API_KEY=k"}));
    EXPECT_EQ(program.Wait(), 8) << program.Error();
    EXPECT_NE(program.Error().find("error: "), std::string::npos) << program.Error();

    EXPECT_EQ(files::ReadAllBytes(File("config.yaml")), before);
    EXPECT_EQ(hub.Requests().size(), 1u);
}

TEST_F(ConfigFolder, CtrlCWhileALoginStoresItsKeyChangesNoContext) {
    // The keyring is first asked what it holds under the name, before the hub is asked anything or a
    // key is made; a stop there leaves the contexts as they were, and nothing went to the hub.
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    testing::SilentBus bus;
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://a.example", "p", std::nullopt, std::nullopt}};
    contexts.Current = "a";
    contexts.Write(Folder());
    const std::string before = files::ReadAllBytes(File("config.yaml"));

    RunningProgram program({"login", hub.TypedUrl(), "--name", "b"},
                           {.environment = testing::OnTheirOwn(
                                home_, {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "DUVRAN_API_KEY=k"})});
    ASSERT_TRUE(bus.WaitForConnection(10)) << program.Error();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(std::chrono::seconds(5)), 130) << program.Error();

    EXPECT_EQ(hub.Requests().size(), 0u);
    EXPECT_EQ(files::ReadAllBytes(File("config.yaml")), before);
    EXPECT_FALSE(std::filesystem::exists(File("credentials")));
}

// A key left under a name that no context holds (by a run killed part way, or planted) never goes
// to a context that takes the name: a rename and a login under it bring their own key, and the
// server of the renamed context is never sent the other. A rename of a context this run finds no
// key for, kept out of the keyring, is refused: the keyring may keep the context's key, which the
// run can't move.
TEST_F(ConfigFolder, AContextThatTakesANameNeverInheritsTheKeyStoredUnderIt) {
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    const auto run = [this](std::vector<std::string> words, std::vector<std::string> more = {}) {
        RunningProgram program(words, Options(std::move(more)));
        const auto code = program.Wait();
        return std::pair{code, program.Output() + program.Error()};
    };
    const auto plant = [this] {
        cli::CredentialFile::Write(Folder(), "context:newctx", "planted-key");
    };
    const auto keyed = [&hub](std::string_view key) {
        for (const auto& request : hub.Requests()) {
            if (request.Header("Authorization").value_or("").find(key) != std::string::npos) return true;
        }
        return false;
    };

    ASSERT_EQ(
        run({"login", hub.TypedUrl(), "--name", "x", "--project", "p"}, {"DUVRAN_API_KEY=key-of-x"}).first,
        0);
    plant();
    const auto renamed = run({"context", "rename", "x", "newctx"});
    ASSERT_EQ(renamed.first, 0) << renamed.second;
    EXPECT_EQ(cli::CredentialFile::Read(Folder(), "context:newctx")->Reveal(), "key-of-x");
    ASSERT_EQ(run({"whoami"}).first, 0);
    EXPECT_TRUE(keyed("key-of-x"));
    EXPECT_FALSE(keyed("planted-key"));

    ASSERT_EQ(run({"logout", "newctx"}).first, 0);
    cli::CredentialFile::Write(Folder(), "context:x", "planted-key");
    const std::string before = files::ReadAllBytes(File("config.yaml"));
    const auto refused = run({"context", "rename", "newctx", "x"});
    EXPECT_EQ(refused.first, 3) << refused.second;
    EXPECT_EQ(files::ReadAllBytes(File("config.yaml")), before);
    EXPECT_FALSE(keyed("planted-key"));

    // A login under a name whose stray key is still there stores its own in its place.
    ASSERT_EQ(run({"context", "delete", "newctx"}).first, 0);
    plant();
    ASSERT_EQ(run({"login", hub.TypedUrl(), "--name", "newctx", "--project", "p"}, {"DUVRAN_API_KEY=key-given"}).first,
              0);
    EXPECT_EQ(cli::CredentialFile::Read(Folder(), "context:newctx")->Reveal(), "key-given");
    ASSERT_EQ(run({"whoami"}).first, 0);
    EXPECT_TRUE(keyed("key-given"));
    EXPECT_FALSE(keyed("planted-key"));
}

// Where the keyring is not asked (DUVRAN_KEYRING=off), a context that takes a name can't have the
// key the keyring holds under it cleared (another server's, in a desktop's Secret Service): the
// command says that a key for that context may remain there, naming the name taken, as logout and
// context delete do, and the keyring keeps it.
TEST_F(ConfigFolder, AContextThatTakesANameSaysTheKeyringNotAskedMayHoldAKeyUnderIt) {
    const testing::PrivateSecretService keyring;
    if (const auto& missing = keyring.Missing())
        GTEST_SKIP() << "no Secret Service to run against: " << *missing;
    keyring.Plant("context:newctx", "key-of-another-server");
    TestHub hub;
    hub.Always("GET", "/api/v1/whoami", [](const RecordedRequest&) {
        return HubReply::Json(200, R"({"actor":{"kind":"api-key","id":"k1"},"email":"a@example.com"})");
    });
    const auto run = [&](std::vector<std::string> words) {
        std::vector<std::string> more = keyring.Environment();
        more.push_back("DUVRAN_API_KEY=key-given");
        RunningProgram program(words, Options(std::move(more)));
        const auto code = program.Wait();
        const std::string error = program.Error();
        EXPECT_EQ(code, 0) << error;
        EXPECT_EQ(error, "");
        return program.Output();
    };
    const auto sentence = [](std::string_view name) {
        return "Keyring not asked (DUVRAN_KEYRING=off): a key for context '" + std::string(name) +
               "' may remain in it.";
    };
    // Under the name taken, beside the key the file now keeps.
    const auto beside = [&sentence](std::string_view name) {
        return sentence(name) + " If it does, commands on context '" + std::string(name) +
               "' are refused until it's replaced.\n";
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> before;
        std::vector<std::string> taking;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a login under the name",
         {},
         {"login", hub.TypedUrl(), "--name", "newctx", "--project", "p"},
         {"Context 'newctx' saved and made current (server " + hub.TypedUrl() + ", project p).\n" +
          beside("newctx")}},
        {"a rename to the name",
         {{"login", hub.TypedUrl(), "--name", "x", "--project", "p"}},
         {"context", "rename", "x", "newctx"},
         {"Context 'x' renamed to 'newctx'.\n", sentence("x") + "\n", beside("newctx")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        for (const auto& words : c.before) run(words);
        const std::string said = run(c.taking);
        for (const std::string& line : c.said) EXPECT_NE(said.find(line), std::string::npos) << said;
        EXPECT_EQ(keyring.Keys().at("context:newctx"), "key-of-another-server");
    }
}

TEST_F(ConfigFolder, AContextFileThatIsALinkStaysOne) {
    // As a dotfiles manager leaves it: the file lives elsewhere and the folder holds a link.
    TempDir dotfiles;
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://a.example", std::nullopt, std::nullopt, std::nullopt}};
    contexts.Current = "a";
    contexts.Write(dotfiles.Path());
    const std::string target = dotfiles / "config.yaml";
    ASSERT_EQ(::symlink(target.c_str(), File("config.yaml").c_str()), 0);

    RunningProgram program({"context", "set", "--project", "p"}, Options());
    EXPECT_EQ(program.Wait(), 0) << program.Error();

    EXPECT_EQ(files::LinkTarget(File("config.yaml")), target);
    const cli::ContextFile written = cli::ContextFile::Read(dotfiles.Path());
    const auto* changed = written.Find("a");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->Project, "p");
}

#ifdef DUVRAN_TEST_HOOKS
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : files::Entries(folder)) {
        if (entry.name.find(".tmp-") != std::string::npos) found.push_back(entry.name);
    }
    return found;
}

TEST_F(ConfigFolder, AWriteKilledPartWayLeavesNoCopyOfTheKeysAfterTheNextWrite) {
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://a.example", std::nullopt, std::nullopt, std::nullopt}};
    contexts.Write(Folder());
    cli::CredentialFile::Write(Folder(), "context:a", "key-a");
    // Files of the user's own, some named much like ours, which no write may touch.
    const std::vector<std::pair<std::string, std::string>> others = {
        {"notes.txt", "mine\n"},
        {"credentials.tmp-mine", "mine\n"},
        {"credentials.tmp-0123456789abcd", "mine\n"},
        {"other.yaml.tmp-0123456789ab", "mine\n"},
    };
    for (const auto& [name, text] : others) files::WriteFileAtomic(File(name), text, 0600);

    {
        // Killed when the new keys are complete and named, just before they take the old file's place.
        RunningProgram paused({"__pause-write", File("credentials")}, Options());
        ASSERT_EQ(paused.ReadLine(), "paused");
        paused.Signal(SIGKILL);
        EXPECT_EQ(paused.Wait(), 128 + SIGKILL);
    }
    std::vector<std::string> kept;
    for (const auto& [name, text] : others) {
        if (name.find(".tmp-") != std::string::npos) kept.push_back(name);
    }
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(Temporaries(Folder()).size(), kept.size() + 1)
        << "the killed write left no named copy to clean";

    // The next write of the folder, of another file than the one killed.
    RunningProgram next({"context", "use", "a"}, Options());
    EXPECT_EQ(next.Wait(), 0) << next.Error();

    for (const auto& [name, text] : others) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files::ReadAllBytes(File(name)), text);
    }
    EXPECT_EQ(Temporaries(Folder()), kept);
    EXPECT_EQ(cli::CredentialFile::Read(Folder(), "context:a")->Reveal(), "key-a");
    EXPECT_EQ(cli::ContextFile::Read(Folder()).Current, "a");
}
#endif

TEST_F(ConfigFolder, OutputThatCannotBeWrittenIsNamedAndAChangeAlreadySavedSaysSo) {
    cli::ContextFile contexts;
    contexts.Contexts = {{"a", "https://a.example", std::nullopt, std::nullopt, std::nullopt},
                         {"c5", "https://c5.example", std::nullopt, std::nullopt, std::nullopt}};
    contexts.Current = "a";
    contexts.Write(Folder());
    const std::string full = "error: Couldn't write to standard output: No space left on device.\n";
    struct Case {
        std::vector<std::string> words;
        std::string error;
        std::string current;
    } cases[] = {
        {{"context", "use", "c5"}, full + "       The change was saved; only what it printed was lost.\n", "c5"},
        {{"context", "list"}, full, "c5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        ProgramOptions options = Options();
        options.fullOutput = true;
        RunningProgram program(c.words, options);
        EXPECT_EQ(program.Wait(), 8);
        EXPECT_EQ(program.Error(), c.error);
        EXPECT_EQ(cli::ContextFile::Read(Folder()).Current, c.current);
    }
}

}  // namespace
}  // namespace duvran
