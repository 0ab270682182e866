// whoami run whole against the test hub: the summary rows and where the server came from, the
// grants table, the hub's own body for json, and the advice on what kind of key it is.
#include "cli/start/WhoAmICommands.h"

#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/session/ProbeCommands.h"
#include "platform/json/Parser.h"
#include "support/TestHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The hub is gone once WhoAmI returns, so its address is kept beside the result for building the
// expected text.
struct Asked {
    testing::RunResult Run;
    std::string Server;
};

// whoami in a context "a" for the hub, with its stored key, answered with the record.
Asked WhoAmI(const std::string& record, std::vector<std::string> words = {},
             std::vector<std::pair<std::string, std::string>> variables = {}) {
    // The hub is created inside the helper, so callers can't know its address beforehand. They
    // write "<hub>" in a variable or a word, and the helper puts the real address in.
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(200, record));
    TestShell shell;
    for (auto& [name, value] : variables) shell.Variable(name, value == "<hub>" ? hub.Url() : value);
    KeysIn(shell, {{"a", "stored-key"}});
    StoreContexts(shell, {StoredContext{"a", hub.Url(), std::nullopt, std::nullopt, std::nullopt}}, "a");
    // The command goes in front of the caller's options, so callers pass only what follows
    // "whoami".
    words.insert(words.begin(), "whoami");
    for (auto& word : words) {
        if (word == "<hub>") word = hub.Url();
    }
    Asked asked{shell.Run(words), hub.Url()};
    // Checked on each call, so the helper suits only runs that reach the hub exactly once. Runs
    // that are refused, or have no server, set up their own shell.
    EXPECT_EQ(hub.Requests().size(), 1u);
    return asked;
}

// Three shapes of grant. With neither integrations nor apis listed, both read "all" (shop). Naming
// one kind leaves the other at "none": ops lists integrations and gets no APIs, web the reverse.
constexpr const char* kWithGrants =
    R"({"actor":{"kind":"api-key","id":"k1"},"email":"ann@example.com","platformAdmin":false,"grants":[)"
    R"({"project":"shop","role":"editor","environments":["dev","test"]},)"
    R"({"project":"ops","role":"viewer","environments":[],"integrations":["orders"]},)"
    R"({"project":"web","role":"viewer","apis":["catalog"]}]})";

TEST(WhoAmI, PrintsTheSummaryAndTheGrants) {
    const auto asked = WhoAmI(kWithGrants);
    EXPECT_EQ(asked.Run.ExitCode, 0) << asked.Run.Error;
    // An empty environments list (ops) and an absent one (web) both print as "all", while two
    // names are joined with a comma and a space.
    EXPECT_EQ(asked.Run.Out, "Server:          " + asked.Server +
                                 " (context a)\n"
                                 "Key:             k1\n"
                                 "User:            ann@example.com\n"
                                 "Platform admin:  no\n"
                                 "\n"
                                 "GRANTS\n"
                                 "PROJECT   ROLE     ENVIRONMENTS   INTEGRATIONS   APIS\n"
                                 "shop      editor   dev, test      all            all\n"
                                 "ops       viewer   all            orders         none\n"
                                 "web       viewer   all            none           catalog\n");
}

TEST(WhoAmI, SaysWhereTheServerAndKeyCameFrom) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<std::string, std::string>> variables;
        std::string server;
        std::string key;
    };
    // The key's source is named only when it isn't the stored one. In the second case the variable
    // replaces the stored key while the server still comes from the context. The last two set the
    // context aside with "--context none", so both the server and the key must come from
    // elsewhere.
    const Case cases[] = {
        {"the context", {}, {}, "context a", "k1"},
        {"the variable's key", {}, {{"DUVRAN_API_KEY", "env-key"}}, "context a", "k1 (DUVRAN_API_KEY)"},
        {"--server",
         {"--server", "<hub>", "--context", "none"},
         {{"DUVRAN_API_KEY", "env-key"}},
         "--server",
         "k1 (DUVRAN_API_KEY)"},
        {"DUVRAN_SERVER",
         {"--context", "none"},
         {{"DUVRAN_API_KEY", "env-key"}, {"DUVRAN_SERVER", "<hub>"}},
         "DUVRAN_SERVER",
         "k1 (DUVRAN_API_KEY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A platform administrator without grants gets a plain "none". The note about having no
        // access to any project would be wrong for one, and the next test covers who does get it.
        const auto asked = WhoAmI(R"({"actor":{"id":"k1"},"platformAdmin":true})", c.words, c.variables);
        EXPECT_EQ(asked.Run.ExitCode, 0) << asked.Run.Error;
        EXPECT_EQ(asked.Run.Out, "Server:          " + asked.Server + " (" + c.server +
                                     ")\n"
                                     "Key:             " +
                                     c.key +
                                     "\n"
                                     "User:            -\n"
                                     "Platform admin:  yes\n"
                                     "Grants:          none\n");
    }
}

TEST(WhoAmI, WithoutGrantsSaysSo) {
    // The second record leaves out the grants and the admin flag and has an empty e-mail. It must
    // print the same as explicit empty values: "no" for the flag, "-" for the key and the user.
    for (const char* record : {R"({"platformAdmin":false,"grants":[]})", R"({"email":""})"}) {
        SCOPED_TRACE(record);
        const auto asked = WhoAmI(record);
        EXPECT_EQ(asked.Run.Out, "Server:          " + asked.Server +
                                     " (context a)\n"
                                     "Key:             -\n"
                                     "User:            -\n"
                                     "Platform admin:  no\n"
                                     "Grants:          none (no access to any project)\n");
    }
}

TEST(WhoAmI, JsonAndYamlPrintTheHubsBody) {
    // The member "extra" must survive, so json has to print the body itself and not a record read
    // from it. Only the layout changes, from one line to indented.
    const auto json = WhoAmI(R"({"actor":{"id":"k1"},"extra":1})", {"-o", "json"});
    EXPECT_EQ(json.Run.Out, "{\n  \"actor\": {\n    \"id\": \"k1\"\n  },\n  \"extra\": 1\n}\n");
    const auto yaml = WhoAmI(R"({"actor":{"id":"k1"}})", {"-o", "yaml"});
    EXPECT_EQ(yaml.Run.Out, "actor:\n  id: k1\n");
}

// A direction override from the hub can't reorder what the terminal shows: json and yaml write it
// out, and what they print reads back as the hub's value.
TEST(WhoAmI, JsonAndYamlWriteOutTheDirectionControls) {
    const std::string email = "ann\u202Egro.elpmaxe@";
    // In a raw string the escape stays as written, so the hub sends it as a JSON escape and the
    // client has to decode it.
    const std::string record = R"({"email":"ann\u202egro.elpmaxe@"})";
    const auto json = WhoAmI(record, {"-o", "json"});
    EXPECT_EQ(json.Run.Out, "{\n  \"email\": \"ann\\u202egro.elpmaxe@\"\n}\n");
    // Reading the output back must give the character again: the escape changes how the value is
    // written, not what it is.
    EXPECT_EQ(json::Parse(json.Run.Out).AsObject().Find("email")->AsString(), email);
    const auto yaml = WhoAmI(record, {"-o", "yaml"});
    // YAML knows such escapes only inside double quotes, so a value that would otherwise be
    // printed bare is quoted here.
    EXPECT_EQ(yaml.Run.Out, "email: \"ann\\u202egro.elpmaxe@\"\n");
    EXPECT_EQ(Yaml::ParseOne(yaml.Run.Out)->AsObject().Find("email")->AsString(), email);
}

TEST(WhoAmI, AdvisesOnTheKindOfKey) {
    // The test clock stands at 2024-01-02T03:04:05Z.
    const std::string base = R"({"actor":{"id":"k1"},"platformAdmin":true,)";
    struct Case {
        const char* name;
        std::string members;
        std::string advice;
    };
    // The number of days is the time from confirmation to the end of the roles, in whole days
    // rounded down. From 2023-12-20 to 2024-01-19 is exactly 30; from 2023-11-01T12:00:00 to
    // 2023-12-01T11:59:59 is one second short of that, so 29. The last case ends in 2030 but has
    // no confirmation, and that counts before the end date does. A provider without
    // keyFollowsOwner brings no advice.
    const Case cases[] = {
        {"holds its grants", R"("keyFollowsOwner":false})",
         "\nThis key holds the grants listed and not roles added later. For a key that follows your roles, "
         "run:\n"
         "  duvran login <hub> --name a\n"},
        {"follows its owner, no provider", R"("keyFollowsOwner":true})", ""},
        {"nothing said", R"("keyProvider":"okta"})", ""},
        {"inside the window",
         R"("keyFollowsOwner":true,"keyProvider":"okta","providerConfirmedAt":"2023-12-20T00:00:00+01:00",)"
         R"("providerRolesUntil":"2024-01-19T00:00:00+01:00"})",
         "\nFrom your sign-in at okta. Counts for 30 days after your last sign-in there.\n"},
        {"after the window",
         R"("keyFollowsOwner":true,"keyProvider":"okta","providerConfirmedAt":"2023-11-01T12:00:00Z",)"
         R"("providerRolesUntil":"2023-12-01T11:59:59Z"})",
         "\nYour sign-in at okta is more than 29 days old, so this key holds only the roles given to you "
         "directly. Sign in to <hub> in a browser, or run:\n"
         "  duvran login <hub> --name a\n"},
        {"not confirmed",
         R"("keyFollowsOwner":true,"keyProvider":"okta","providerRolesUntil":"2030-01-01T00:00:00Z"})",
         "\nYour sign-in at okta is not confirmed, so this key holds only the roles given to you directly. "
         "Sign "
         "in to <hub> in a browser, or run:\n"
         "  duvran login <hub> --name a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asked = WhoAmI(base + c.members);
        std::string advice = c.advice;
        // The search starts over after each replacement and ends when no placeholder is left,
        // which works because an address never contains "<hub>".
        for (auto at = advice.find("<hub>"); at != std::string::npos; at = advice.find("<hub>"))
            advice.replace(at, 5, asked.Server);
        EXPECT_EQ(asked.Run.ExitCode, 0) << asked.Run.Error;
        // The advice must follow the grants row directly and end the output. For a case with empty
        // advice this means that nothing comes after that row.
        EXPECT_TRUE(asked.Run.Out.ends_with("Grants:          none\n" + advice)) << asked.Run.Out;
    }
}

TEST(WhoAmI, ARefusedReadOrNoServerFails) {
    TestHub hub;
    hub.On("GET", "/api/v1/whoami", HubReply::Json(401, "{}"));
    TestShell shell;
    KeysIn(shell, {{"a", "stored-key"}});
    StoreContexts(shell, {StoredContext{"a", hub.Url(), std::nullopt, std::nullopt, std::nullopt}}, "a");
    const auto refused = shell.Run({"whoami"});
    EXPECT_EQ(refused.ExitCode, 3);
    // The summary needs the hub's answer, so unlike version, a refused whoami leaves standard
    // output empty.
    EXPECT_EQ(refused.Out, "");
    EXPECT_TRUE(refused.Error.starts_with("error: API key not accepted.\n")) << refused.Error;

    // With no server there is nobody to ask, which counts as wrong usage (2) and not as a refused
    // key (3).
    const auto nowhere = testing::RunInProcess({"whoami"});
    EXPECT_EQ(nowhere.ExitCode, 2);
    EXPECT_TRUE(nowhere.Error.starts_with("error: No server given and no current context.\n"));
}

}  // namespace
}  // namespace duvran::cli
