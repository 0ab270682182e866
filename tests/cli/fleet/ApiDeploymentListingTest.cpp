// The API deployment listing: environments along their promotion line, the environment before each,
// the state of a deployment against the one before it, the order of the rows, quiet failed reads,
// and "get api-deployments" with its filters and output formats.
#include "cli/fleet/ApiDeploymentListing.h"

#include <gtest/gtest.h>

#include "cli/kit/ApiOnHub.h"
#include "cli/output/Cells.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

using Row = ApiDeploymentListing::Row;

// Checks how API deployments are read, ordered and compared along the promotion line, first on
// parsed JSON, then through a session on the test hub, and last through the whole get command. A
// read starts with the environments, whose spec.order values give each row its environment before.
// The deployments follow, with one request per environment, or a single request across
// environments when one API is named. States are worked out from the rows together, so a row can
// be called waiting only if its counterpart in the environment before was read too. Test and
// staging share order 1 here, which brings the tie rule into play.
constexpr const char* kEnvironments =
    R"({"items":[{"id":"dev","spec":{"order":0}},{"id":"test","spec":{"order":1}},)"
    R"({"id":"staging","spec":{"order":1}},{"id":"production","spec":{"order":2}}]})";

// Builds one deployment of the API orders. The spec and status arguments are JSON members without
// their outer braces, and an empty status leaves the whole member out, as for a deployment without
// a reported status.
std::string Deployment(std::string environment, std::string version, std::string spec,
                       std::string status = "") {
    return R"({"kind":"api-deployment","environment":")" + environment + R"(","api":"orders","version":")" +
           version + R"(","spec":{)" + spec + "}" + (status.empty() ? "" : R"(,"status":{)" + status + "}") +
           "}";
}

// Wraps the documents as a list reply. The comma is put before each document but the first, so an
// empty list gives a valid reply with no items.
std::string Items(std::vector<std::string> documents) {
    std::string items;
    for (const auto& document : documents) items += (items.empty() ? "" : ",") + document;
    return R"({"items":[)" + items + "]}";
}

// The two digests differ from their first digit on, so they stay distinct in the DEFINITION
// column, which shows twelve digits after the sha256: prefix.
const std::string kDigestA = R"("definitionDigest":"sha256:aaaaaaaaaaaaaaaaaaaa")";
const std::string kDigestB = R"("definitionDigest":"sha256:bbbbbbbbbbbbbbbbbbbb")";

// dev serves 1.9 and 1.10, staging 1.10, production 1.10 with another definition, changed since.
void ServeProject(TestHub& hub, std::optional<HubReply> staging = std::nullopt) {
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironments));
    hub.On("GET", "/api/v1/environments/dev/projects/p/api-deployments",
           HubReply::Json(200,
                          Items({Deployment("dev", "1.9", kDigestA), Deployment("dev", "1.10", kDigestA)})));
    hub.On("GET", "/api/v1/environments/test/projects/p/api-deployments", HubReply::Json(200, Items({})));
    // Staging's reply can be replaced, which lets a test fail that one read while the others
    // succeed. Its usual deployedAt is not in the ISO form, and the table must show a dash for it
    // instead of a guessed date.
    hub.On("GET", "/api/v1/environments/staging/projects/p/api-deployments",
           staging.value_or(HubReply::Json(
               200, Items({Deployment("staging", "1.10", kDigestA + R"(,"deployedAt":"01/02/2027")")}))));
    // The time carries an offset of two hours, so 03:04:05+02:00 has to be printed as 01:04 UTC.
    hub.On("GET", "/api/v1/environments/production/projects/p/api-deployments",
           HubReply::Json(200, Items({Deployment("production", "1.10",
                                                 kDigestB + R"(,"gateways":["a","b"],"deployedBy":"user:u1",)"
                                                            R"("deployedAt":"2027-01-02T03:04:05+02:00")",
                                                 R"("changedSinceDeployed":true)")})));
}

// The expected requests of a read without an API. Test comes ahead of staging, as in the
// environments reply, even though staging wins the tie when the environment before production is
// chosen.
const std::vector<std::string> kEveryEnvironment{
    "GET /api/v1/environments",
    "GET /api/v1/environments/dev/projects/p/api-deployments",
    "GET /api/v1/environments/test/projects/p/api-deployments",
    "GET /api/v1/environments/staging/projects/p/api-deployments",
    "GET /api/v1/environments/production/projects/p/api-deployments",
};

// The environment before has the highest order that is still lower than one's own. Production at 2
// finds test and staging at 1 and takes staging, the first by name; those two both get dev at 0
// and not each other. An environment the hub did not list has none.
TEST(ApiDeploymentListing, BeforeIsTheHighestLowerEnvironmentFirstByName) {
    const auto order = ApiDeploymentListing::OrderOf(json::Parse(kEnvironments).AsObject().Find("items")[0]);
    struct Case {
        const char* environment;
        std::optional<std::string> before;
    };
    const Case cases[] = {
        {"production", "staging"}, {"staging", "dev"},   {"test", "dev"},
        {"dev", std::nullopt},     {"qa", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        EXPECT_EQ(ApiDeploymentListing::Before(order, c.environment), c.before);
    }
    // An entry needs an id to count: a and b stay although their order is not a number or is
    // missing, while the entry without an id and the bare 7 are dropped. Of the two that stay
    // neither is lower than the other, so b has nothing before it.
    const auto unordered = ApiDeploymentListing::OrderOf(
        json::Parse(R"([{"id":"a","spec":{"order":"x"}},{"id":"b"},{"spec":{}},7])"));
    EXPECT_EQ(unordered.size(), 2u);
    EXPECT_EQ(ApiDeploymentListing::Before(unordered, "b"), std::nullopt);
}

// Parses the document into a new shared value at each call, so two rows made from the same text
// still hold different documents. API and version are fixed here and not taken from the text, so
// they have to agree with it.
Row RowOf(std::string environment, std::optional<std::string> before, std::string document) {
    return Row{std::move(environment), std::move(before), "orders", "1",
               std::make_shared<const json::Value>(json::Parse(document))};
}

// A deployment waits for promotion when the environment before holds the same API and version with
// another definitionDigest. The changed note comes from the deployment's own status, and when both
// apply they are joined with the change first.
TEST(ApiDeploymentListing, StateAgainstTheEnvironmentBefore) {
    const Row staging = RowOf("staging", "dev", Deployment("staging", "1", kDigestA));
    struct Case {
        const char* name;
        std::string production;
        std::string state;
    };
    const Case cases[] = {
        {"another definition", Deployment("production", "1", kDigestB),
         "waiting to be promoted from staging"},
        {"the same definition", Deployment("production", "1", kDigestA), ""},
        {"changed and waiting", Deployment("production", "1", kDigestB, R"("changedSinceDeployed":true)"),
         "changed since deployed, waiting to be promoted from staging"},
        {"changed only", Deployment("production", "1", kDigestA, R"("changedSinceDeployed":true)"),
         "changed since deployed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Row> rows{staging, RowOf("production", "staging", c.production)};
        // States returns one text per row in the order of the rows. Staging's own is empty because
        // no dev row is there to compare it with.
        EXPECT_EQ(ApiDeploymentListing::States(rows), (std::vector<std::string>{"", c.state}));
    }
    // Another version in the environment before is no promotion of this one.
    Row other = staging;
    // The digests still differ, so the version alone keeps production from being reported as
    // waiting.
    other.Version = "2";
    const std::vector<Row> rows{other,
                                RowOf("production", "staging", Deployment("production", "1", kDigestB))};
    EXPECT_EQ(ApiDeploymentListing::States(rows), (std::vector<std::string>{"", ""}));
    // Rows are equal when they share their document.
    EXPECT_EQ(staging, Row(staging));
    // The text is the same but parsed anew, so equality goes by the shared document and not by its
    // content.
    EXPECT_NE(staging, RowOf("staging", "dev", Deployment("staging", "1", kDigestA)));
}

// Reads the rows (of the API in the argument, when given) and prints each.
int PrintRows(Session& call, const std::string& api) {
    for (const Row& row : ApiDeploymentListing::Read(call, "p", api)) {
        // A row without a deployment time leaves the time empty, so its line ends in a space,
        // which the expected outputs below contain.
        call.Shell.Out.WriteLine(row.Environment + " " + row.Before.value_or("-") + " " + row.Api + "@" +
                                 row.Version + " " + Cells::Time(row.DeployedAt()));
    }
    return 0;
}

// The hub's order is deliberately mixed up. Within an environment the newer version comes first,
// with the parts compared as numbers: 1.10 is above 1.9, which a text comparison would turn
// around. The environment qa is missing from the environments list, yet its row is kept, between
// dev and staging and with nothing before it.
TEST(ApiDeploymentListing, RowsOfOneApiInOneReadOrderedAlongThePromotionLine) {
    TestHub hub;
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironments));
    hub.On(
        "GET", "/api/v1/projects/p/apis/orders/deployments",
        HubReply::Json(200, Items({Deployment("production", "1.9", R"("deployedAt":"2027-01-02T03:04:05")"),
                                   Deployment("staging", "1.9", ""), Deployment("qa", "1.9", ""),
                                   Deployment("dev", "1.9", ""), Deployment("dev", "1.10", "")})));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"call", "orders"}, Calls(PrintRows));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "dev - orders@1.10 \n"
              "dev - orders@1.9 \n"
              "qa - orders@1.9 \n"
              "staging dev orders@1.9 \n"
              "production staging orders@1.9 2027-01-02 03:04 UTC\n");
    // Naming the API replaces the four requests per environment with a single one.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/environments",
                                                   "GET /api/v1/projects/p/apis/orders/deployments"}));
}

// A read that fails costs its rows and nothing else: the exit code stays 0 and no error is
// printed, so callers can't tell a failed read from an empty one.
TEST(ApiDeploymentListing, FailedReadsAreQuiet) {
    {
        SCOPED_TRACE("the environments");
        TestHub hub;
        hub.On("GET", "/api/v1/environments", HubReply::Json(500, R"({"code":"internal"})"));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run({"call"}, Calls(PrintRows));

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out + run.Error, "");
        // Without the environments there is nothing to ask deployments for, so the read ends after
        // this request.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/environments"});
    }
    {
        SCOPED_TRACE("one environment's deployments");
        TestHub hub;
        // Staging is refused, but production must still name it as the environment before, since
        // that comes from the environments list and not from the rows read.
        ServeProject(hub, HubReply::Json(403, R"({"code":"forbidden"})"));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run({"call"}, Calls(PrintRows));

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out,
                  "dev - orders@1.10 \n"
                  "dev - orders@1.9 \n"
                  "production staging orders@1.10 2027-01-02 01:04 UTC\n");
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), kEveryEnvironment);
    }
}

// The id asked for is what follows the user: prefix in deployedBy, and the address in the reply
// takes its place in the DEPLOYED BY column.
void ServeEmails(TestHub& hub) {
    hub.On("GET", "/api/v1/users/_emails?ids=u1",
           HubReply::Json(200, R"([{"id":"u1","email":"ana@example.com"}])"));
}

// The test environment has no deployments and so gets no row. Production differs from staging in
// version 1.10 and has changed as well, which gives the state with both parts.
TEST(ApiDeploymentListing, GetApiDeploymentsListsEveryEnvironmentWhenNoneIsSet) {
    TestHub hub;
    ServeProject(hub);
    ServeEmails(hub);
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"get", "api-deployments"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "ENVIRONMENT   API             DEFINITION     GATEWAYS   DEPLOYED BY       DEPLOYED               "
        "STATE\n"
        "dev           p/orders@1.10   aaaaaaaaaaaa   -          -                 -                      -\n"
        "dev           p/orders@1.9    aaaaaaaaaaaa   -          -                 -                      -\n"
        "staging       p/orders@1.10   aaaaaaaaaaaa   -          -                 -                      -\n"
        "production    p/orders@1.10   bbbbbbbbbbbb   a, b       ana@example.com   2027-01-02 01:04 UTC   "
        "changed since deployed, waiting to be promoted from staging\n");
    EXPECT_EQ(run.Error, "");
    auto sent = kEveryEnvironment;
    // The lookup of addresses comes last because the ids are known only from the deployments.
    sent.push_back("GET /api/v1/users/_emails?ids=u1");
    EXPECT_EQ(Sent(hub), sent);
}

// The filter narrows what is printed and not what is read. If it cut down the requests, production
// would lose the staging row it is compared with, and its waiting state would vanish.
TEST(ApiDeploymentListing, GetApiDeploymentsFilters) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> contextEnvironment;
        std::string out;
        std::string error;
    };
    // Without headers the columns are as wide as their cells, and the context's environment
    // filters like a typed one. Names repeat, one for each deployment, so 1.10 appears three
    // times. With -q an empty result prints no sentence either.
    const Case cases[] = {
        {"one environment, still against the one before",
         {"--env", "production"},
         std::nullopt,
         "ENVIRONMENT   API             DEFINITION     GATEWAYS   DEPLOYED BY       DEPLOYED               "
         "STATE\n"
         "production    p/orders@1.10   bbbbbbbbbbbb   a, b       ana@example.com   2027-01-02 01:04 UTC   "
         "changed since deployed, waiting to be promoted from staging\n",
         ""},
        {"the context's environment",
         {"--no-headers"},
         "staging",
         "staging   p/orders@1.10   aaaaaaaaaaaa   -   -   -   -\n",
         ""},
        {"names only",
         {"-q"},
         std::nullopt,
         "p/orders@1.10\np/orders@1.9\np/orders@1.10\np/orders@1.10\n",
         ""},
        {"an environment without deployments",
         {"--env", "test"},
         std::nullopt,
         "",
         "No API deployments in project p in environment test.\n"},
        {"names only of nothing", {"--env", "test", "-q"}, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        ServeProject(hub);
        ServeEmails(hub);
        TestShell shell;
        // The context is stored by hand here because it needs an environment of its own besides
        // the project.
        StoreContexts(shell, {ContextOn("local", hub.Url(), "p", c.contextEnvironment)}, "local");
        KeysIn(shell, {{"local", "k"}});
        // The singular resource name must work like the plural used in the other tests.
        std::vector<std::string> arguments{"get", "api-deployment"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        const auto sent = Sent(hub);
        // This has to stop the test when requests are missing, since stepping five past the
        // beginning of a shorter list is undefined.
        ASSERT_GE(sent.size(), kEveryEnvironment.size());
        // Just the first five are compared, because a case that prints who deployed adds an
        // address lookup behind them.
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5), kEveryEnvironment);
    }
}

// With --api the read goes across environments, and --env again picks from the rows afterwards.
TEST(ApiDeploymentListing, GetApiDeploymentsOfOneApi) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string deployments;
        std::string out;
        std::string error;
    };
    // JSON output prints the document as it came: 1.50 keeps its last zero, which a round trip
    // through a floating-point number would lose. No rows are an empty array there, so a script
    // always gets valid JSON, while the table form prints a sentence that names the environment if
    // one was given.
    const Case cases[] = {
        {"as JSON",
         {"-o", "json"},
         Items({Deployment("dev", "1", R"("n":1.50)")}),
         "[\n  {\n    \"kind\": \"api-deployment\",\n    \"environment\": \"dev\",\n    \"api\": "
         "\"orders\",\n"
         "    \"version\": \"1\",\n    \"spec\": {\n      \"n\": 1.50\n    }\n  }\n]\n",
         ""},
        {"none as JSON", {"-o", "json"}, Items({}), "[]\n", ""},
        {"none in an environment",
         {"--env", "production"},
         Items({Deployment("dev", "1", "")}),
         "",
         "No deployments of p/orders in environment production.\n"},
        {"none at all", {}, Items({}), "", "No deployments of p/orders.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironments));
        hub.On("GET", "/api/v1/projects/p/apis/orders/deployments", HubReply::Json(200, c.deployments));
        TestShell shell;
        OnHub(shell, hub, "p");
        std::vector<std::string> arguments{"get", "api-deployments", "--api", "orders"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // The same two requests are expected in all cases, also in the one with --env production.
        EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/environments",
                                                       "GET /api/v1/projects/p/apis/orders/deployments"}));
    }
}

// Two ways to have nothing to list: a hub without environments is a success with a sentence, while
// a missing project is a usage error with exit code 2.
TEST(ApiDeploymentListing, GetApiDeploymentsWithoutEnvironmentsOrProject) {
    {
        SCOPED_TRACE("no environments");
        TestHub hub;
        hub.On("GET", "/api/v1/environments", HubReply::Json(200, R"({"items":[]})"));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run({"get", "api-deployments"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "No API deployments in project p.\n");
        // With no environments there is no deployments path to build, so one request is all.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/environments"});
    }
    {
        SCOPED_TRACE("no project");
        TestHub hub;
        TestShell shell;
        // No project is passed here, so the context has none to fall back on.
        OnHub(shell, hub);

        auto run = shell.Run({"get", "api-deployments"});

        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Error.starts_with("error: No project is set.\n")) << run.Error;
        // The project is checked before the environments are read, so the refusal costs no
        // request.
        EXPECT_TRUE(hub.Requests().empty());
    }
}

}  // namespace
}  // namespace duvran::cli
