// gateway create and gateway set run whole against the test hub: the spec each sends (compared
// parsed), the refusals that send nothing, the production question, and what a write prints.
#include "cli/apis/GatewayWrites.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kSettings = "/api/v1/settings/install";
constexpr const char* kEdge = "/api/v1/gateways/edge";
constexpr const char* kPublicOnly = R"({"spec":{"apimEntrances":[{"name":"public"}]}})";
constexpr const char* kStored =
    R"({"id":"edge","spec":{"environment":"dev","hostnames":["api"],"servedBy":"hub","default":true,)"
    R"("networks":["internet"],"serverCertificates":[{"name":"partners","chain":"c"}],"zz":{"n":1.50}}})";

struct OnGatewayHub {
    OnGatewayHub() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target(std::string_view rest) const {
        return "Target: " + hub.Url() + std::string(rest) + "\n";
    }
    json::Value Body() const { return json::Parse(hub.Requests().back().body); }
    void Environment(std::string_view name, bool production) {
        hub.On("GET", "/api/v1/environments/" + std::string(name),
               HubReply::Json(200, R"({"id":")" + std::string(name) + R"(","spec":)" +
                                       (production ? R"({"isProduction":true}})" : "{}}")));
    }
    void Stored(const char* document = kStored) {
        hub.On("GET", kEdge, HubReply::Json(200, document).With("ETag", "\"4\""));
    }
    TestHub hub;
    TestShell shell;
};

std::string Compact(std::string_view text) {
    return json::Write(json::Parse(text));
}

TEST(GatewayWrites, CreateSendsTheNewSpecAndPrintsTheStatus) {
    OnGatewayHub on;
    on.hub.On("GET", kSettings, HubReply::Json(200, kPublicOnly));
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge,
              HubReply::Json(
                  201, R"({"id":"edge","spec":{"hostnames":[]},"status":{"reach":"Nobody yet.",)"
                       R"("warnings":["Add a hostname:\nduvran gateway set edge --hostname api.example"],)"
                       R"("certificates":[{"sentence":"No certificate."}]}})")
                  .With("ETag", "\"4\""));
    const auto run =
        on.Run({"gateway", "create", "edge", "--env", "dev", "--networks", "internet", "--reason", "r"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/settings/install", "GET /api/v1/environments/dev",
                                   "PUT /api/v1/gateways/edge"}));
    const auto put = on.hub.Requests().back();
    EXPECT_FALSE(put.Header("If-Match"));
    EXPECT_EQ(put.Header("Duvran-Reason"), "r");
    EXPECT_EQ(json::Write(on.Body()),
              Compact(R"({"environment":"dev","servedBy":"hub","default":false,"projects":[],"hostnames":[],)"
                      R"("networks":["internet"],"entrances":["public"]})"));
    EXPECT_EQ(run.Out, on.Target(", environment dev (--env)") +
                           "gateway edge created (environment dev, revision 4)\nNo certificate.\n");
    EXPECT_EQ(run.Error,
              "warning: Add a hostname:\n           duvran gateway set edge --hostname api.example\n");
}

TEST(GatewayWrites, CreateOfASiteGatewayReadsNoSettings) {
    OnGatewayHub on;
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge, HubReply::Json(201, R"({"id":"edge"})"));
    const auto run =
        on.Run({"create", "gateway", "edge", "--env", "dev", "--networks", "", "--served-by", "site"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/environments/dev", "PUT /api/v1/gateways/edge"}));
    const json::Value body = on.Body();
    EXPECT_EQ(json::Write(*body.AsObject().Find("entrances")), R"(["site"])");
    EXPECT_EQ(json::Write(*body.AsObject().Find("networks")), "[]");
}

TEST(GatewayWrites, CreateRefusesBeforeWriting) {
    struct Case {
        Words more;
        const char* settings;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        {{"--networks", "internet"},
         R"({"spec":{"apimEntrances":[{"name":"public"},{"name":"corp"},{"name":""}]}})",
         2,
         "error: Gateway 'edge' needs --entrance: the hub has the entrances public, corp.\n"
         "       Add --entrance for each one.\n       Example:\n         --entrance public\n"},
        {{},
         nullptr,
         2,
         "error: Gateway 'edge' needs --networks.\n"
         "       Use --networks internet, or address ranges such as 10.0.0.0/8.\n"},
        {{"--networks", "internet", "--server-certificate", "partners"},
         nullptr,
         2,
         "error: 'partners' isn't a --server-certificate value: write it as NAME=CHAIN.pem,KEY.pem.\n"
         "       Example:\n         duvran gateway set edge --server-certificate "
         "partners=chain.pem,key.pem\n"},
        {{"--networks", "internet", "--server-certificate", "=a.pem"},
         nullptr,
         2,
         "error: '=a.pem' isn't a --server-certificate value: write it as NAME=CHAIN.pem,KEY.pem.\n"
         "       Example:\n         duvran gateway set edge --server-certificate "
         "partners=chain.pem,key.pem\n"},
        {{"--networks", "internet", "--server-certificate", "p=a.pem,b.pem,c.pem"},
         nullptr,
         2,
         "error: 'p=a.pem,b.pem,c.pem' isn't a --server-certificate value: write it as "
         "NAME=CHAIN.pem,KEY.pem.\n"
         "       Example:\n         duvran gateway set edge --server-certificate "
         "partners=chain.pem,key.pem\n"},
        {{"--networks", "internet", "--server-certificate", "p=missing.pem"},
         nullptr,
         2,
         "error: File 'missing.pem' of certificate 'p' doesn't exist.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.error);
        OnGatewayHub on;
        if (test.settings) on.hub.On("GET", kSettings, HubReply::Json(200, test.settings));
        Words words{"gateway", "create", "edge", "--env", "dev"};
        words.insert(words.end(), test.more.begin(), test.more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, test.exitCode);
        EXPECT_EQ(run.Error, test.error);
        for (const auto& sent : Sent(on.hub)) EXPECT_NE(sent.rfind("PUT", 0), 0u) << sent;
    }
    OnGatewayHub named;
    const auto run = named.Run({"gateway", "create", "Edge", "--env", "dev", "--networks", "internet"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(Sent(named.hub).empty());
}

TEST(GatewayWrites, CreateOfATakenNameSuggestsSet) {
    OnGatewayHub on;
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge, HubReply::Json(409, R"({"name":"edge"})"));
    const auto run =
        on.Run({"gateway", "create", "edge", "--env", "dev", "--networks", "internet", "--entrance", "corp"});
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Error,
              "error: Gateway 'edge' already exists.\n       Choose another name.\n       To change it "
              "instead, run:\n"
              "         duvran gateway set edge\n");
    EXPECT_EQ(json::Write(*on.Body().AsObject().Find("entrances")), R"(["corp"])");
}

TEST(GatewayWrites, LikeCopiesOnlyTheRules) {
    OnGatewayHub on;
    on.hub.On("GET", "/api/v1/gateways/other",
              HubReply::Json(200, R"({"id":"other","spec":{"hostnames":["x"],"projects":["p"],"relayFrom":["h"],)"
                                  R"("serverCertificates":[{"name":"s"}],"networks":["10.0.0.0/8"],)"
                                  R"("callerLimit":{"permitLimit":5,"window":"1m"},"maxRequestSize":null,)"
                                  R"("upstreams":{"networks":["a"]}}})"));
    on.hub.On("GET", kSettings, HubReply::Json(200, kPublicOnly));
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge, HubReply::Json(201, R"({"id":"edge"})"));
    const auto run = on.Run({"gateway", "create", "edge", "--env", "dev", "--like", "other"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        json::Write(on.Body()),
        Compact(R"({"networks":["10.0.0.0/8"],"callerLimit":{"permitLimit":5,"window":"1m"},)"
                R"("upstreams":{"networks":["a"]},"environment":"dev","servedBy":"hub","default":false,)"
                R"("projects":[],"hostnames":[],"entrances":["public"]})"));
}

TEST(GatewayWrites, SetSendsTheStoredSpecWithItsChanges) {
    OnGatewayHub on;
    on.shell.Variable("DUVRAN_ENV", "prod");
    on.Stored();
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge,
              HubReply::Json(200, R"({"id":"edge","spec":{"hostnames":["api","web"]}})").With("ETag", "\"5\""));
    on.hub.On("GET", "/api/v1/apim/instances",
              HubReply::Json(
                  200, R"({"items":[{"name":"b","online":true},{"name":"c"},{"name":"a","online":true}]})"));
    const auto run = on.Run(
        {"gateway", "set", "edge", "--hostname", "Api,web", "--hostname", "api", "--hostname", " ,ÄPI"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    const auto put = on.hub.Requests()[2];
    EXPECT_EQ(put.method + " " + put.target, "PUT /api/v1/gateways/edge");
    EXPECT_EQ(put.Header("If-Match"), "\"4\"");
    EXPECT_EQ(
        put.body,
        R"({"environment":"dev","hostnames":["api","web","\u00E4pi"],"servedBy":"hub","default":true,)"
        R"("networks":["internet"],"serverCertificates":[{"name":"partners","chain":"c"}],"zz":{"n":1.50}})");
    EXPECT_EQ(run.Out, on.Target(", environment dev (gateway)") +
                           "gateway edge updated (environment dev, revision 5)\n"
                           "Hub APIM instances apply the change. Online: a, b.\n");
}

TEST(GatewayWrites, SetServerCertificatesKeepTheKeyOutOfEveryOutput) {
    OnGatewayHub on;
    // Each file holds its block, after words that nothing else can make up.
    on.shell.WriteFile("chain.pem", "CHAIN\n-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    on.shell.WriteFile(
        "key.pem", "\xEF\xBB\xBFSECRET-KEY\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    on.Stored();
    on.Environment("dev", false);
    on.hub.On(
        "PUT", kEdge,
        HubReply::Json(
            200, R"({"id":"edge","spec":{"serverCertificates":[{"name":"p","chain":"CHAIN","key":"SECRET-KEY"}]}})"));
    const auto run =
        on.Run({"gateway", "set", "edge", "--server-certificate", "p=chain.pem", "--server-certificate",
                "partners=chain.pem,key.pem", "--server-certificate", "p=chain.pem,key.pem", "-o", "json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    const json::Value body = on.Body();
    EXPECT_EQ(
        json::Write(*body.AsObject().Find("serverCertificates")),
        R"([{"name":"partners","chain":"CHAIN\n-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",)"
        R"("key":"SECRET-KEY\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},)"
        R"({"name":"p","chain":"CHAIN\n-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",)"
        R"("key":"SECRET-KEY\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}])");
    EXPECT_EQ(run.Out.find("SECRET"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error.find("SECRET"), std::string::npos);
    EXPECT_NE(run.Out.find(R"("chain": "CHAIN")"), std::string::npos) << run.Out;
    EXPECT_EQ(Sent(on.hub).size(), 3u);  // no instance read with json
}

// The hub took the write but answers with no document: the answer is read as JSON nodes, as the status
// lines read it, in every format; nothing of it is printed, and the write is told as it took.
TEST(GatewayWrites, SetWhoseReplyIsNoDocumentPrintsNoKeyInEveryFormat) {
    for (const char* format : {"table", "json", "yaml"}) {
        SCOPED_TRACE(format);
        OnGatewayHub on;
        on.Stored();
        on.Environment("dev", false);
        on.hub.On(
            "PUT", kEdge,
            HubReply::Json(200, R"([{"spec":{"serverCertificates":[{"name":"p","key":"SECRET-KEY"}]}}])"));
        std::vector<std::string> words{"gateway", "set", "edge", "--hostname", "web"};
        if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("SECRET"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error.find("SECRET"), std::string::npos) << run.Error;
        EXPECT_EQ(run.Error.find("error: "), std::string::npos) << run.Error;
        if (std::string_view(format) == "table") {
            EXPECT_NE(run.Out.find("gateway edge updated"), std::string::npos) << run.Out;
        } else {
            EXPECT_EQ(run.Out, "");
        }
    }
}

// The hub took the write but answers with another gateway's document: nothing of it is printed, in
// any format, and the run ends as the reply that does not read after a change that was applied.
TEST(GatewayWrites, SetWhoseReplyIsAnotherGatewayPrintsNothingOfItInEveryFormat) {
    for (const char* format : {"table", "json", "yaml"}) {
        SCOPED_TRACE(format);
        OnGatewayHub on;
        on.Stored();
        on.Environment("dev", false);
        on.hub.On("PUT", kEdge,
                  HubReply::Json(200, R"({"id":"core","spec":{"hostnames":["core-host"]},)"
                                      R"("status":{"reach":"Core reach."}})"));
        std::vector<std::string> words{"gateway", "set", "edge", "--hostname", "web"};
        if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ((run.Out + run.Error).find("core"), std::string::npos) << run.Out << run.Error;
        EXPECT_EQ((run.Out + run.Error).find("Core reach"), std::string::npos) << run.Out;
        EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
    }
}

TEST(GatewayWrites, SetWithNothingToChangeSendsNothing) {
    const Words cases[] = {{},
                           {"--default"},
                           {"--hostname", "x", "--remove-hostname", "X"},
                           {"--hostname", "É", "--remove-hostname", "é"},
                           {"--remove-server-certificate", "Partners"}};
    for (const Words& more : cases) {
        SCOPED_TRACE(::testing::PrintToString(more));
        OnGatewayHub on;
        on.Stored();
        Words words{"gateway", "set", "edge"};
        words.insert(words.end(), more.begin(), more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: Nothing to change on gateway 'edge'.\n"
                  "       Set a flag such as --hostname, --networks, --entrance, --client-certificate, "
                  "--caller-limit "
                  "or --server-certificate.\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/gateways/edge"});
    }
}

TEST(GatewayWrites, SetRemovesAndEmptiesWhatItIsTold) {
    OnGatewayHub on;
    on.Stored();
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge, HubReply::Json(200, R"({"id":"edge"})"));
    on.hub.On("GET", "/api/v1/apim/instances", HubReply::Status(500));
    const auto run =
        on.Run({"gateway", "set", "edge", "--remove-hostname", "API", "--remove-server-certificate",
                "partners", "--no-default", "--projects", "", "--display-name", ""});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        on.hub.Requests()[2].body,
        R"({"environment":"dev","hostnames":[],"servedBy":"hub","default":false,"networks":["internet"],)"
        R"("serverCertificates":[],"zz":{"n":1.50},"projects":[]})");
    EXPECT_NE(run.Out.find("Hub APIM instances apply the change. None is online.\n"), std::string::npos);
}

TEST(GatewayWrites, SetIntoProductionAsksOrStops) {
    {
        OnGatewayHub on;
        on.Stored();
        on.Environment("prod", true);
        const auto run = on.Run({"gateway", "set", "edge", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(on.hub).size(), 2u);
    }
    {
        OnGatewayHub on;
        on.Stored();
        on.hub.On("GET", "/api/v1/environments/prod", HubReply::Status(500));
        const auto run = on.Run({"gateway", "set", "edge", "--env", "prod"});
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Error.find("To confirm, run:\n         duvran gateway set edge --env prod -y\n"),
                  std::string::npos)
            << run.Error;
        EXPECT_EQ(Sent(on.hub).size(), 2u);
    }
    {
        OnGatewayHub on;
        on.shell.Terminals(true, true, true).Input("no\n");
        on.Stored();
        on.Environment("prod", true);
        const auto run = on.Run({"gateway", "set", "edge", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Out.find("Change gateway 'edge' in production environment 'prod'? [y/N] "),
                  std::string::npos);
        EXPECT_NE(run.Error.find("Nothing was changed."), std::string::npos);
        EXPECT_EQ(Sent(on.hub).size(), 2u);
    }
}

TEST(GatewayWrites, SetOfAChangedRevisionIsAConflict) {
    OnGatewayHub on;
    on.Stored();
    on.Environment("dev", false);
    on.hub.On("PUT", kEdge, HubReply::Json(412, R"({"code":"revision-changed","message":"Changed."})"));
    const auto run = on.Run({"gateway", "set", "edge", "--networks", "10.0.0.0/8"});
    EXPECT_EQ(run.ExitCode, 5) << run.Error;
}

TEST(GatewayWrites, HelpListsTheOptionsInOrder) {
    TestShell shell;
    const auto set = shell.Run({"gateway", "set", "--help"});
    const auto at = [&](std::string_view option) {
        return set.Out.find(std::string("  ") + std::string(option));
    };
    ASSERT_NE(at("--no-default"), std::string::npos) << set.Out;
    EXPECT_LT(at("--no-default"), at("--remove-hostname"));
    EXPECT_LT(at("--remove-hostname"), at("--remove-server-certificate"));
    EXPECT_LT(at("--remove-server-certificate"), at("--display-name"));
    for (const char* rule :
         {"--client-certificate", "--authority", "--caller-limit", "--subscription-limit",
          "--upstream-networks", "--max-request-size", "--remove-authority", "--revoke-certificate",
          "--unrevoke-certificate", "--no-caller-limit", "--no-subscription-limit"}) {
        EXPECT_NE(at(rule), std::string::npos) << rule;
    }
    TestShell other;
    const auto create = other.Run({"gateway", "create", "--help"});
    const auto in = [&](std::string_view option) {
        return create.Out.find(std::string("  ") + std::string(option));
    };
    EXPECT_LT(in("--like"), in("--display-name"));
    for (const char* change : {"--remove-authority", "--revoke-certificate", "--unrevoke-certificate",
                               "--no-caller-limit", "--no-subscription-limit", "--no-default"}) {
        EXPECT_EQ(in(change), std::string::npos) << change;
    }
}

}  // namespace
}  // namespace duvran::cli
