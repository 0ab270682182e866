// Hub commands on the session, run whole through the runner against the test hub: opening refused
// without a server or a key, the key kept to its own server, the unencrypted-key warning, the
// production rule, the project's sources and the origin of writes, the hub's release, the
// environment cache, printing in the run's format and the write position kept on disposal.
#include "cli/session/Session.h"

#include <gtest/gtest.h>

#include "cli/output/Records.h"
#include "cli/session/ProbeCommands.h"
#include "platform/files/Files.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using testing::FakeKeyring;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// The project and environment are the context's defaults, used when no higher source gives one.
StoredContext Context(std::string name, std::string server, std::optional<std::string> project = std::nullopt,
                      std::optional<std::string> environment = std::nullopt) {
    return StoredContext{std::move(name), std::move(server), std::move(project), std::move(environment),
                         std::nullopt};
}

// Three ways to lack what a request needs: no context at all, a --context that isn't stored, and a
// server without a key. The first two exit with 2, the missing key with 3.
TEST(Session, WithoutAServerOrAKeyNothingIsSent) {
    TestHub hub;
    {
        auto run = testing::RunInProcess({"probe", "read"}, ProbeCommands());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: No server given and no current context.\n"
                  "       Set one with --server <server>.\n"
                  "       To log in, run:\n"
                  "         duvran login <server>\n");
    }
    {
        TestShell shell;
        StoreContexts(shell, {Context("a", hub.Url())}, "a");
        // Context "a" is current and has a server, yet an unknown --context must not fall back to
        // it, or the command would reach a server the user didn't choose.
        auto run = shell.Run({"probe", "read", "--context", "nowhere"}, ProbeCommands());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Error.starts_with("error: No server given and no current context.\n"));
    }
    {
        auto run = testing::RunInProcess({"probe", "read", "--server", hub.Url()}, ProbeCommands());
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Error,
                  "error: There is no API key for this context.\n"
                  "       To log in again, run:\n"
                  "         duvran login " +
                      hub.Url() + "\n");
    }
    // One check at the end covers all three runs, since they share the hub.
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Session, AStoredKeyGoesOnlyToItsOwnServer) {
    struct Case {
        const char* name;
        std::vector<std::string> others;  // contexts stored for B
        std::string line;
        std::string fix;
    };
    // Two hubs, so the test can prove that the request reached neither the server asked for nor
    // the one the key belongs to.
    TestHub a;
    TestHub b;
    const Case cases[] = {
        {"no context for B",
         {},
         "Set DUVRAN_API_KEY to that server's key.",
         "       To log in to that server, run:\n         duvran login " + b.Url() + " --name <name>\n"},
        {"one context for B", {"b"}, "Use --context b, or set DUVRAN_API_KEY to its key.", ""},
        {"two contexts for B",
         {"b", "c"},
         "Use --context (one of b, c), or set DUVRAN_API_KEY to its key.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // Context b has a key in the keyring. It still isn't picked on the user's behalf; the
        // refusal only names the context to choose.
        FakeKeyring& keyring = KeysIn(shell, {{"a", "ka"}, {"b", "kb"}});
        // Context "a" is stored with the typed form of its address, and the message must quote it
        // that way.
        std::vector<StoredContext> contexts{Context("a", a.TypedUrl())};
        for (const auto& other : c.others) contexts.push_back(Context(other, b.Url()));
        StoreContexts(shell, contexts, "a");

        auto run = shell.Run({"probe", "read", "--server", b.Url()}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Error, "error: The key of context 'a' wasn't sent to " + b.Url() + ": it's for " +
                                 a.TypedUrl() + ".\n       " + c.line + "\n" + c.fix);
        // The servers are compared before a key is looked up, so the keyring isn't touched.
        EXPECT_EQ(keyring.Calls, 0);
    }
    EXPECT_TRUE(a.Requests().empty());
    EXPECT_TRUE(b.Requests().empty());
}

TEST(Session, AServerWrittenAnotherWayStillGetsItsStoredKey) {
    TestHub hub;
    const std::string port = std::to_string(hub.Port());
    struct Case {
        std::string stored;
        std::string given;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port, "http://127.0.0.1:" + port + "/"},
        {"http://localhost:" + port, "HTTP://LOCALHOST:" + port + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // On answers one request and is then used up, so a reply is added for each round.
        hub.On("GET", "/api/v1/things", HubReply::Json(200, R"({"n":1})"));
        TestShell shell;
        KeysIn(shell, {{"a", "ka"}});
        StoreContexts(shell, {Context("a", c.stored)}, "a");

        auto run = shell.Run({"probe", "read", "--server", c.given}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "{\"n\":1}\n");
        ASSERT_FALSE(hub.Requests().empty());
        EXPECT_EQ(hub.Requests().back().Header("Authorization"), "Bearer ka");
    }
}

TEST(Session, AKeyFromTheVariableOverPlainHttpToAnotherMachineIsWarnedOfOnce) {
    TestHub proxy;  // the way to a server that isn't this machine, without leaving it
    // A client sends a proxy the whole address in the request line, so the route is the full URL
    // here and not just a path. The proxy answers by itself, so the host name never has to
    // resolve.
    proxy.Always("GET", "http://hub.duvran.test/api/v1/things",
                 [](const RecordedRequest&) { return HubReply::Json(200, "{}"); });
    struct Case {
        const char* name;
        std::vector<std::string> words;
        bool fromVariable;
        std::string warning;
    };
    // The advice follows the way the server was given: an option is corrected as an option, a
    // variable as a variable.
    const Case cases[] = {
        {"--server",
         {"probe", "read", "--server", "http://hub.duvran.test"},
         false,
         "warning: The API key travels to http://hub.duvran.test unencrypted, so anyone between this machine "
         "and "
         "the server can read it.\n"
         "         To send it encrypted, use --server https://hub.duvran.test.\n"},
        {"DUVRAN_SERVER",
         {"probe", "read"},
         true,
         "warning: The API key travels to http://hub.duvran.test unencrypted, so anyone between this machine "
         "and "
         "the server can read it.\n"
         "         To send it encrypted, set DUVRAN_SERVER to https://hub.duvran.test.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        // DUVRAN_API_KEY wins over the stored key of the same server, which is why the keyring
        // counts no calls below.
        shell.Variable("DUVRAN_API_KEY", "env-key").Variable("HTTP_PROXY", proxy.Url());
        if (c.fromVariable) shell.Variable("DUVRAN_SERVER", "http://hub.duvran.test");
        FakeKeyring& keyring = KeysIn(shell, {{"hub", "stored-key"}});
        StoreContexts(shell, {Context("hub", "http://hub.duvran.test")}, "hub");

        auto run = shell.Run(c.words, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Comparing the whole error text also proves that the warning appears once and nothing
        // else is printed there.
        EXPECT_EQ(run.Error, c.warning);
        EXPECT_EQ(proxy.Requests().back().Header("Authorization"), "Bearer env-key");
        EXPECT_EQ(keyring.Calls, 0);
    }

    // The same key over plain HTTP to this machine gives no warning, since it doesn't cross a
    // network.
    TestHub hub;
    hub.On("GET", "/api/v1/things", HubReply::Json(200, "{}"));
    TestShell shell;
    shell.Variable("DUVRAN_API_KEY", "env-key");
    FakeKeyring& keyring = KeysIn(shell, {});
    auto run = shell.Run({"probe", "read", "--server", hub.Url()}, ProbeCommands());
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(keyring.Calls, 0);
}

TEST(Session, AKeyringOutOfReachWithNoKeyInTheFileRefusesWithTheLoginOfThisSession) {
    TestHub hub;
    TestShell shell;
    FakeKeyring& keyring = KeysIn(shell, {});
    // Out of reach is not the same as no entry: the message blames the session and not a missing
    // login. The suggested line carries "--name prod", so the login is for the context already
    // stored.
    keyring.ReadAnswer = keyring::KeyringOutcome::OutOfReach;
    StoreContexts(shell, {Context("prod", hub.Url())}, "prod");

    auto run = shell.Run({"probe", "read"}, ProbeCommands());

    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Error,
              "error: Couldn't read the key of context 'prod': this session can't use the keyring, and the "
              "credentials file has no key for it.\n"
              "       To log in from this session, run:\n"
              "         duvran login " +
                  hub.Url() + " --name prod\n");
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Session, AWriteToAProductionEnvironmentFromTheContextNeedsItNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> variable;
    };
    // Here the context's environment is also prod, but the option or the variable counts as naming
    // it. The mark is then not asked for, so the PUT is the only request.
    const Case named[] = {
        {"--env", {"probe", "write", "--env", "prod", "-y"}, std::nullopt},
        {"DUVRAN_ENV", {"probe", "write", "-y"}, "prod"},
    };
    for (const Case& c : named) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The quotes are part of the ETag and must be gone from the printed "revision 7".
        hub.On("PUT", "/api/v1/environments/prod/things", HubReply::Json(200, "{}").With("ETag", "\"7\""));
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        if (c.variable) shell.Variable("DUVRAN_ENV", *c.variable);
        StoreContexts(shell, {Context("c", hub.Url(), std::nullopt, "prod")}, "c");

        auto run = shell.Run(c.words, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "things prod updated (revision 7)\n");
        ASSERT_EQ(hub.Requests().size(), 1u);
        EXPECT_EQ(hub.Requests()[0].method, "PUT");
    }

    TestHub hub;
    // Now prod comes from the context alone, so the hub is asked whether it is production before
    // anything is written.
    hub.On("GET", "/api/v1/environments/prod",
           HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":true}})"));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url(), std::nullopt, "prod")}, "c");

    auto run = shell.Run({"probe", "write", "--reason", "two words", "-y"}, ProbeCommands());

    EXPECT_EQ(run.ExitCode, 2);
    // The suggested line repeats the words typed and appends the environment. The reason is quoted
    // again because it has a space; without quotes a shell would pass it as two words.
    EXPECT_EQ(run.Error,
              "error: --env is required to write to production environment 'prod'.\n"
              "       To go ahead, run:\n"
              "         duvran probe write --reason \"two words\" -y --env prod\n");
    ASSERT_EQ(hub.Requests().size(), 1u);
    EXPECT_EQ(hub.Requests()[0].method, "GET");
}

TEST(Session, AnEnvironmentThatIsNotProductionOrCannotBeReadForTheRule) {
    TestHub hub;
    hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"id":"dev","spec":{"isProduction":false}})"));
    hub.On("PUT", "/api/v1/environments/dev/things", HubReply::Json(200, "{}"));
    // Two replies wait for the same path and are used in order: the first run reads an environment
    // that isn't production, the second gets the 404.
    hub.On("GET", "/api/v1/environments/dev",
           HubReply::Json(404, R"({"code":"not_found","detail":"No dev."})"));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url(), std::nullopt, "dev")}, "c");

    auto run = shell.Run({"probe", "write", "-y"}, ProbeCommands());
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // This reply has no ETag, so no revision is printed.
    EXPECT_EQ(run.Out, "things dev updated\n");

    // If the mark can't be read, the write must not go ahead as if the environment weren't
    // production. The failed read ends the command with exit code 4.
    TestShell again;
    KeysIn(again, {{"c", "k"}});
    StoreContexts(again, {Context("c", hub.Url(), std::nullopt, "dev")}, "c");
    auto refused = again.Run({"probe", "write", "-y"}, ProbeCommands());
    EXPECT_EQ(refused.ExitCode, 4);
    EXPECT_EQ(hub.Requests().size(), 3u);  // no write after the failed read

    // With no option, variable or context value there is nothing to write to, and the run ends
    // with 2.
    TestShell none;
    KeysIn(none, {{"c", "k"}});
    StoreContexts(none, {Context("c", hub.Url())}, "c");
    auto unset = none.Run({"probe", "write", "-y"}, ProbeCommands());
    EXPECT_EQ(unset.ExitCode, 2);
    EXPECT_EQ(unset.Error,
              "error: No environment is set.\n"
              "       Set one with --env <environment>.\n"
              "       To set a context's default environment, run:\n"
              "         duvran context set --env <environment>\n"
              "       To list the environments, run:\n"
              "         duvran get environments\n");
}

TEST(Session, TheProjectComesFromTheOptionTheVariableTheNearestFileThenTheContext) {
    TestHub hub;
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> variable;
        std::optional<std::string> inContext;
        int exitCode;
        std::string out;
        std::string error;
    };
    const std::string target = "Target: " + hub.Url() + ", project ";
    // The first four rows take away one source at a time, from the option down to the file, so
    // each shows which one comes next. The context has a project in all of these, so a wrong order
    // would show up as another name. The bad name in the variable isn't skipped in favour of the
    // context's valid "ctx".
    const Case cases[] = {
        {"all four",
         {"probe", "project", "a/b", "--project", "opt"},
         "var",
         "ctx",
         0,
         target + "opt (--project)\n",
         ""},
        {"no option", {"probe", "project", "a/b"}, "var", "ctx", 0, target + "var (DUVRAN_PROJECT)\n", ""},
        {"the nearest file",
         {"probe", "project", "a/b"},
         std::nullopt,
         "ctx",
         0,
         target + "file (from project.yaml)\n",
         ""},
        {"no folder to look in",
         {"probe", "project"},
         std::nullopt,
         "ctx",
         0,
         target + "ctx (context)\n",
         ""},
        {"a variable that isn't a name",
         {"probe", "project"},
         "Sales",
         "ctx",
         2,
         "",
         "error: 'Sales' isn't a valid name. A name can use only lower-case letters, digits and hyphens, "
         "such as 'sales'.\n"},
        {"none",
         {"probe", "project"},
         std::nullopt,
         std::nullopt,
         2,
         "",
         "error: No project is set.\n"
         "       Set one with --project <project> or put metadata.project in the document.\n"
         "       To set a context's default project, run:\n"
         "         duvran context set --project <project>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        if (c.variable) shell.Variable("DUVRAN_PROJECT", *c.variable);
        StoreContexts(shell, {Context("c", hub.Url(), c.inContext)}, "c");
        // The search starts in a/b, where app.yaml is written only to make the folder exist. The
        // file in a has metadata but no name, so it is passed over and the top file gives "file".
        // These files are there in each case, so without a folder argument it is the lack of a
        // starting point, not of a file, that leaves the context's project.
        shell.WriteFile("project.yaml", "kind: project\nmetadata:\n  name: file\n");
        shell.WriteFile("a/project.yaml", "kind: project\nmetadata:\n  labels: {}\n");
        shell.WriteFile("a/b/app.yaml", "");

        auto run = shell.Run(c.words, ProbeCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(Session, ATargetsProjectPartWinsAndIsCheckedWithItsName) {
    TestHub hub;
    struct Case {
        const char* text;
        int exitCode;
        std::string out;
        std::string error;
    };
    // The project part of the argument outranks --project. "a/b/c" splits into "a" and "b/c",
    // which can't be a name; the message quotes the whole text and proposes "a-b-c".
    const Case cases[] = {
        {"sales/orders", 0, "sales/orders (argument)\n", ""},
        {"orders", 0, "opt/orders (--project)\n", ""},
        {"a/b/c", 2, "",
         "error: 'a/b/c' isn't a valid name. A name can use only lower-case letters, digits and hyphens, "
         "such as 'a-b-c'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        // The variable is set to show that it loses to --project in the second case.
        shell.Variable("DUVRAN_PROJECT", "var");
        StoreContexts(shell, {Context("c", hub.Url())}, "c");
        auto run = shell.Run({"probe", "target", c.text, "--project", "opt"}, ProbeCommands());
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(Session, TheOriginOfAPublishingWrite) {
    struct Case {
        const char* name;
        console::Variables variables;
        std::vector<std::string> extra;
        std::optional<std::string> header;
    };
    // The same choice as Origin::Resolve makes, seen here as the header the hub receives. Here it
    // is the ref name that is empty, and again the whole triple is dropped.
    const Case cases[] = {
        {"GitHub Actions",
         {{"GITHUB_REPOSITORY", "org/repo"}, {"GITHUB_REF_NAME", "main"}, {"GITHUB_SHA", "abc"}},
         {},
         "org/repo@main#abc"},
        {"one of GitHub's empty: GitLab CI",
         {{"GITHUB_REPOSITORY", "org/repo"},
          {"GITHUB_REF_NAME", ""},
          {"GITHUB_SHA", "abc"},
          {"CI_PROJECT_PATH", "grp/app"},
          {"CI_COMMIT_REF_NAME", "dev"},
          {"CI_COMMIT_SHA", "def"}},
         {},
         "grp/app@dev#def"},
        {"--no-origin with DUVRAN_ORIGIN", {{"DUVRAN_ORIGIN", "x@y#z"}}, {"--no-origin"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("PUT", "/api/v1/environments/dev/things", HubReply::Json(200, "{}"));
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        for (const auto& [name, value] : c.variables) shell.Variable(name, value);
        StoreContexts(shell, {Context("c", hub.Url())}, "c");
        // Naming the environment with --env keeps the production rule from reading it first, so
        // the only request is the PUT whose headers are checked.
        std::vector<std::string> words{"probe", "write", "--env", "dev", "-y", "--reason", "why"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());

        auto run = shell.Run(words, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        ASSERT_EQ(hub.Requests().size(), 1u);
        // nullopt means that the header is absent, not that it is sent empty.
        EXPECT_EQ(hub.Requests()[0].Header("Duvran-Origin"), c.header);
        EXPECT_EQ(hub.Requests()[0].Header("Duvran-Reason"), "why");
    }
}

TEST(Session, AFeatureOfALaterReleaseIsRefusedBeforeItIsUsed) {
    struct Case {
        const char* name;
        HubReply reply;
        int exitCode;
        std::string out;
        std::string error;
    };
    const std::string fix = "       To compare the CLI and server versions, run:\n         duvran version\n";
    // The release needs three parts: "2026.2" counts as not said, just like a 404. The candidate
    // 2026.2.1-rc.1 passes for 2026.2.1, although semantic versioning would put it before that
    // release. Refusals end with 2.
    const Case cases[] = {
        {"no version route", HubReply::Json(404, R"({"code":"not_found"})"), 2, "",
         "error: duvran probe release needs Duvran 2026.2.1 or later, and this installation did not say its "
         "version.\n" +
             fix},
        {"an earlier release", HubReply::Json(200, R"({"productVersion":"2026.1.0"})"), 2, "",
         "error: duvran probe release needs Duvran 2026.2.1 or later, and this installation runs "
         "2026.1.0.\n" +
             fix},
        {"no release in the version", HubReply::Json(200, R"({"productVersion":"2026.2"})"), 2, "",
         "error: duvran probe release needs Duvran 2026.2.1 or later, and this installation did not say its "
         "version.\n" +
             fix},
        {"a candidate of the release", HubReply::Json(200, R"({"productVersion":"2026.2.1-rc.1"})"), 0,
         "ok\n", ""},
        {"a later release", HubReply::Json(200, R"({"productVersion":"2027.0.0"})"), 0, "ok\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/version", c.reply);
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        StoreContexts(shell, {Context("c", hub.Url())}, "c");

        auto run = shell.Run({"probe", "release"}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }

    // A 500 says nothing about the release. It must come out as the hub's own failure and not as a
    // claim that the installation is too old.
    TestHub failing;
    failing.On("GET", "/api/v1/version", HubReply::Json(500, R"({"code":"internal","detail":"Broken."})"));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", failing.Url())}, "c");
    auto run = shell.Run({"probe", "release"}, ProbeCommands());
    EXPECT_NE(run.ExitCode, 2);
    EXPECT_EQ(run.Error.find("needs Duvran"), std::string::npos) << run.Error;
}

TEST(Session, AnEnvironmentIsReadOnceACommandAlsoWhenTheReadFails) {
    struct Case {
        const char* name;
        HubReply reply;
        std::string out;
    };
    // IsProduction answers no when the mark can't be read. That differs from the write path, where
    // a failed read stops the command, so this answer alone must not open a write.
    const Case cases[] = {
        {"production", HubReply::Json(200, R"({"id":"dev","spec":{"isProduction":true}})"), "production\nproduction\n"},
        {"a failed read", HubReply::Json(404, R"({"code":"not_found"})"), "not production\nnot production\n"},
        {"not an environment", HubReply::Json(200, R"({"id":"dev","spec":{"isProduction":"yes"}})"),
         "not production\nnot production\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // Always keeps answering, so a second request would succeed unnoticed in the output; the
        // count of 1 below is what proves the answer is remembered, a failed one included. The
        // lambda may hold the case by reference because the hub lives only for this round.
        hub.Always("GET", "/api/v1/environments/dev", [&c](const RecordedRequest&) { return c.reply; });
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        StoreContexts(shell, {Context("c", hub.Url())}, "c");

        auto run = shell.Run({"probe", "environments"}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(hub.Requests().size(), 1u);
    }
}

TEST(Session, RepliesArePrintedInTheRunsFormat) {
    TestHub hub;
    // Replies added with On go before the standing one: the first GET gets the 403, the later one
    // the list.
    hub.Always("GET", "/api/v1/things",
               [](const RecordedRequest&) { return HubReply::Json(200, R"({"items":[{"name":"a"}]})"); });
    hub.On("GET", "/api/v1/open", HubReply::Json(200, R"({"open":true})"));
    hub.On("GET", "/api/v1/things", HubReply::Json(403, R"({"code":"forbidden","detail":"Not yours."})"));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url())}, "c");

    auto yaml = shell.Run({"probe", "read", "-o", "yaml"}, ProbeCommands());
    EXPECT_EQ(yaml.ExitCode, 3);
    // A failure leaves standard output empty even with -o yaml, so a program reading it doesn't
    // mistake an error for a record.
    EXPECT_EQ(yaml.Out, "");
    EXPECT_NE(yaml.Error, "");

    TestShell second;
    KeysIn(second, {{"c", "k"}});
    StoreContexts(second, {Context("c", hub.Url())}, "c");
    auto listed = second.Run({"probe", "list", "-o", "yaml"}, ProbeCommands());
    EXPECT_EQ(listed.ExitCode, 0) << listed.Error;
    EXPECT_EQ(listed.Out, "items:\n  - name: a\n");

    // This run has a server but no context and no key. In the table format the body is printed as
    // the hub sent it.
    auto table = testing::RunInProcess({"probe", "anyone", "--server", hub.Url()}, ProbeCommands());
    EXPECT_EQ(table.ExitCode, 0) << table.Error;
    EXPECT_EQ(table.Out, "{\"open\":true}\n");
    EXPECT_EQ(hub.Requests().back().Header("Authorization"), std::nullopt);
}

TEST(Session, AListIsPrintedRowByRowAsItsPagesArrive) {
    struct Case {
        const char* name;
        HubReply second;
        int code;
        std::string out;
    } cases[] = {
        {"every page", HubReply::Json(200, R"({"items":[{"name":"b"},{"name":"c"}]})"), 0,
         Records::Compose(R"({"items":[{"name":"a"},{"name":"b"},{"name":"c"}]})", OutputFormat::Json)},
        // What the pages before a failed one held is out already, closed as a whole list; the
        // failure follows it.
        {"a failed page", HubReply::Json(403, R"({"code":"forbidden","detail":"Not yours."})"), 3,
         Records::Compose(R"({"items":[{"name":"a"}]})", OutputFormat::Json)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The Link header names the next page by a relative path; a page without the header ends
        // the list.
        hub.On("GET", "/api/v1/things",
               HubReply::Json(200, R"({"items":[{"name":"a"}]})").With("Link", "<api/v1/more>; rel=next"));
        hub.On("GET", "/api/v1/more", c.second);
        TestShell shell;
        KeysIn(shell, {{"c", "k"}});
        StoreContexts(shell, {Context("c", hub.Url())}, "c");

        auto run = shell.Run({"probe", "list", "-o", "json"}, ProbeCommands());

        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        // The expected text is one document composed from all the rows received, so printing page
        // by page must not differ in a single byte from printing at once.
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error.empty(), c.code == 0) << run.Error;
    }
}

TEST(Session, ADeleteReadsWhatItDeletesOnlyForJsonOrYaml) {
    TestHub hub;
    // One reply is enough, since only the JSON run reads the record.
    hub.On("GET", "/api/v1/things/orders", HubReply::Json(200, R"({"name":"orders"})"));
    hub.Always("DELETE", "/api/v1/things/orders",
               [](const RecordedRequest&) { return HubReply::Status(204); });
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url())}, "c");

    auto json = shell.Run({"probe", "delete", "orders", "-y", "-o", "json"}, ProbeCommands());

    EXPECT_EQ(json.ExitCode, 0) << json.Error;
    EXPECT_EQ(json.Out, "{\n  \"name\": \"orders\"\n}\n");
    // With JSON the line for people moves to standard error, so standard output holds just the
    // record; in the table run below it is on standard output.
    EXPECT_EQ(json.Error, "thing orders deleted\n");

    TestShell table;
    KeysIn(table, {{"c", "k"}});
    StoreContexts(table, {Context("c", hub.Url())}, "c");
    auto listed = table.Run({"probe", "delete", "orders", "-y"}, ProbeCommands());
    EXPECT_EQ(listed.ExitCode, 0) << listed.Error;
    EXPECT_EQ(listed.Out, "thing orders deleted\n");
    // GET and DELETE from the first run, then a lone DELETE. Had the table run read first, its GET
    // would be at index 2.
    ASSERT_EQ(hub.Requests().size(), 3u);
    EXPECT_EQ(hub.Requests()[2].method, "DELETE");
}

TEST(Session, AWriteAnsweredWithoutABodyPrintsNoRecord) {
    TestHub hub;
    // 204 means there is no body to print. With -o json the output must then stay empty instead of
    // holding an empty record, and the line "things dev updated" is not written to standard error
    // either.
    hub.On("PUT", "/api/v1/environments/dev/things", HubReply::Status(204));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url())}, "c");

    auto run = shell.Run({"probe", "write", "--env", "dev", "-y", "-o", "json"}, ProbeCommands());

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "");
}

TEST(Session, TheRaisedWritePositionIsKeptWhenTheSessionEnds) {
    TestHub hub;
    hub.On("GET", "/api/v1/things", HubReply::Json(200, "{}").With("Duvran-Position", "42"));
    TestShell shell;
    KeysIn(shell, {{"c", "k"}});
    StoreContexts(shell, {Context("c", hub.Url())}, "c");

    auto run = shell.Run({"probe", "read"}, ProbeCommands());

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The session has ended when Run returns, so the file must be there. The position is filed
    // under the typed form of the server's address, so 42 applies to this hub and not to another.
    EXPECT_EQ(files::ReadAllBytes(files::JoinPath(shell.ConfigDirectory(), "positions.yaml")),
              hub.TypedUrl() + ": 42\n");
}

}  // namespace
}  // namespace duvran::cli
