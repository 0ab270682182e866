/*
 * These tests check the extra lines that an apply prints for API versions, gateways and
 * environments. Two of them call ApiRows directly, on documents parsed from text and on rows built
 * by hand. The others run the whole command against a scripted hub, where the rows answered to the
 * configuration PUT decide which gateways and deployments are read next, and so which lines follow
 * the rows. Replies have to be scripted before the command runs, and a final count of unused
 * replies shows that the expected reads took place.
 */
#include "cli/develop/ApiRows.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The text is handed to the parser directly, so the file name is a label and no such file has to
// exist. Nothing but Documents is filled in.
ApplySet SetOf(const std::string& text) {
    ApplySet set;
    set.Documents = YamlDocument::Split("apis.yaml", text);
    return set;
}

TEST(ApiRowsTest, SummariesOfApiVersions) {
    const ApplySet set = SetOf(
        "kind: api-version\nmetadata: {api: orders, name: 1.0.0}\nspec: {rateLimit: {permitLimit: 100, "
        "window: 1m}}\n"
        "---\nkind: api-version\nmetadata: {api: orders, name: 2.0.0, project: sales}\nspec: {type: "
        "webhook}\n"
        "---\nkind: api-version\nmetadata: {api: hooks, name: 1.0.0}\nspec: {type: webhook, channel: in}\n"
        "---\nkind: api-version\nmetadata: {api: bad, name: 1.0.0}\nspec: [x]\n"
        "---\nkind: api-version\nmetadata: {name: 1.0.0}\nspec: {}\n");
    // Five documents give four entries, because the last one names no API and so has no row name
    // to be filed under. The project in a document wins over the one passed in, as sales does
    // here. A webhook without a channel takes its API's name, orders, and a spec that is a list
    // reads like an empty one: type proxy, no rate limit.
    const Rows::Texts expected{
        {"api-version/finance/orders@1.0.0", "type proxy, rate limit 100/1m"},
        {"api-version/sales/orders@2.0.0", "type webhook, channel orders"},
        {"api-version/finance/hooks@1.0.0", "type webhook, channel in"},
        {"api-version/finance/bad@1.0.0", "type proxy"},
    };
    EXPECT_EQ(ApiRows::Summaries(set, "finance"), expected);
}

TEST(ApiRowsTest, EnvironmentsWhoseGatewaysChanged) {
    const ApplySet set = SetOf(
        "kind: gateway\nmetadata: {name: edge}\nspec: {environment: prod}\n"
        "---\nkind: API-Deployment\nmetadata: {api: orders, environment: test}\nspec: {}\n");
    const auto row = [](const char* kind, const char* name, const char* outcome, const char* environment) {
        contracts::ApplyResult result;
        result.kind = kind;
        result.name = name;
        result.project = "finance";
        result.outcome = outcome;
        // An empty string stands for a row without an environment, so the field stays unset
        // instead of holding an empty name.
        if (*environment != '\0') result.environment = environment;
        return result;
    };
    const std::vector<contracts::ApplyResult> rows{
        row("gateway", "edge", "created", ""),         row("api", "orders", "updated", ""),
        row("api-deployment", "x", "created", "prod"), row("environment", "dev", "unchanged", ""),
        row("environment", "stage", "created", ""),
    };
    // The gateway's row has no environment, so prod comes from the spec of its document; the
    // api-deployment row gives prod again, and it's listed once. No row mentions test: it comes
    // from the deployment document of orders, whose kind is matched in spite of its capitals. An
    // environment's row counts under its own name, so stage is in, while dev is left out as
    // unchanged.
    EXPECT_EQ(ApiRows::Reprojected(set, rows, "finance"),
              (std::vector<std::string>{"prod", "test", "stage"}));
}

// An apply of an API version, a gateway in prod and the environment dev, end to end.
constexpr std::string_view kApis =
    "apiVersion: duvran/v1\nkind: api-version\nmetadata: {project: finance, api: orders, name: 1.0.0}\n"
    "spec: {rateLimit: {permitLimit: 100, window: 1m}}\n"
    "---\napiVersion: duvran/v1\nkind: gateway\nmetadata: {name: edge}\nspec: {environment: prod}\n"
    "---\napiVersion: duvran/v1\nkind: environment\nmetadata: {name: dev}\nspec: {}\n";
// The gateway's row leaves out its environment, so the prod in the expected output has to be
// looked up in the document that was applied.
constexpr std::string_view kApiRows =
    R"([{"kind":"api-version","name":"orders@1.0.0","project":"finance","outcome":"created"},)"
    R"({"kind":"gateway","name":"edge","outcome":"created"},)"
    R"({"kind":"environment","name":"dev","outcome":"updated"}])";
constexpr std::string_view kDeploymentsOfOrders = "/api/v1/projects/finance/apis/orders/deployments";

// Scripts the replies of an apply of kApis. Any status other than 200 answers the PUT with an
// error body instead of rows; the reads that would follow a success are scripted either way and
// then stay unused.
void ScriptApiApply(TestHub& hub, int applied = 200) {
    hub.On("PUT", "/api/v1/configuration",
           applied == 200 ? HubReply::Json(200, std::string(kApiRows))
                          : HubReply::Json(applied, R"({"code":"invalid","message":"No."})"));
    // The gateways of prod can't be read. The apply must still succeed and name prod among the
    // updated environments, just without agent lines for it.
    hub.On("GET", "/api/v1/gateways?environment=prod", HubReply::Json(503, R"({"code":"internal"})"));
    // Of these three gateways, the two served by a site give a line about connected agents, s1 and
    // s2; h1 is served by the hub and gives none.
    hub.On("GET", "/api/v1/gateways?environment=dev",
           HubReply::Json(200, R"({"items":[{"id":"s1","spec":{"servedBy":"site"}},)"
                               R"({"id":"h1","spec":{"servedBy":"hub"}},)"
                               R"({"id":"s2","spec":{"servedBy":"site"}}]})"));
    // An empty list of deployments is what leads to the "isn't deployed yet" hint.
    hub.On("GET", std::string(kDeploymentsOfOrders), HubReply::Json(200, R"({"items":[]})"));
}

TEST(ApiRowsTest, AnApplyPrintsItsApiLinesAfterTheRows) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.WriteFile("apis.yaml", kApis);
    ScriptApiApply(hub);

    const auto run = shell.Run({"apply", "-f", "./apis.yaml"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("api-version finance/orders@1.0.0 created (type proxy, rate limit 100/1m)\n"),
              std::string::npos)
        << run.Out;
    // The order is part of the check: first the environments, then the agents by gateway, then the
    // deployment hint after an empty line. No --env was given, so the suggested command keeps the
    // placeholder <environment>.
    EXPECT_NE(run.Out.find("Gateways updated in: prod, dev.\n"
                           "Connected site agents with the capability gateway=s1 apply the change within 30 "
                           "seconds.\n"
                           "Connected site agents with the capability gateway=s2 apply the change within 30 "
                           "seconds.\n"
                           "\nfinance/orders@1.0.0 isn't deployed yet. To deploy it, run:\n"
                           "  duvran api deploy finance/orders@1.0.0 --env <environment>\n"),
              std::string::npos)
        << run.Out;
    // With no scripted reply left over, the failing read of prod's gateways was really made and
    // not skipped.
    EXPECT_EQ(hub.Unused(), 0U);
}

// The hub names a version row by the version alone; the apply names it after its API, whether the
// document names its project or takes the command's.
TEST(ApiRowsTest, VersionRowsAreNamedAfterTheirApiWhereverTheProjectComesFrom) {
    struct Case {
        const char* name;
        const char* metadata;
        std::vector<std::string> extra;
    };
    // The third case has a project key with an empty text, which has to count as no project, so
    // that --project fills it in as in the second case.
    const Case cases[] = {
        {"the document's own", "{project: finance, api: orders, name: 1.0.0}", {}},
        {"--project", "{api: orders, name: 1.0.0}", {"--project", "finance"}},
        {"an empty one and --project", "{project: \"\", api: orders, name: 1.0.0}", {"--project", "finance"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        // The name passed here isn't finance, yet the deployments path and the texts expected
        // below are those of finance: what the document or --project says takes precedence.
        OnHub(shell, hub, "orders");
        shell.WriteFile("apis.yaml", std::string("apiVersion: duvran/v1\nkind: api-version\nmetadata: ") +
                                         c.metadata + "\nspec: {rateLimit: {permitLimit: 100, window: 1m}}\n");
        hub.On("PUT", "/api/v1/configuration",
               HubReply::Json(200, R"([{"kind":"api-version","name":"1.0.0","project":"finance",)"
                                   R"("outcome":"created"}])"));
        hub.On("GET", std::string(kDeploymentsOfOrders), HubReply::Json(200, R"({"items":[]})"));
        std::vector<std::string> arguments{"apply", "-f", "./apis.yaml"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        const auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The first line of the output is cut off and all the rest compared whole, so an extra row
        // or a second hint would fail the test too.
        EXPECT_EQ(run.Out.substr(run.Out.find('\n') + 1),
                  "api-version finance/orders@1.0.0 created (type proxy, rate limit 100/1m)\n"
                  "\nfinance/orders@1.0.0 isn't deployed yet. To deploy it, run:\n"
                  "  duvran api deploy finance/orders@1.0.0 --env <environment>\n");
        EXPECT_EQ(hub.Unused(), 0U);
    }
}

TEST(ApiRowsTest, NoApiLinesAfterADryRunJsonOrAFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int applied;
        bool summaries;
    };
    // A dry run still prints rows for people, so the summary in parentheses stays. JSON output and
    // a failed PUT must not contain it. None of the three may print the lines about gateways and
    // deployments.
    const Case cases[] = {
        {"dry run", {"--dry-run"}, 200, true},
        {"json", {"-o", "json"}, 200, false},
        {"failure", {}, 422, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        shell.WriteFile("apis.yaml", kApis);
        ScriptApiApply(hub, c.applied);
        std::vector<std::string> arguments{"apply", "-f", "./apis.yaml"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        const auto run = shell.Run(arguments);

        // Both sides are booleans: the command has to fail exactly when the hub refused the PUT,
        // whatever the exit code is.
        EXPECT_EQ(run.ExitCode != 0, c.applied != 200) << run.Error;
        EXPECT_EQ(run.Out.find("(type proxy, rate limit 100/1m)") != std::string::npos, c.summaries)
            << run.Out;
        for (const char* absent : {"Gateways updated", "Connected site agents", "isn't deployed"})
            EXPECT_EQ(run.Out.find(absent), std::string::npos) << absent << "\n" << run.Out;
        // Leaving out the lines isn't enough: the gateways and deployments must not be read
        // either, so the PUT is the sole kind of request. That also leaves scripted replies
        // unused, which is why they aren't counted here.
        for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "PUT") << request.target;
    }
}

TEST(ApiRowsTest, DeploymentHintsOfTheVersionsAnApplyChanged) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        HubReply deployments;
        std::string out;
    };
    // All cases share these rows, one version for each outcome: 1.0.0 updated, 1.1.0 created and
    // 1.2.0 unchanged.
    const std::string rows =
        R"([{"kind":"api-version","name":"orders@1.0.0","project":"finance","outcome":"updated"},)"
        R"({"kind":"api-version","name":"orders@1.1.0","project":"finance","outcome":"created"},)"
        R"({"kind":"api-version","name":"orders@1.2.0","project":"finance","outcome":"unchanged"}])";
    // In the first case 1.0.0 is deployed and not flagged, 1.1.0 is deployed nowhere and gets the
    // hint with the typed dev, and 1.2.0 gets none because the apply didn't change it. In the
    // second, 1.0.0 is flagged in prod, so its command names prod and not dev; 1.2.0 is flagged
    // too but unchanged, and 1.1.0 is deployed and current. In the third the deployments can't be
    // read, which drops the hints without failing the apply.
    const Case cases[] = {
        {"new in dev",
         {"--env", "dev"},
         HubReply::Json(200, R"({"items":[{"environment":"test","version":"1.0.0","status":{}}]})"),
         "\nfinance/orders@1.1.0 isn't deployed yet. To deploy it, run:\n"
         "  duvran api deploy finance/orders@1.1.0 --env dev\n"},
        {"older definition",
         {"--env", "dev"},
         HubReply::Json(
             200, R"({"items":[{"environment":"prod","version":"1.0.0",)"
                  R"("status":{"changedSinceDeployed":true}},)"
                  R"({"environment":"prod","version":"1.2.0","status":{"changedSinceDeployed":true}},)"
                  R"({"environment":"test","version":"1.1.0","status":{"changedSinceDeployed":false}}]})"),
         "\nfinance/orders@1.0.0 in prod serves an older definition. Deploy it with:\n"
         "  duvran api deploy finance/orders@1.0.0 --env prod\n"},
        {"unreadable", {"--env", "dev"}, HubReply::Json(403, R"({"code":"forbidden"})"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The file holds 1.1.0 alone while the hub answers with three versions: the hints follow
        // the rows of the reply.
        shell.WriteFile("apis.yaml",
                        "apiVersion: duvran/v1\nkind: api-version\nmetadata: {project: finance, api: orders, "
                        "name: 1.1.0}\nspec: {}\n");
        hub.On("PUT", "/api/v1/configuration?environment=dev", HubReply::Json(200, rows));
        // Three rows belong to orders, but a single reply is scripted, as one read of the API's
        // deployments covers all its versions.
        hub.On("GET", std::string(kDeploymentsOfOrders), c.deployments);
        std::vector<std::string> arguments{"apply", "-f", "./apis.yaml"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        const auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string last = "api-version finance/orders@1.2.0 unchanged\n";
        const std::size_t at = run.Out.find(last);
        // The test has to stop here when the row is missing: npos plus the length would wrap round
        // to a small offset, and the comparison below would run on the wrong part of the output.
        ASSERT_NE(at, std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.substr(at + last.size()), c.out);
        EXPECT_EQ(hub.Unused(), 0U);
    }
}

}  // namespace
}  // namespace duvran::cli
