// platform logs and platform metrics run whole against the test hub: the group's order, the
// refusals sent before any request, the administrator check and source of the hub logs, and the
// figures read one by one into the table, the JSON and the top series.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kAdmin = R"({"platformAdmin":true})";
constexpr const char* kHealth = "/api/v1/platform/health";
constexpr const char* kFigures = "/api/v1/platform/metrics";

struct OnPlatformHub {
    OnPlatformHub() { OnHub(shell, hub); }
    TestHub hub;
    TestShell shell;
};

std::string Fixes(std::initializer_list<std::pair<std::string, std::string>> fixes) {
    std::string text;
    for (const auto& [leadIn, command] : fixes) text += "       " + leadIn + "\n         " + command + "\n";
    return text;
}

TEST(PlatformCommands, TheGroupListsItsCommandsInOrder) {
    TestShell shell;
    const auto run = shell.Run({"platform", "--help"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    std::size_t at = 0;
    for (const char* name : {"  logs <process>", "  metrics <part> <id>", "  health", "  breakglass",
                             "  secret", "  authority"}) {
        SCOPED_TRACE(name);
        const std::size_t found = run.Out.find(name, at);
        ASSERT_NE(found, std::string::npos) << run.Out;
        at = found + 1;
    }
}

TEST(PlatformLogs, AWordThatIsNotAHubProcessIsRefusedBeforeAnyRequest) {
    for (const char* word : {"Backend", "agent"}) {
        SCOPED_TRACE(word);
        OnPlatformHub on;
        const auto run = on.shell.Run({"platform", "logs", word});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: '" + std::string(word) + "' isn't a hub process. Name backend or apim.\n");
        EXPECT_EQ(Sent(on.hub), Words{});
    }
}

TEST(PlatformLogs, FromIsNotAnOptionOfTheHubLogs) {
    OnPlatformHub on;
    const auto run = on.shell.Run({"platform", "logs", "apim", "--from", "1h"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(Sent(on.hub), Words{});
}

TEST(PlatformLogs, OnlyPlatformAdministratorsReadThem) {
    OnPlatformHub on;
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":false})"));
    const auto run = on.shell.Run({"platform", "logs", "backend"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Error, "error: Only platform administrators can read platform logs.\n" +
                             Fixes({{"To see your grants, run:", "duvran whoami"}}));
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/whoami"});
}

TEST(PlatformLogs, AnAdministratorReadsTheProcessLines) {
    OnPlatformHub on;
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kAdmin));
    on.hub.On("GET", "/api/v1/logs", HubReply::Text(200, ""));
    const auto run = on.shell.Run({"platform", "logs", "apim", "--since", "10m"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "No log lines of hub process 'apim' in the last 10m.\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/whoami",
                                   "GET /api/v1/logs?q=%22service.name%22%3A%3D%22duvran-apim%22"
                                   "&from=2024-01-02T02%3A54%3A05.0000000Z&order=oldest&whole=true"}));
}

TEST(PlatformMetrics, RefusalsComeBeforeAnyRequest) {
    struct Case {
        Words words;
        std::string error;
    };
    const Case cases[] = {
        {{"Hub"}, "error: 'Hub' isn't a platform part. Use backend, apim, agent <id> or hub.\n"},
        {{"agent"},
         "error: Agent id missing.\n" +
             Fixes({{"To read an agent's metrics, run:", "duvran platform metrics agent <id>"},
                    {"To list the agents, run:", "duvran get agents"}})},
        {{"apim", "--top"}, "error: --top applies only to hub.\n"},
        {{"backend", "--since", "soon"},
         "error: 'soon' isn't a duration: write --since as a number and a unit, such as 30s, 10m, 12h or "
         "7d.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        OnPlatformHub on;
        Words words{"platform", "metrics"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), Words{});
    }
}

TEST(PlatformMetrics, TopListsTheBiggestSeriesAndIgnoresTheWindow) {
    const std::string body =
        R"({"kept":1234,"limit":5000,"topNames":[{"name":"a","count":5},{"name":"b","count":9},)"
        R"({"name":"c","count":5}],"topServices":[{"name":"svc","count":7}]})";
    for (const Words& extra : {Words{}, Words{"-o", "json"}}) {
        SCOPED_TRACE(extra.empty() ? "table" : "json");
        OnPlatformHub on;
        on.hub.On("GET", "/api/v1/platform/series", HubReply::Json(200, body));
        Words words{"platform", "metrics", "hub", "--top", "--since", "soon"};
        words.insert(words.end(), extra.begin(), extra.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/platform/series"});
        if (extra.empty())
            EXPECT_EQ(run.Out,
                      "metrics kept 1,234/5,000 this hour\n"
                      "KIND      NAME   METRICS\n"
                      "name      b      9\n"
                      "name      a      5\n"
                      "name      c      5\n"
                      "service   svc    7\n");
        else
            EXPECT_NE(run.Out.find("\"kept\": 1234"), std::string::npos) << run.Out;
    }
}

constexpr const char* kAgentReport =
    R"({"checkedAt":"2026-01-05T10:00:00Z","parts":[)"
    R"({"id":"agent:x","kind":"agent","name":"edge-1"},)"
    R"({"id":"agent:edge-1","kind":"agent","name":"other","links":[{"name":"l","roundTripMs":12}]},)"
    R"({"id":"agent:a1","kind":"agent","name":"twin"},{"id":"agent:a2","kind":"agent","name":"twin"}]})";

std::string Chart(const std::string& unit, const std::string& series) {
    return R"({"unit":")" + unit + R"(","series":)" + series + "}";
}

TEST(PlatformMetrics, AnAgentsFiguresAreReadOneByOneForTheAgentWhoseIdMatches) {
    OnPlatformHub on;
    on.hub.On("GET", kHealth, HubReply::Json(200, kAgentReport));
    on.hub.Always("GET", kFigures, [](const testing::RecordedRequest& request) {
        if (request.target.find("figure=cpu") != std::string::npos)
            return HubReply::Json(200, Chart("%", R"([{"values":[1,10]},{"values":[5,30]}])"));
        if (request.target.find("figure=memory") != std::string::npos)
            return HubReply::Json(200, Chart("bytes", "[]"));
        return HubReply::Json(200, Chart("bytes", R"([{"values":[1048576]}])"));
    });
    const auto run = on.shell.Run({"platform", "metrics", "agent", "edge-1", "--since", "6h"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const std::string window = "&from=2024-01-01T21%3A04%3A05.0000000Z";
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/platform/health",
                     "GET /api/v1/platform/metrics?part=agent&id=edge-1&figure=cpu" + window,
                     "GET /api/v1/platform/metrics?part=agent&id=edge-1&figure=memory" + window,
                     "GET /api/v1/platform/metrics?part=agent&id=edge-1&figure=disk" + window}));
    EXPECT_EQ(run.Out,
              "PART    NAME    FIGURE            NOW     LOWEST   HIGHEST\n"
              "agent   other   cpu               30 %    1 %      30 %\n"
              "agent   other   memory            -       -        -\n"
              "agent   other   disk free         1 MiB   1 MiB    1 MiB\n"
              "agent   other   link round trip   12 ms   -        -\n");
}

TEST(PlatformMetrics, TheJsonHoldsEachChartAsItCame) {
    OnPlatformHub on;
    on.hub.On("GET", kHealth, HubReply::Json(200, R"({"checkedAt":"2026-01-05T10:00:00Z"})"));
    on.hub.On("GET", kFigures, HubReply::Json(200, R"({"unit":"bytes","series":[]})"));
    const auto run = on.shell.Run({"platform", "metrics", "hub", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/platform/health", "GET /api/v1/platform/metrics?part=hub&figure=storage"}));
    EXPECT_EQ(run.Out,
              "[\n"
              "  {\n"
              "    \"part\": \"hub\",\n"
              "    \"id\": null,\n"
              "    \"figure\": \"storage\",\n"
              "    \"chart\": {\n"
              "      \"unit\": \"bytes\",\n"
              "      \"series\": []\n"
              "    }\n"
              "  }\n"
              "]\n");
}

TEST(PlatformMetrics, AnAgentThatIsNotOneIsRefused) {
    struct Case {
        std::string given;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        {"twin", 2,
         "error: 2 agents are named 'twin': a1, a2. Use the agent's ID.\n" +
             Fixes({{"To list the agents with their IDs, run:", "duvran get agents"}})},
        {"zz", 4,
         "error: Agent 'zz' doesn't exist.\n" + Fixes({{"To list the agents, run:", "duvran get agents"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        OnPlatformHub on;
        on.hub.On("GET", kHealth, HubReply::Json(200, kAgentReport));
        const auto run = on.shell.Run({"platform", "metrics", "agent", c.given});
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/platform/health"});
    }
}

TEST(PlatformMetrics, AFigureThatFailsEndsTheCommandWithNothingPrinted) {
    OnPlatformHub on;
    on.hub.On("GET", kHealth, HubReply::Json(200, kAgentReport));
    int calls = 0;
    on.hub.Always("GET", kFigures, [&calls](const testing::RecordedRequest&) {
        return ++calls == 2 ? HubReply::Status(503) : HubReply::Json(200, Chart("%", "[]"));
    });
    const auto run = on.shell.Run({"platform", "metrics", "agent", "edge-1"});
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    EXPECT_EQ(Sent(on.hub).size(), 3u);
}

TEST(PlatformMetrics, TheHubsCurrentFiguresGoLargestStoreFirst) {
    const std::string servers =
        R"("parts":[{"id":"ms:1","kind":"message-server","name":"m1","cpu":12.5,"memory":{"usedBytes":2097152}}])";
    struct Case {
        std::string name;
        std::string report;
        std::string out;
    };
    const Case cases[] = {
        {"with message storage",
         R"({"checkedAt":"2026-01-05T10:00:00Z","messageStorage":{"budgetBytes":1024,"daysToFull":2.5,"stores":[)"
         R"({"name":"b","usedBytes":1,"sizeBytes":2},{"name":"c","usedBytes":5,"sizeBytes":10},)"
         R"({"name":"a","usedBytes":1,"sizeBytes":2}]},)" +
             servers + "}",
         "PART              NAME   FIGURE   NOW               LOWEST   HIGHEST\n"
         "message storage   -      used     2 KiB             2 KiB    2 KiB\n"
         "message storage   -      budget   1 KiB             -        -\n"
         "message storage   -      full     in about 2 days   -        -\n"
         "store             c      used     5 of 10 B         -        -\n"
         "store             a      used     1 of 2 B          -        -\n"
         "store             b      used     1 of 2 B          -        -\n"
         "message server    m1     cpu      12 %              -        -\n"
         "message server    m1     memory   2 MB              -        -\n"},
        {"without", R"({"checkedAt":"2026-01-05T10:00:00Z",)" + servers + "}",
         "PART              NAME   FIGURE   NOW     LOWEST   HIGHEST\n"
         "message storage   -      used     2 KiB   2 KiB    2 KiB\n"
         "message server    m1     cpu      12 %    -        -\n"
         "message server    m1     memory   2 MB    -        -\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnPlatformHub on;
        on.hub.On("GET", kHealth, HubReply::Json(200, c.report));
        on.hub.On("GET", kFigures, HubReply::Json(200, Chart("bytes", R"([{"values":[2048]}])")));
        const auto run = on.shell.Run({"platform", "metrics", "hub"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

// Every instance's figures, then its calls and route tables; an instance without a part of its own
// is named by itself, and an id that doesn't begin with its kind is sent as it is.
TEST(PlatformMetrics, ApimReadsEveryInstanceAndItsRouteTables) {
    OnPlatformHub on;
    on.hub.On(
        "GET", kHealth,
        HubReply::Json(200, R"({"checkedAt":"2026-01-05T10:00:00Z","parts":[)"
                            R"({"id":"apim:g1","kind":"apim","name":"gate","state":"offline"},)"
                            R"({"id":"odd","kind":"apim"}],"gateways":[)"
                            R"({"instance":"g1","requestsPerSecond":2.5,"routeTables":[)"
                            R"({"environment":"dev","stored":3,"storedSince":"2026-01-05T10:00:00Z"}]},)"
                            R"({"instance":"g2","unmatchedPerMinute":1}]})"));
    on.hub.Always("GET", kFigures,
                  [](const testing::RecordedRequest&) { return HubReply::Json(200, Chart("%", "[]")); });
    const auto run = on.shell.Run({"platform", "metrics", "apim", "ignored"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/platform/health", "GET /api/v1/platform/metrics?part=apim&id=g1&figure=cpu",
                     "GET /api/v1/platform/metrics?part=apim&id=g1&figure=memory",
                     "GET /api/v1/platform/metrics?part=apim&id=odd&figure=cpu",
                     "GET /api/v1/platform/metrics?part=apim&id=odd&figure=memory"}));
    EXPECT_EQ(run.Out,
              "PART            NAME   FIGURE           NOW                                                   "
              "                                                    LOWEST   HIGHEST\n"
              "apim instance   gate   cpu              -                                                     "
              "                                                    -        -\n"
              "apim instance   gate   memory           -                                                     "
              "                                                    -        -\n"
              "apim instance   odd    cpu              -                                                     "
              "                                                    -        -\n"
              "apim instance   odd    memory           -                                                     "
              "                                                    -        -\n"
              "apim instance   gate   calls            2.5 /s                                                "
              "                                                    -        -\n"
              "apim instance   gate   unmatched        -                                                     "
              "                                                    -        -\n"
              "apim instance   gate   api routes dev   Not reported. Current revision is from 2026-01-05 "
              "10:00 UTC. Reported once the instance is back online.   -        -\n"
              "apim instance   g2     calls            -                                                     "
              "                                                    -        -\n"
              "apim instance   g2     unmatched        1.0 /min                                              "
              "                                                    -        -\n");
}

}  // namespace
}  // namespace duvran::cli
