// run whole against the test hub: the automatic patch bump, the deployment at "latest", the follow
// of the new log lines and how it ends; the refusals, production without 'latest', --no-logs,
// --bump, a directory that runs nowhere, and --local as dev run.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/views/LogEntry.h"
#include "cli/views/LogSearch.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// These tests run the run command against a hub that answers each stage: the dry run, the publish,
// the environment read, the deployment patch, the agents and the log tail. OnRunHub registers all
// but the tail, so a test that follows logs adds it, and one that needs another environment passes
// it to the constructor. Results are checked in the request order, the printed text and the
// version file on disk. The last two tests use no hub and call the log line formatting and search
// helpers directly.
constexpr std::string_view kIntegration = "/api/v1/projects/shop/integrations/orders";
constexpr std::string_view kSource = "/api/v1/projects/shop/integrations/orders/source";
constexpr std::string_view kDeployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
// Decoded, the query is (("duvran.integration.uid":="u-1")), the form LogSearch::AnyOf gives a
// single term. The "u-1" is the uid in the integration answer below, so that read has to come
// before the tail.
constexpr std::string_view kTail =
    "/api/v1/logs/tail?environment=dev&q=%28%28%22duvran.integration.uid%22%3A%3D%22u-1%22%29%29&whole=true";
constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n    steps:\n      - to: log:x\n";
// The time has nanoseconds but is printed to the millisecond, severity 17 is printed as ERROR, and
// agent "a1" is printed under the name from the agents list.
constexpr std::string_view kEvent =
    R"({"_time":"2026-01-05T10:00:00.123456789Z","severity_number":17,"camel.routeId":"r1","duvran.agent.id":"a1","_msg":"boom"})";

// The two arguments are the body and the HTTP status of the dev environment read. The defaults
// describe an environment that isn't production, where "latest" can be deployed.
struct OnRunHub {
    explicit OnRunHub(std::string_view environment = R"({"id":"dev","spec":{}})", int environmentStatus = 200) {
        OnHub(shell, hub, "shop");
        // 1.2.0 is the version both bumps start from: 1.2.1 for the automatic patch and 1.3.0 for
        // --bump minor.
        shell.WriteFile("orders/integration.yaml", "version: 1.2.0\n");
        shell.WriteFile("orders/route.camel.yaml", kRoute);
        // The dry run reports that 1.2.0 already exists, and this is what leads the command to
        // publish 1.2.1 instead.
        hub.On(
            "PUT", std::string(kSource) + "?dryRun=true&version=1.2.0",
            HubReply::Json(200, R"({"outcome":"would-refuse","version":"1.2.0","error":"version_exists"})"));
        // Read once by the publish, once before following.
        for (int read = 0; read < 2; ++read) {
            hub.On("GET", std::string(kIntegration), HubReply::Json(200, R"({"uid":"u-1","spec":{}})"));
        }
        hub.On("PUT", "/api/v1/configuration", HubReply::Json(200, "[]"));
        hub.On("POST", std::string(kSource) + "/missing", HubReply::Json(200, "[]"));
        // Both possible results of a bump are registered, so a test has to check which of them was
        // requested.
        for (const char* version : {"1.2.1", "1.3.0"}) {
            hub.On("PUT", std::string(kSource) + "?version=" + version,
                   HubReply::Json(200,
                                  std::string(R"([{"kind":"integration","name":"orders","project":"shop",)") +
                                      R"("outcome":"updated","version":")" + version + R"("}])"));
        }
        hub.On("GET", "/api/v1/environments/dev",
               HubReply::Json(environmentStatus, std::string(environment)));
        // No deployment exists yet. The command must take this 404 as an ordinary answer and go on
        // to the patch.
        hub.On("GET", std::string(kDeployment), HubReply::Json(404, R"({"code":"not_found"})"));
        hub.On("PATCH", std::string(kDeployment),
               HubReply::Json(200, R"({"name":"orders","spec":{"version":"latest","state":"started"}})"));
        // This gives the agent's ID a name, so log lines can show "edge-1" where the event says
        // "a1".
        hub.On("GET", "/api/v1/agents",
               HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge-1"}}]})"));
    }
    // Returns the bodies in the order the hub recorded the requests. An empty result means that no
    // request used the method.
    std::vector<std::string> BodiesOf(std::string_view method) const {
        std::vector<std::string> bodies;
        for (const auto& request : hub.Requests()) {
            if (request.method == method) bodies.push_back(request.body);
        }
        return bodies;
    }
    TestHub hub;
    TestShell shell;
};

TEST(LoopRun, BumpsPublishesDeploysAndFollows) {
    OnRunHub on;
    // The blank line after the data ends the event. The stream then closes after this one event,
    // which lets the command finish by itself.
    on.hub.On("GET", std::string(kTail),
              HubReply::Chunked("text/event-stream", {{{}, "data: " + std::string(kEvent) + "\n\n"}}));
    auto run = on.shell.Run({"run", "./orders", "--env", "dev", "--project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto sent = Sent(on.hub);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), "PUT " + std::string(kSource) + "?dryRun=true&version=1.2.0");
    // Gives the position of a request in the list, or the list's size when it was never sent.
    auto at = [&sent](const std::string& line) {
        return std::find(sent.begin(), sent.end(), line) - sent.begin();
    };
    const auto publish = at("PUT " + std::string(kSource) + "?version=1.2.1");
    const auto patch = at("PATCH " + std::string(kDeployment));
    const auto tail = at("GET " + std::string(kTail));
    EXPECT_LT(publish, patch);
    EXPECT_LT(patch, tail);
    // A missing tail would have the list's size as its position and pass the comparison above, so
    // its presence is checked separately.
    EXPECT_LT(tail, static_cast<std::ptrdiff_t>(sent.size())) << ::testing::PrintToString(sent);
    // The agents are read before following starts, so the first line can already be printed with a
    // name.
    EXPECT_LT(at("GET /api/v1/agents"), tail);
    // Comparing against a list of one also shows that the deployment is patched once.
    EXPECT_EQ(on.BodiesOf("PATCH"), std::vector<std::string>{R"({"version":"latest","state":"started"})"});
    // The new version is written back to the user's own file, so the next run starts from 1.2.1.
    EXPECT_EQ(testing::ReadFile(on.shell.WorkingDirectory() + "/orders/integration.yaml"),
              "version: 1.2.1\n");
    EXPECT_NE(run.Out.find("integration.yaml updated to 1.2.1\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("10:00:00.123 UTC ERROR r1  edge-1  boom\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Error.find("Following the log lines of shop/orders. Ctrl-C stops following, and the "
                             "integration keeps running.\n"),
              std::string::npos)
        << run.Error;
    // Run again, the command would publish and deploy again: the way to keep following is the logs.
    EXPECT_NE(run.Error.find("The server ended the log stream.\n\nTo keep following, run:\n"
                             "  duvran logs shop/orders --env dev --follow\n"),
              std::string::npos)
        << run.Error;
    // The general advice to repeat the command must not appear next to the logs command.
    EXPECT_EQ(run.Error.find("Run the command again"), std::string::npos) << run.Error;
}

TEST(LoopRun, AHubThatCantFollowLogsIsAWarning) {
    OnRunHub on;
    // By the time the tail is refused, the files are published and the deployment is patched. That
    // is why the run ends with 0 and a warning that carries the hub's detail.
    on.hub.On("GET", std::string(kTail),
              HubReply::Json(501, R"({"code":"not_implemented","detail":"Log tail is off."})"));
    auto run = on.shell.Run({"run", "./orders", "--env", "dev", "--project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Error.find("warning: "), std::string::npos) << run.Error;
    EXPECT_NE(run.Error.find("Log tail is off."), std::string::npos) << run.Error;
}

TEST(LoopRun, NoEnvironmentIsRefusedBeforeAnythingIsSent) {
    OnRunHub on;
    // There is no --env, and the setup chooses no environment either. The refusal comes even
    // before the dry run.
    auto run = on.shell.Run({"run", "./orders", "--project", "shop"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("No environment is set."), std::string::npos) << run.Error;
    EXPECT_NE(run.Error.find("duvran get environments"), std::string::npos) << run.Error;
    EXPECT_TRUE(Sent(on.hub).empty());
}

TEST(LoopRun, ProductionWithoutLatestPublishesButDeploysNothing) {
    OnRunHub on(R"({"id":"dev","spec":{"isProduction":true,"protection":{"allowLatestVersion":false}}})");
    auto run = on.shell.Run({"run", "./orders", "--env", "dev", "--project", "shop", "--no-logs"});
    // The publish succeeded, but the run didn't reach its goal, so it ends with 1.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Error.find("error: Production environment 'dev' doesn't allow 'latest'. The files were "
                             "published, but nothing was deployed."),
              std::string::npos)
        << run.Error;
    EXPECT_TRUE(on.BodiesOf("PATCH").empty());
}

TEST(LoopRun, TheDeploymentWaitsForAProductionRuleThatReads) {
    // The files go up either way; "latest" is deployed only where the environment is known to allow it.
    struct Case {
        std::string Name;
        int Status;
        std::string Environment;
        // Here 0 stands for any failing code: the loop then only requires that the run doesn't end
        // with 0.
        int ExitCode;
        std::string Said;
    };
    // The first case has no protection member, and production is then refused just as if "latest"
    // were forbidden; the unreadable "order" doesn't change that. The text of the last case stops
    // at "The reply from ", so whatever follows is accepted.
    const Case cases[] = {
        {"production with an unreadable unrelated member", 200,
         R"({"id":"dev","spec":{"isProduction":true,"order":"first"}})", 1,
         "error: Production environment 'dev' doesn't allow 'latest'. The files were published, but nothing "
         "was deployed."},
        // Where the environment can't be read, the refusal says so, and why.
        {"an environment read that failed", 500, R"({"code":"boom","detail":"Down."})", 0,
         "error: Environment 'dev' couldn't be read, so it isn't known whether it allows 'latest'. The files "
         "were published, but nothing was deployed.\n       Down.\n"},
        {"an environment body that isn't JSON", 200, "{\"spec\"", 6,
         "error: Environment 'dev' couldn't be read, so it isn't known whether it allows 'latest'. The files "
         "were published, but nothing was deployed.\n       The reply from "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OnRunHub on(c.Environment, c.Status);
        auto run = on.shell.Run({"run", "./orders", "--env", "dev", "--project", "shop", "--no-logs"});
        if (c.ExitCode != 0) {
            EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Error;
        } else {
            EXPECT_NE(run.ExitCode, 0) << run.Error;
        }
        EXPECT_NE(run.Error.find(c.Said), std::string::npos) << run.Error;
        EXPECT_NE(run.Out.find("integration.yaml updated to 1.2.1\n"), std::string::npos) << run.Out;
        EXPECT_NE(run.Error.find("The files were published, but nothing was deployed."), std::string::npos)
            << run.Error;
        const auto sent = Sent(on.hub);
        // The publish must be in the list even though the run fails, because the environment's
        // answer holds back only the deployment.
        EXPECT_NE(std::find(sent.begin(), sent.end(), "PUT " + std::string(kSource) + "?version=1.2.1"),
                  sent.end())
            << ::testing::PrintToString(sent);
        // This covers reads as well as the patch: the deployment isn't even looked up once the
        // environment has ruled it out.
        for (const auto& line : sent)
            EXPECT_EQ(line.find(std::string(kDeployment)), std::string::npos) << line;
    }
}

TEST(LoopRun, NoLogsAndBumpSendNoDryRunOrTail) {
    OnRunHub on;
    // --bump minor settles the next version as 1.3.0, so there is nothing to ask a dry run about.
    auto run = on.shell.Run(
        {"run", "./orders", "--env", "dev", "--project", "shop", "--no-logs", "--bump", "minor"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    for (const auto& line : Sent(on.hub)) {
        EXPECT_EQ(line.find("dryRun"), std::string::npos) << line;
        EXPECT_EQ(line.find("/logs/"), std::string::npos) << line;
    }
    // Leaving out the logs doesn't leave out the deployment.
    EXPECT_EQ(on.BodiesOf("PATCH").size(), 1u);
}

TEST(LoopRun, AChannelWithoutTypeIsPublishedAndNotDeployed) {
    // OnRunHub isn't used because this directory holds a channel and no integration, so just the
    // configuration answer is needed.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // The empty spec is the point of this file: without a type the channel can be stored but not
    // deployed.
    shell.WriteFile(
        "events/channel.yaml",
        "apiVersion: duvran/v1\nkind: event-channel\nmetadata:\n  name: events\n  project: shop\nspec: {}\n");
    hub.On("PUT", "/api/v1/configuration",
           HubReply::Json(
               200, R"([{"kind":"event-channel","name":"events","project":"shop","outcome":"created"}])"));
    auto run = shell.Run({"run", "./events", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Event channel 'shop/events' isn't deployed: it has no type."), std::string::npos)
        << run.Out;
    // With nothing deployed there is nothing to follow, so the logs paths must be absent too,
    // although --no-logs isn't given.
    for (const auto& line : Sent(hub)) {
        EXPECT_EQ(line.find("/deployments/"), std::string::npos) << line;
        EXPECT_EQ(line.find("/logs/"), std::string::npos) << line;
    }
}

TEST(LoopRun, LocalIsDevRun) {
    std::vector<std::vector<std::string>> sent;
    std::vector<int> codes;
    // Both spellings run on a fresh hub with the same answers, so their request lists can be
    // compared directly.
    for (std::vector<std::string> line :
         {std::vector<std::string>{"run", "./orders", "--local", "--env", "dev"},
          std::vector<std::string>{"dev", "run", "./orders", "--env", "dev"}}) {
        OnRunHub on;
        on.hub.On("GET", "/api/v1/camel-lines", HubReply::Json(503, R"({"code":"unavailable"})"));
        codes.push_back(on.shell.Run(line).ExitCode);
        sent.push_back(Sent(on.hub));
    }
    // The test pins only that the two forms agree, not which requests are sent or which code they
    // end with.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(codes[0], codes[1]);
    // A local run must not publish, and every publishing path contains "/source".
    for (const auto& line : sent[0]) EXPECT_EQ(line.find("/source"), std::string::npos) << line;
}

TEST(LoopRun, WithoutADirectoryIsAParseError) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    auto run = shell.Run({"run"});
    EXPECT_EQ(run.ExitCode, 2);
    // The missing argument is found while the command line is read, before the hub is involved.
    EXPECT_TRUE(Sent(hub).empty());
}

TEST(LogLines, TableFormsOfOneLine) {
    struct Case {
        std::string line;
        // Which optional columns to print, and the names to show for agent IDs.
        LogColumns columns;
        bool late;
        std::string text;
    };
    // With all three columns on, a line shows "orders", "r" and "a9" in that order. "a9" isn't in
    // the map, so the ID itself is printed.
    LogColumns all{true, true, true, std::map<std::string, std::string, std::less<>>{{"a1", "edge-1"}}};
    // A missing time or level is shown as "-", and the level is padded to five characters but
    // never cut, as NOTICE shows. A severity of 25 is out of range, so the text "Warning" is used
    // and becomes WARN; 5.5 isn't a whole number and has no text to fall back on. A column without
    // a value takes no space, and "orders" appears only where service.name begins with the
    // project's name.
    const Case cases[] = {
        {std::string(kEvent),
         {false, true, true, all.AgentNames},
         false,
         "10:00:00.123 UTC ERROR r1  edge-1  boom"},
        {"not json", {}, false, "- -     not json"},
        {R"({"severity_number":25,"severity_text":"Warning","_msg":"m"})", {}, false, "- WARN  m"},
        {R"({"severity_text":"severe","_msg":"m"})", {}, false, "- ERROR m"},
        {R"({"severity_text":"notice","_msg":"m"})", {}, false, "- NOTICE m"},
        {R"({"severity_number":5.5,"_msg":"m"})", {}, false, "- -     m"},
        {R"({"service.name":"shop/orders","duvran.project.name":"shop","camel.routeId":"r","duvran.agent.id":"a9","severity_number":9,"_msg":"m"})",
         all, true, "- INFO  late  orders  r  a9  m"},
        {R"({"service.name":"shop/orders","duvran.project.name":"other","_msg":"m"})", all, false,
         "- -     m"},
        // A malformed byte is read as U+FFFD before the line is read as JSON.
        {"{\"_time\":\"2026-01-05T10:00:00Z\",\"severity_text\":\"info\",\"_msg\":\"caf\xC3\"}",
         {},
         false,
         "10:00:00.000 UTC INFO  caf\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Parsing must accept any text: a line that isn't JSON becomes the message, with no time
        // and no level.
        EXPECT_EQ(LogEntry::Parse(c.line).Write(c.columns, c.late), c.text);
    }
}

TEST(LogLines, OutputFormatsAndSearchTexts) {
    // JSON output passes the line through with a line break added, while YAML writes each line as
    // one item of a list.
    EXPECT_EQ(LogOutput::Format("{\"a\":1}", OutputFormat::Json, {}, false), "{\"a\":1}\n");
    EXPECT_EQ(LogOutput::Format("plain", OutputFormat::Yaml, {}, false), "- plain\n");
    EXPECT_EQ(LogOutput::IdOf(R"({"_id":"x"})"), std::optional<std::string>("x"));
    // A line that isn't JSON has no ID, and that is reported as an empty optional, not as an
    // error.
    EXPECT_EQ(LogOutput::IdOf("x"), std::nullopt);
    // A name that isn't a known level ranks after WARN, and "-", the sign for no level, ranks
    // after that: 3, 6, 7.
    EXPECT_EQ(LogLevels::Order("WARN"), 3);
    EXPECT_EQ(LogLevels::Order("NOTICE"), 6);
    EXPECT_EQ(LogLevels::Order("-"), 7);
    // A quote inside a value is escaped with a backslash, and an empty value still gives a term of
    // its own. Each term has its own parentheses and so does the whole, so the result can be
    // joined with other conditions without changing what OR covers.
    EXPECT_EQ(LogSearch::AnyOf({LogSearch::Is("a", "x\"y"), LogSearch::Is("b", "")}),
              R"((("a":="x\"y") OR ("b":="")))");
}

}  // namespace
}  // namespace duvran::cli
