// get environments, describe environment and delete environment run whole against the test hub: the
// reads in their order and what each adds, the sections a failed read drops, and the delete's hub
// release, dry run, revision and typed name.
#include "cli/configuration/EnvironmentCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

HubReply Items(const std::string& items) {
    return HubReply::Json(200, R"({"items":[)" + items + "]}");
}

HubReply Refused(int status) {
    return HubReply::Json(status, R"({"code":"boom","detail":"No."})");
}

// A hub and a shell whose context is on it; with `typed`, a terminal on which that is typed.
struct OnEnvironmentsHub {
    explicit OnEnvironmentsHub(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }

    TestHub hub;
    TestShell shell;
};

const std::string kGatewayRows =
    R"({"id":"gw1","spec":{"environment":"dev","default":true}},{"id":"gw2","spec":{"environment":"dev"}},)"
    R"({"id":"gw3","spec":{"environment":"elsewhere"}},{"id":"gw4","spec":{}})";

TEST(EnvironmentList, ShowsBudgetsGatewaysAndAgentsInTheHubsOrder) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/gateways", Items(kGatewayRows));
    on.hub.On(
        "GET", "/api/v1/environments",
        Items(
            R"({"id":"dev","spec":{"order":1,"budgets":{"eventsBytes":2147483648,"entityEventsBytes":0,"entityStoreBytes":536870912,"runsBytes":1536}},"status":{}},)"
            R"({"id":"prod","spec":{"order":2,"isProduction":true},"status":{"agentsOnline":2,"agentsTotal":3}},)"
            R"({"id":"qa","spec":{"order":3}})"));

    const auto run = on.Run({"get", "environments"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(
        run.Out,
        "NAME   ORDER   PRODUCTION   EVENTS BUDGET   ENTITY EVENTS   ENTITY STORE   GATEWAYS             "
        "AGENTS       SCHEDULE RUNS\n"
        "dev    1       no           2 GiB           -               512 MiB        gw1 (default), gw2   "
        "0/0 online   1.5 KiB\n"
        "prod   2       yes          -               -               -              -                    "
        "2/3 online   -\n"
        "qa     3       no           -               -               -              -                    "
        "-            -\n");
    EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{"GET /api/v1/gateways", "GET /api/v1/environments"}));
}

TEST(EnvironmentList, GatewaysThatCantBeReadShowNoneAndNoRowsSaySo) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/gateways", Refused(403));
    on.hub.On("GET", "/api/v1/environments", Items(R"({"id":"dev","spec":{"order":1}})"));
    const auto run = on.Run({"get", "env"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    EXPECT_NE(
        run.Out.find(
            "\ndev    1       no           -               -               -              -          -"),
        std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("gw"), std::string::npos) << run.Out;

    OnEnvironmentsHub empty;
    empty.hub.On("GET", "/api/v1/gateways", Items(""));
    empty.hub.On("GET", "/api/v1/environments", Items(""));
    const auto none = empty.Run({"get", "environments"});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Error, "No environments found.\n");

    OnEnvironmentsHub refused;
    refused.hub.On("GET", "/api/v1/gateways", Items(""));
    refused.hub.On("GET", "/api/v1/environments", Refused(403));
    EXPECT_EQ(refused.Run({"get", "environments"}).ExitCode, ExitCodes::kAccess);
}

TEST(EnvironmentList, JsonPrintsTheJoinedReplyWithoutReadingGateways) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/environments", Items(R"({"id":"dev"})"));
    const auto run = on.Run({"get", "environments", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find(R"("id": "dev")"), std::string::npos) << run.Out;
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/environments"});
}

const std::string kDescribed =
    R"({"id":"x","uid":"u-1","spec":{"displayName":"Ex","order":2,"isProduction":true,)"
    R"("protection":{"allowSecretReveal":true,"allowLatestVersion":false,"startOffline":false,"offlineStartMaxAge":"36h"},)"
    R"("budgets":{"eventsBytes":4294967296,"entityEventsBytes":0,"entityStoreBytes":536870912,"runsBytes":0},)"
    R"("trustedCertificates":["A","B"],"launchDefaults":{"properties":{"camel.main.shutdown-timeout":"60"},"jvmOptions":[]}},)"
    R"("status":{"agentsOnline":1,"agentsTotal":2}})";

const std::string kInstallation =
    R"({"spec":{"launchDefaults":{"properties":{"camel.main.shutdownTimeout":"90","b":"1"},"jvmOptions":["-Xmx512m"]}}})";

// Every read of the describe answered; those given replace their reply.
void OnDescribeHub(OnEnvironmentsHub& on, std::optional<HubReply> agents = std::nullopt,
                   std::optional<HubReply> settings = std::nullopt) {
    on.hub.On("GET", "/api/v1/environments/x", HubReply::Json(200, kDescribed));
    on.hub.On("GET", "/api/v1/settings/install", settings.value_or(HubReply::Json(200, kInstallation)));
    on.hub.On("GET", "/api/v1/gateways",
              Items(R"({"id":"gw1","spec":{"environment":"x","default":true}},)"
                    R"({"id":"gw3","spec":{"environment":"dev"}},{"id":"gw2","spec":{"environment":"x"}})"));
    on.hub.On("GET", "/api/v1/environments/x/deployments",
              Items(R"({"project":"shop"},{"project":"ops"},{"project":"shop"})"));
    on.hub.On(
        "GET", "/api/v1/agents?environment=x",
        agents.value_or(Items(
            R"({"spec":{"name":"site-a","buildVersion":"2026.2.1","lastStatus":{"at":"2024-01-02T03:00:05"}}},)"
            R"({"spec":{"name":"site-b","lastStatus":{"at":"yesterday"}}})")));
    on.hub.On(
        "GET", "/api/v1/environments/x/streams",
        Items(R"({"stream":"dead-letters","messages":9,"bytes":9},)"
              R"({"stream":"events","messages":12,"bytes":1536,"maxBytes":4294967296},)"
              R"({"stream":"runs","messages":0,"bytes":0,"maxBytes":0},{"stream":"events","messages":1})"));
}

const std::string kDescribedRows =
    "Environment:           x\n"
    "ID:                    u-1\n"
    "Display name:          Ex\n"
    "Order:                 2\n"
    "Production:            yes\n"
    "Secret reveal:         allowed\n"
    "Latest version:        not allowed\n"
    "Start offline:         no\n"
    "Offline start limit:   1d12h\n"
    "Events budget:         4 GiB\n"
    "Entity store budget:   512 MiB\n"
    "Trusted certificates:  2\n"
    "Launch properties:     b=1 (from the installation), camel.main.shutdown-timeout=60 (set here, over the "
    "installation's 90)\n"
    "Java options:          none (set here, in place of the installation's -Xmx512m)\n"
    "Agents:                1/2 online\n"
    "Gateways:              gw1 (default), gw2\n"
    "Deployments:           ops 1, shop 2\n";

TEST(EnvironmentDescribe, ShowsEverythingThatBelongsToTheEnvironment) {
    OnEnvironmentsHub on;
    OnDescribeHub(on);

    const auto run = on.Run({"describe", "environment", "x"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Out, kDescribedRows +
                           "\n"
                           "AGENTS\n"
                           "AGENT    VERSION    LAST SYNC\n"
                           "site-a   2026.2.1   4m ago\n"
                           "site-b   -          -\n"
                           "\n"
                           "EVENT STREAMS\n"
                           "HOLDS           MESSAGES   SIZE      BUDGET\n"
                           "events          12         1.5 KiB   4 GiB\n"
                           "schedule runs   0          0 B       -\n");
    EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{
                                "GET /api/v1/environments/x", "GET /api/v1/settings/install",
                                "GET /api/v1/gateways", "GET /api/v1/environments/x/deployments",
                                "GET /api/v1/agents?environment=x", "GET /api/v1/environments/x/streams"}));
}

TEST(EnvironmentDescribe, FollowUpReadsThatFailDropTheirSections) {
    OnEnvironmentsHub on;
    OnDescribeHub(on, Refused(500), Refused(403));
    on.hub.On("GET", "/api/v1/environments/x/deployments", Refused(403));

    const auto run = on.Run({"describe", "env", "x"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out.find("AGENTS\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("EVENT STREAMS"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Launch properties:     camel.main.shutdown-timeout=60 (set here)\n"
                           "Java options:          none (set here)\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Deployments:"), std::string::npos) << run.Out;
    const auto sent = Sent(on.hub);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "GET /api/v1/environments/x/streams"), 0);
    EXPECT_EQ(sent.back(), "GET /api/v1/agents?environment=x");
}

TEST(EnvironmentDescribe, ABareEnvironmentShowsItsDefaults) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/environments/x", HubReply::Json(200, R"({"id":"x","spec":{}})"));
    on.hub.On("GET", "/api/v1/settings/install", HubReply::Json(200, R"({"spec":{}})"));
    on.hub.On("GET", "/api/v1/gateways", Items(""));
    on.hub.On("GET", "/api/v1/environments/x/deployments", Items(""));
    on.hub.On("GET", "/api/v1/agents?environment=x", Items(""));
    on.hub.On("GET", "/api/v1/environments/x/streams", Items(R"({"stream":"dead-letters"})"));

    const auto run = on.Run({"describe", "environments", "x"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Environment:           x\n"
              "Production:            no\n"
              "Secret reveal:         not allowed\n"
              "Latest version:        allowed (non-production)\n"
              "Start offline:         yes\n"
              "Offline start limit:   none\n"
              "Trusted certificates:  0\n"
              "Launch properties:     none\n"
              "Java options:          none\n"
              "Agents:                none\n"
              "Gateways:              none\n"
              "Deployments:           none\n");
}

TEST(EnvironmentDescribe, JsonPrintsOnlyTheStoredDocumentAndARefusalEndsIt) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/environments/x", HubReply::Json(200, R"({"id":"x"})"));
    const auto run = on.Run({"describe", "environment", "x", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find(R"("id": "x")"), std::string::npos) << run.Out;
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/environments/x"});

    OnEnvironmentsHub missing;
    missing.hub.On("GET", "/api/v1/environments/x", Refused(404));
    const auto gone = missing.Run({"describe", "environment", "x"});
    EXPECT_EQ(gone.ExitCode, ExitCodes::kNotFound);
    EXPECT_EQ(Sent(missing.hub), std::vector<std::string>{"GET /api/v1/environments/x"});
}

HubReply Version(std::string version) {
    return HubReply::Json(200, R"({"productVersion":")" + version + R"("})");
}

// A hub of release 2026.2.1 whose dry run of deleting x answers at revision 9.
void OnDeleteHub(OnEnvironmentsHub& on) {
    on.hub.On("GET", "/api/v1/version", Version("2026.2.1"));
    on.hub.On("DELETE", "/api/v1/environments/x?dryRun=true",
              HubReply::Json(200, R"({"deletes":[]})").With("ETag", "\"9\""));
    on.hub.On("DELETE", "/api/v1/environments/x", HubReply::Status(204));
}

TEST(EnvironmentDelete, NeedsARecentHub) {
    OnEnvironmentsHub on;
    on.hub.On("GET", "/api/v1/version", Version("2026.2.0"));
    const auto run = on.Run({"delete", "environment", "x", "--yes"});
    EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
    EXPECT_NE(run.Error.find("error: duvran delete environment needs Duvran 2026.2.1 or later, and this "
                             "installation runs 2026.2.0.\n"),
              std::string::npos)
        << run.Error;
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/version"});
}

TEST(EnvironmentDelete, DeletesWithTheRevisionOfTheDryRun) {
    OnEnvironmentsHub on;
    OnDeleteHub(on);

    const auto run = on.Run({"delete", "environment", "x", "--yes", "--reason", "gone"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + ", environment x (argument)\nenvironment x deleted\n");
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET /api/v1/version", "DELETE /api/v1/environments/x?dryRun=true",
                                        "DELETE /api/v1/environments/x"}));
    const auto requests = on.hub.Requests();
    EXPECT_EQ(requests[1].Header("If-Match"), std::nullopt);
    EXPECT_EQ(requests[1].Header("Duvran-Reason"), "gone");
    EXPECT_EQ(requests[2].Header("If-Match"), "\"9\"");
}

TEST(EnvironmentDelete, DeletesOnlyWhenTheNameIsTyped) {
    const std::string asked =
        "Deleting environment 'x' also deletes its variables, secrets, stored events and dead letters. You "
        "can't undo this.\n"
        "Type the environment's name to delete it: ";
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        int exitCode;
        bool deleted;
    };
    const Case cases[] = {
        {"the name typed", "x\n", 0, true},
        {"another name typed", "X\n", ExitCodes::kUsage, false},
        {"declined", "n\n", 0, false},
        {"no terminal", std::nullopt, ExitCodes::kUsage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentsHub on(c.typed);
        OnDeleteHub(on);

        const auto run = on.Run({"delete", "environment", "x"});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.typed) {
            EXPECT_NE(run.Out.find(asked), std::string::npos) << run.Out;
        }
        EXPECT_EQ(run.Out.find("environment x deleted") != std::string::npos, c.deleted) << run.Out;
        EXPECT_EQ(Sent(on.hub).size(), c.deleted ? 3U : 2U);
    }

    OnEnvironmentsHub missing;
    missing.hub.On("GET", "/api/v1/version", Version("2026.3.0"));
    missing.hub.On("DELETE", "/api/v1/environments/x?dryRun=true", Refused(404));
    EXPECT_EQ(missing.Run({"delete", "environment", "x", "--yes"}).ExitCode, ExitCodes::kNotFound);
    EXPECT_EQ(Sent(missing.hub).size(), 2U);
}

TEST(EnvironmentCommands, EveryCommandAnswersToItsAliases) {
    const std::vector<std::string> commands[] = {
        {"env", "--help"},
        {"environment", "--help"},
        {"envs", "--help"},
        {"environments", "--help"},
        {"env", "create", "--help"},
        {"env", "set", "--help"},
        {"create", "env", "--help"},
        {"create", "envs", "--help"},
        {"get", "environment", "--help"},
        {"get", "envs", "--help"},
        {"describe", "env", "--help"},
        {"describe", "environments", "--help"},
        {"delete", "envs", "--help"},
        {"delete", "environments", "--help"},
    };
    for (const auto& words : commands) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        TestShell shell;
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
    }
}

}  // namespace
}  // namespace duvran::cli
