// The run's settings: each from its option, else its variable, else the stored context; the key
// withheld from another server; the login commands suggested; the pinned authority of the run.
#include "cli/resolution/Invocation.h"

#include <gtest/gtest.h>

#include "cli/session/ProbeCommands.h"
#include "platform/crypto/Certificate.h"
#include "platform/files/Files.h"
#include "support/TestCertificates.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using testing::TestShell;

TEST(Invocation, AnOptionWinsOverItsVariableWhichWinsOverTheContext) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        console::Variables variables;
        std::string out;
    };
    const Case cases[] = {
        {"the current context",
         {},
         {},
         "context a, server https://a.ex, project pa, --project -, --env -, reason -, table\n"},
        {"variables",
         {},
         {{"DUVRAN_CONTEXT", "b"},
          {"DUVRAN_SERVER", "https://other.ex"},
          {"DUVRAN_PROJECT", "pv"},
          {"DUVRAN_ENV", "ev"},
          {"DUVRAN_REASON", "rv"},
          {"DUVRAN_API_KEY", "k"}},
         "context b, server https://other.ex, project pv, --project -, --env -, reason rv, table, key from "
         "DUVRAN_API_KEY\n"},
        {"empty variables count as unset",
         {},
         {{"DUVRAN_CONTEXT", ""}, {"DUVRAN_SERVER", ""}, {"DUVRAN_PROJECT", ""}, {"DUVRAN_API_KEY", ""}},
         "context a, server https://a.ex, project pa, --project -, --env -, reason -, table\n"},
        {"options",
         {"--context", "b", "--server", "https://b.ex/", "--project", "po", "--env", "eo", "-o", "yaml",
          "--no-headers", "-q"},
         {{"DUVRAN_CONTEXT", "a"}, {"DUVRAN_SERVER", "https://other.ex"}, {"DUVRAN_PROJECT", "pv"}},
         "context b, server https://b.ex/ (--server), project po, --project po, --env eo, reason -, yaml, no "
         "headers, quiet\n"},
        {"another server than the context's",
         {"--server", "https://other.ex"},
         {},
         "context a, server https://other.ex (--server), project pa, --project -, --env -, reason -, table\n"
         "the key of context 'a' is for https://a.ex, not https://other.ex\n"},
        {"a context that doesn't exist",
         {"--context", "zz", "-o", "json"},
         {},
         "context -, server -, project -, --project -, --env -, reason -, json\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        for (const auto& [name, value] : c.variables) shell.Variable(name, value);
        StoreContexts(shell,
                      {StoredContext{"a", "https://a.ex", "pa", std::nullopt, std::nullopt},
                       StoredContext{"b", "https://b.ex", std::nullopt, "eb", std::nullopt}},
                      "a");
        std::vector<std::string> words{"probe", "settings"};
        words.insert(words.end(), c.words.begin(), c.words.end());

        auto run = shell.Run(words, ProbeCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

TEST(Invocation, LoginCommands) {
    EXPECT_EQ(Invocation::LoginCommand("https://hub.ex", "hub.ex"), "duvran login https://hub.ex");
    EXPECT_EQ(Invocation::LoginCommand("https://hub.ex:8443/", "hub.ex:8443"),
              "duvran login https://hub.ex:8443/");
    EXPECT_EQ(Invocation::LoginCommand("https://hub.ex", "prod"), "duvran login https://hub.ex --name prod");
    EXPECT_EQ(Invocation::LoginCommand("https://hub.ex", std::nullopt), "duvran login https://hub.ex");
    EXPECT_EQ(Invocation::LoginCommand("hub.ex", "hub.ex"), "duvran login hub.ex --name hub.ex");
    EXPECT_EQ(Invocation::LoginCommand("https://hub.ex", "my prod"),
              "duvran login https://hub.ex --name \"my prod\"");
    EXPECT_EQ(Invocation::LoginCommand("https://user:pw@hub.ex", std::nullopt),
              "duvran login https://hub.ex");
}

TEST(Invocation, FormatOf) {
    EXPECT_EQ(Invocation::FormatOf("json"), OutputFormat::Json);
    EXPECT_EQ(Invocation::FormatOf("yaml"), OutputFormat::Yaml);
    EXPECT_EQ(Invocation::FormatOf("YAML"), OutputFormat::Table);
    EXPECT_EQ(Invocation::FormatOf("csv"), OutputFormat::Table);
    EXPECT_EQ(Invocation::FormatOf(std::nullopt), OutputFormat::Table);
}

TEST(Invocation, ThePinnedAuthorityIsTheContextsOwnAndOnlyForItsServer) {
    const std::string& pem = testing::Pinning().r.Own().certificatePem;
    const std::string fingerprint = crypto::Certificate::FromPem(pem)->Fingerprint();
    const std::string path = "/authorities/" + fingerprint + ".pem";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> written;
        int exitCode;
        std::optional<std::string> authority;
        std::string error;
    };
    const Case cases[] = {
        {"the context's server", {}, pem, 0, pem, ""},
        {"written another way", {"--server", "https://HUB.ex:443/"}, pem, 0, pem, ""},
        {"another server", {"--server", "https://other.ex"}, pem, 0, std::nullopt, ""},
        {"no file", {}, std::nullopt, 0, std::nullopt, ""},
        {"a file without the certificate", {}, "PEM\n", 8, std::nullopt, "it holds no PEM certificate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        StoreContexts(shell, {StoredContext{"a", "https://hub.ex", std::nullopt, std::nullopt, fingerprint}},
                      "a");
        if (c.written) {
            files::CreateDirectories(shell.ConfigDirectory() + "/authorities");
            files::WriteFileAtomic(shell.ConfigDirectory() + path, *c.written);
        }
        std::optional<std::string> authority;
        auto extend = [&authority](cmdline::Command& root, TreeOptions& options, Shell& shell) {
            root.Add(CommandActions::OnThisMachine(
                Verb::Named("pin", "Read the pin."), options, shell,
                [&authority](Invocation& invocation, const cmdline::ParseResult&) {
                    authority = invocation.Authority();
                    return 0;
                }));
        };
        std::vector<std::string> words{"pin"};
        words.insert(words.end(), c.words.begin(), c.words.end());

        const auto run = shell.Run(words, extend);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(authority, c.authority);
        if (c.error.empty()) {
            EXPECT_EQ(run.Error, "");
        } else {
            EXPECT_EQ(run.Error,
                      "error: Can't read '" + shell.ConfigDirectory() + path + "': " + c.error + "\n");
        }
    }
}

}  // namespace
}  // namespace duvran::cli
