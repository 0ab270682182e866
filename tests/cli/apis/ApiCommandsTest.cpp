// The API words of the generic verbs run whole against the test hub: the lists with their versions
// and deployments, the describes with their sections (and what a failed detail read leaves out),
// the OpenAPI document as it came, and the deletes with their question, target line and record.
#include "cli/apis/ApiCommands.h"

#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"
#include "platform/json/Parser.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The order values put dev before prod. Tests that serve deployments the other way round rely on
// this.
constexpr const char* kEnvironmentList =
    R"({"items":[{"id":"dev","spec":{"order":0}},{"id":"prod","spec":{"order":1}}]})";
// The API document the describes and the YAML test print back, so its uid, prefix and member order
// show up in their expected texts.
constexpr const char* kApiDocument =
    R"({"kind":"api","name":"orders","uid":"u-1","spec":{"prefix":"/orders"}})";
constexpr const char* kNoItems = R"({"items":[]})";

// Joins ready JSON texts into a list reply without parsing or escaping them, so each must be valid
// JSON. A comma goes in front of a document only when something is already there: two documents A
// and B give {"items":[A,B]}.
std::string Items(const std::vector<std::string>& documents) {
    std::string items;
    for (const auto& document : documents) items += (items.empty() ? "" : ",") + document;
    return R"({"items":[)" + items + "]}";
}

// The spec is given as bare members without braces, and an empty text gives "spec":{}. The uid
// follows from the version: version "1" has uid "v-1", which the describe tests expect in the ID
// line.
std::string Version(const std::string& version, const std::string& spec) {
    return R"({"kind":"api-version","api":"orders","version":")" + version + R"(","uid":"v-)" + version +
           R"(","spec":{)" + spec + "}}";
}

// Spec and status are bare members too. An empty status leaves the member out altogether instead
// of sending an empty object.
std::string Deployment(const std::string& environment, const std::string& api, const std::string& version,
                       const std::string& spec, const std::string& status = "") {
    return R"({"kind":"api-deployment","environment":")" + environment + R"(","api":")" + api +
           R"(","version":")" + version + R"(","spec":{)" + spec + "}" +
           (status.empty() ? "" : R"(,"status":{)" + status + "}") + "}";
}

// Takes the first list by value, so shared constants such as kApiPages stay as they are when a
// test extends them.
std::vector<std::string> Plus(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// ---- get apis -------------------------------------------------------------------------------------

TEST(ApiCommands, GetApisWithoutApisSaysSoAndReadsNothingElse) {
    // An empty list is a success, so the notice goes to the error stream and the output stays
    // empty for scripts. With -q the notice is dropped as well.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "names only" : "table");
        TestHub hub;
        hub.On("GET", "/api/v1/projects/p/apis", HubReply::Json(200, kNoItems));
        TestShell shell;
        OnHub(shell, hub, "p");

        // Both branches spell out the vector type because a braced list can't be an operand of the
        // conditional operator.
        auto run = shell.Run(quiet ? std::vector<std::string>{"get", "apis", "-q"}
                                   : std::vector<std::string>{"get", "apis"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, quiet ? "" : "No APIs in project p.\n");
        // With no API to describe there is nothing to join, so neither the environments nor their
        // deployments are read.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/projects/p/apis"});
    }
}

// Serves three APIs on two pages: orders and billing first, then audit through the "next" link.
// The link has no leading slash, yet the expected follow-up goes to /api/v1/..., so it must be
// resolved against the hub's address and not appended to the current path.
void ServeTwoApis(TestHub& hub) {
    hub.On("GET", "/api/v1/projects/p/apis",
           HubReply::Json(200, Items({kApiDocument, R"({"name":"billing","spec":{}})"}))
               .With("Link", "<api/v1/projects/p/apis?after=orders>; rel=\"next\""));
    hub.On("GET", "/api/v1/projects/p/apis?after=orders",
           HubReply::Json(200, Items({R"({"name":"audit","spec":{"prefix":"/audit"}})"})));
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironmentList));
    hub.On("GET", "/api/v1/environments/dev/projects/p/api-deployments",
           HubReply::Json(200, Items({Deployment("dev", "orders", "1.0", "")})));
    hub.On("GET", "/api/v1/environments/prod/projects/p/api-deployments",
           HubReply::Json(200, Items({Deployment("prod", "orders", "1.0", "")})));
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions",
           HubReply::Json(200, Items({Version("1.0", ""), Version("2.0", "")})));
    hub.On("GET", "/api/v1/projects/p/apis/billing/versions", HubReply::Json(200, kNoItems));
    // One failing detail read among good ones: audit must still get its row, with a dash for its
    // versions, just like billing, whose list is empty.
    hub.On("GET", "/api/v1/projects/p/apis/audit/versions", HubReply::Json(500, R"({"code":"internal"})"));
}

// The page reads come before any detail read. The JSON and names runs stop after these two.
const std::vector<std::string> kApiPages{"GET /api/v1/projects/p/apis",
                                         "GET /api/v1/projects/p/apis?after=orders"};

TEST(ApiCommands, GetApisShowsVersionsAndWhereTheyAreDeployed) {
    TestHub hub;
    ServeTwoApis(hub);
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"get", "apis"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Version 2.0 is listed but deployed nowhere, so it is missing from the last column. 1.0
    // appears there once for each environment, dev first.
    EXPECT_EQ(run.Out,
              "NAME      PREFIX    VERSIONS   DEPLOYED\n"
              "orders    /orders   1.0, 2.0   1.0 in dev, 1.0 in prod\n"
              "billing   -         -          -\n"
              "audit     /audit    -          -\n");
    EXPECT_EQ(run.Error, "");
    // Ten reads would be too many to leave unordered: the two pages come first, then the
    // environments, then the deployments of each environment, then the versions of each API in
    // list order. The failed read for audit does not change the exit code or print an error.
    EXPECT_EQ(Sent(hub), Plus(kApiPages, {"GET /api/v1/environments",
                                          "GET /api/v1/environments/dev/projects/p/api-deployments",
                                          "GET /api/v1/environments/prod/projects/p/api-deployments",
                                          "GET /api/v1/projects/p/apis/orders/versions",
                                          "GET /api/v1/projects/p/apis/billing/versions",
                                          "GET /api/v1/projects/p/apis/audit/versions"}));
}

TEST(ApiCommands, GetApisReadsNoVersionsOfANamelessDocument) {
    TestHub hub;
    // Without a name there is no path to read versions from, so the row is built from the document
    // alone. The prefix is still shown.
    hub.On("GET", "/api/v1/projects/p/apis", HubReply::Json(200, Items({R"({"spec":{"prefix":"/x"}})"})));
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kNoItems));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"get", "apis", "--no-headers"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "-   /x   -   -\n");
    // The environment list is empty, so no deployment read follows it, and two requests are the
    // whole run.
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/projects/p/apis", "GET /api/v1/environments"}));
}

TEST(ApiCommands, GetApisAsJsonOrNamesReadsNoDetail) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string out;
    };
    // Both forms need just the list documents. The JSON form joins the two pages into one "items"
    // array and keeps each document as the hub sent it: billing has no "kind", and none is added.
    // The names form prints one name per line in the same order.
    const Case cases[] = {
        {"json",
         {"-o", "json"},
         "{\n  \"items\": [\n    {\n      \"kind\": \"api\",\n      \"name\": \"orders\",\n      \"uid\": "
         "\"u-1\",\n      \"spec\": {\n        \"prefix\": \"/orders\"\n      }\n    },\n    {\n      "
         "\"name\": \"billing\",\n      \"spec\": {}\n    },\n    {\n      \"name\": \"audit\",\n      "
         "\"spec\": {\n        \"prefix\": \"/audit\"\n      }\n    }\n  ]\n}\n"},
        {"names", {"-q"}, "orders\nbilling\naudit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        ServeTwoApis(hub);
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run(Plus({"get", "apis"}, c.arguments));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        // The same hub would answer the detail routes, so this comparison is what shows that they
        // were not asked.
        EXPECT_EQ(Sent(hub), kApiPages);
    }
}

TEST(ApiCommands, AFailedFirstReadIsTheCommandsFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string route;
        int exitCode;
    };
    // A 403 must end with exit code 3 and a 404 with 4. The cases also mix the ways to address an
    // API: "p/orders" names its project, while "orders" and "orders@1" take p from the context.
    const Case cases[] = {
        {"get apis", {"get", "apis"}, "/api/v1/projects/p/apis", 3},
        {"describe api", {"describe", "api", "orders"}, "/api/v1/projects/p/apis/orders", 4},
        {"get apiversions", {"get", "apiversions", "p/orders"}, "/api/v1/projects/p/apis/orders/versions", 4},
        {"describe apiversion",
         {"describe", "apiversion", "orders@1"},
         "/api/v1/projects/p/apis/orders/versions/1",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The reply is picked from the expected exit code, so a new case with a code other than 3
        // gets the 404.
        hub.On("GET", c.route,
               c.exitCode == 3 ? HubReply::Json(403, R"({"code":"forbidden","detail":"No."})")
                               : HubReply::Json(404, R"({"code":"not_found","detail":"No such thing."})"));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run(c.arguments);

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
        // A failed main read ends the command at once: no detail is read and nothing is printed to
        // the output.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET " + c.route});
    }
}

// ---- get apiversions ------------------------------------------------------------------------------

TEST(ApiCommands, GetApiVersionsShowsWhereEachIsDeployed) {
    TestHub hub;
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions",
           HubReply::Json(
               200, Items({Version("1", R"("type":"proxy","rateLimit":{"permitLimit":600,"window":"1m"})"),
                           Version("2", R"("type":"webhook","channel":"c")")})));
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironmentList));
    // prod comes first in this reply, but the table below says "dev, prod", so the reply's own
    // order is not what gets printed.
    hub.On("GET", "/api/v1/projects/p/apis/orders/deployments",
           HubReply::Json(
               200, Items({Deployment("prod", "orders", "1", ""), Deployment("dev", "orders", "1", "")})));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"get", "apiversions", "orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The rate limit joins its two parts: 600 permits and window "1m" give 600/1m. A version
    // without a limit, a channel or a deployment gets a dash in that column.
    EXPECT_EQ(run.Out,
              "VERSION   TYPE      RATE LIMIT   CHANNEL   DEPLOYED IN\n"
              "1         proxy     600/1m       -         dev, prod\n"
              "2         webhook   -            c         -\n");
    EXPECT_EQ(run.Error, "");

    // With no version there is nothing to place, so the environments and deployments are not read.
    // The notice names the API with its project and goes to the error stream, with exit code 0.
    TestHub empty;
    empty.On("GET", "/api/v1/projects/p/apis/orders/versions", HubReply::Json(200, kNoItems));
    TestShell other;
    OnHub(other, empty, "p");
    auto none = other.Run({"get", "apiversions", "p/orders"});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_EQ(none.Error, "API p/orders has no version.\n");
    EXPECT_EQ(Sent(empty), std::vector<std::string>{"GET /api/v1/projects/p/apis/orders/versions"});
}

// ---- describe api ---------------------------------------------------------------------------------

// p/orders with versions 1.0 and 2.0, the deployments given, and subscriptions in dev (prod's read
// is refused).
const std::string kRelatedRead = "/api/v1/traces/_related?project=p&api=orders";
// The range is exactly 24 hours, and the colons of both times are escaped as %3A. The whole text
// is compared, so the run's clock must be fixed for this route to match. It stands after
// kRelatedRead and before kFigureReads, which is built from both when the program starts.
const std::string kDevSummaryRead =
    "/api/v1/metrics/summary?project=p&api=orders&environment=dev&from=2024-01-01T03%3A04%3A05.0000000Z"
    "&to=2024-01-02T03%3A04%3A05.0000000Z";

// Registers what a full describe of p/orders needs. The deployments are a complete list reply, not
// bare spec members, so a test passes kNoItems or the result of Items.
void ServeOrders(TestHub& hub, const std::string& deployments) {
    hub.On("GET", "/api/v1/projects/p/apis/orders", HubReply::Json(200, kApiDocument));
    // Read for the subscriptions, then by the deployment listing.
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironmentList));
    // One registration for each of the two reads that kDescribeReads expects of this route.
    hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironmentList));
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions",
           HubReply::Json(
               200, Items({Version("1.0", R"("type":"proxy","rateLimit":{"permitLimit":600,"window":"1m"})"),
                           Version("2.0", R"("type":"webhook")")})));
    hub.On("GET", "/api/v1/projects/p/apis/orders/deployments", HubReply::Json(200, deployments));
    // Two subscriptions that differ in every column. shop has no "active" member and counts as
    // active, while partner is switched off explicitly. shop expires at 23:30 two hours behind
    // UTC, which is 01:30 UTC on the next day, so the table says 2027-03-05.
    hub.On(
        "GET", "/api/v1/environments/dev/projects/p/api-subscriptions?api=orders",
        HubReply::Json(
            200, Items({R"({"name":"shop","spec":{"type":"apikey","expiresAt":"2027-03-04T23:30:00-02:00"}})",
                        R"({"name":"partner","spec":{"type":"basic","active":false,"gateway":"g",)"
                        R"("rateLimit":{"permitLimit":10,"window":"1s"}}})"})));
    // The refused read adds no row and no error, so the expected section lists dev alone.
    hub.On("GET", "/api/v1/environments/prod/projects/p/api-subscriptions?api=orders",
           HubReply::Json(403, R"({"code":"forbidden"})"));
    // A hub without a telemetry store: the call figures stay out, silently.
    hub.On("GET", kRelatedRead, HubReply::Status(501));
    hub.On("GET", kDevSummaryRead, HubReply::Status(501));
}

// The reads every full describe starts with, in order. Names, gateways and the API document are
// looked up right after the deployments, so tests insert those reads between this list and
// kFigureReads.
const std::vector<std::string> kDescribeReads{
    "GET /api/v1/projects/p/apis/orders",
    "GET /api/v1/environments",
    "GET /api/v1/projects/p/apis/orders/versions",
    "GET /api/v1/environments",
    "GET /api/v1/projects/p/apis/orders/deployments",
};
// The call figures: the first environment's refused read ends them.
const std::vector<std::string> kFigureReads{"GET " + kRelatedRead, "GET " + kDevSummaryRead};
// Unlike the call figures, the subscriptions are read for both environments, and the refusal for
// prod comes last.
const std::vector<std::string> kSubscriptionReads{
    "GET /api/v1/environments/dev/projects/p/api-subscriptions?api=orders",
    "GET /api/v1/environments/prod/projects/p/api-subscriptions?api=orders",
};

// Ends with the DEPLOYMENTS title so that a test can add its own body. Being a plain pointer, it
// must be wrapped in std::string before the literals are added.
constexpr const char* kHead =
    "API:     p/orders\n"
    "ID:      u-1\n"
    "Prefix:  /orders\n"
    "\n"
    "VERSIONS\n"
    "VERSION   TYPE      RATE LIMIT\n"
    "1.0       proxy     600/1m\n"
    "2.0       webhook   -\n"
    "\n"
    "DEPLOYMENTS\n";

// Starts with the blank line that parts it from the deployments section, so a body placed before
// it must end with a single line break.
constexpr const char* kSubscriptions =
    "\n"
    "SUBSCRIPTIONS\n"
    "ENVIRONMENT   NAME      GATEWAY   TYPE     ACTIVE   RATE LIMIT   EXPIRES\n"
    "dev           shop      -         apikey   yes      -            2027-03-05\n"
    "dev           partner   g         basic    no       10/1s        -\n";

TEST(ApiCommands, DescribeApiWithoutDeploymentsSuggestsADeploy) {
    TestHub hub;
    // The versions exist but none is deployed. The advice keeps <version> and <environment> as
    // placeholders and fills in just the API's name.
    ServeOrders(hub, kNoItems);
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"describe", "api", "p/orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, std::string(kHead) +
                           "No deployments.\n"
                           "\n"
                           "To deploy a version, run:\n"
                           "  duvran api deploy p/orders@<version> --env <environment>\n" +
                           kSubscriptions);
    EXPECT_EQ(run.Error, "");
    // No deployment means no user, gateway or second API read between the deployments and the call
    // figures.
    EXPECT_EQ(Sent(hub), Plus(Plus(kDescribeReads, kFigureReads), kSubscriptionReads));
}

TEST(ApiCommands, DescribeApiDeploymentsWithAddressesAndRules) {
    // Members for a deployment's spec, keyed by the gateway "g". They carry three kinds of rule,
    // which come out as one line joined with semicolons: networks, client certificate and caller
    // limit, the last as 60/1m.
    const std::string rules =
        R"("rules":{"g":{"networks":["10.0.0.0/8","172.16.0.0/12"],"clientCertificate":{"authorities":["partner"]},)"
        R"("callerLimit":{"permitLimit":60,"window":"1m"}}})";
    TestHub hub;
    // dev fills every column. Its digest sha256:0123456789abcdef loses the prefix and is cut to 12
    // characters, 0123456789ab, and its time is shown to the minute. prod has a text where the
    // rules object belongs: it must get no line under RULES and must not make the command fail.
    ServeOrders(hub, Items({Deployment("dev", "orders", "1.0",
                                       R"("gateways":["g"],"definitionDigest":"sha256:0123456789abcdef",)"
                                       R"("deployedBy":"user:u1","deployedAt":"2027-01-02T03:04:05Z",)" +
                                           rules,
                                       R"("changedSinceDeployed":true)"),
                            Deployment("prod", "orders", "1.0", R"("rules":"all of them")")}));
    // The deployer "user:u1" is looked up by the part after the colon, and the e-mail address
    // takes its place in the table. prod has no deployer, so u1 is the only id asked for.
    hub.On("GET", "/api/v1/users/_emails?ids=u1",
           HubReply::Json(200, R"([{"id":"u1","email":"ana@example.com"}])"));
    // The API document is read a second time after the user lookup, so it is registered once more
    // here.
    hub.On("GET", "/api/v1/projects/p/apis/orders", HubReply::Json(200, kApiDocument));
    hub.On("GET", "/api/v1/gateways?environment=dev",
           HubReply::Json(200, Items({R"({"id":"g","spec":{"hostnames":["api.example.com"]}})"})));
    TestShell shell;
    OnHub(shell, hub, "p");

    // For a describe, --no-headers removes the column heads but keeps the section titles, and -q
    // does not shorten the output to names.
    auto run = shell.Run({"describe", "api", "orders", "--no-headers", "-q"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "API:     p/orders\n"
        "ID:      u-1\n"
        "Prefix:  /orders\n"
        "\n"
        "VERSIONS\n"
        "1.0   proxy     600/1m\n"
        "2.0   webhook   -\n"
        "\n"
        "DEPLOYMENTS\n"
        "dev    1.0   0123456789ab   g   ana@example.com   2027-01-02 03:04 UTC   changed since deployed\n"
        "prod   1.0   -              -   -                 -                      waiting to be promoted "
        "from dev\n"
        "\n"
        "ADDRESSES\n"
        "dev   1.0   https://api.example.com/orders/1.0   g   hub\n"
        "\n"
        "RULES\n"
        "dev   1.0   g   callers in 10.0.0.0/8, 172.16.0.0/12; client certificate required from partner; "
        "caller limit 60/1m\n"
        "\n"
        "SUBSCRIPTIONS\n"
        "dev   shop      -   apikey   yes   -       2027-03-05\n"
        "dev   partner   g   basic    no    10/1s   -\n");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(Sent(hub), Plus(Plus(Plus(kDescribeReads, {"GET /api/v1/users/_emails?ids=u1",
                                                         "GET /api/v1/projects/p/apis/orders",
                                                         "GET /api/v1/gateways?environment=dev"}),
                                   kFigureReads),
                              kSubscriptionReads));
}

TEST(ApiCommands, DescribeApiDeploymentsWithoutAddressesOrRulesHaveNoSuchTitles) {
    TestHub hub;
    // An empty gateway list must behave like none: a dash in the column, no gateway read and no
    // ADDRESSES title. Without rules the RULES title goes too.
    ServeOrders(hub, Items({Deployment("dev", "orders", "1.0", R"("gateways":[])")}));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"describe", "api", "orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, std::string(kHead) +
                           "ENVIRONMENT   VERSION   DEFINITION   GATEWAYS   DEPLOYED BY   DEPLOYED   STATE\n"
                           "dev           1.0       -            -          -             -          -\n" +
                           kSubscriptions);
    // Nothing is inserted after kDescribeReads: the deployment names no user to look up and no
    // gateway to read.
    EXPECT_EQ(Sent(hub), Plus(Plus(kDescribeReads, kFigureReads), kSubscriptionReads));
}

TEST(ApiCommands, DescribeApiDetailReadsThatFailAddNothing) {
    TestHub hub;
    hub.On("GET", "/api/v1/projects/p/apis/orders", HubReply::Json(200, kApiDocument));
    // The environments are asked for twice and fail both times, so the first failure is not
    // remembered as an answer.
    for (int i = 0; i < 2; ++i)
        hub.On("GET", "/api/v1/environments", HubReply::Json(503, R"({"code":"unavailable"})"));
    // This reply succeeds but its one item has no version and an array for a spec. It gives no
    // row, and with no rows the column heads disappear as well.
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions",
           HubReply::Json(200, R"({"items":[{"spec":[]}]})"));
    hub.On("GET", kRelatedRead, HubReply::Status(501));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"describe", "api", "orders"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The titles stay even where nothing could be read. A failed environment list looks the same
    // as having no deployment, so the advice to deploy is printed too.
    EXPECT_EQ(run.Out,
              "API:     p/orders\n"
              "ID:      u-1\n"
              "Prefix:  /orders\n"
              "\n"
              "VERSIONS\n"
              "\n"
              "DEPLOYMENTS\n"
              "No deployments.\n"
              "\n"
              "To deploy a version, run:\n"
              "  duvran api deploy p/orders@<version> --env <environment>\n"
              "\n"
              "SUBSCRIPTIONS\n");
    EXPECT_EQ(run.Error, "");
    // Without environments the deployments, the call figures of dev and the subscriptions are not
    // asked for, which leaves five reads. The related read does not depend on them and is still
    // sent.
    EXPECT_EQ(Sent(hub),
              (std::vector<std::string>{"GET /api/v1/projects/p/apis/orders", "GET /api/v1/environments",
                                        "GET /api/v1/projects/p/apis/orders/versions",
                                        "GET /api/v1/environments", "GET " + kRelatedRead}));
}

TEST(ApiCommands, DescribeApiAsYamlPrintsOnlyTheDocument) {
    TestHub hub;
    ServeOrders(hub, kNoItems);
    TestShell shell;
    OnHub(shell, hub, "p");

    // A structured format prints the main document and nothing else, so the first read is also the
    // last, although the hub would answer the detail routes.
    auto run = shell.Run({"describe", "api", "p/orders", "-o", "yaml"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "kind: api\nname: orders\nuid: u-1\nspec:\n  prefix: /orders\n");
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/projects/p/apis/orders"});
}

// ---- describe apiversion --------------------------------------------------------------------------

TEST(ApiCommands, DescribeApiVersionRefusesATextWithoutVersion) {
    // The hub has no routes because the text must be turned down before any request is made. A
    // mistake in the arguments gives exit code 2.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"describe", "apiversion", "p/orders"});

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "error: 'p/orders' has no version: write it as project/api@version.\n");
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(ApiCommands, DescribeApiVersion) {
    // The text is placed inside a JSON string, so the doubled backslash becomes the JSON escape
    // for a line break. The describe prints the message on one line with a space there: "create
    // one: duvran channel create p/c". The channel in the text, 'c', is compared with the deployed
    // definition's channel in the cases below.
    const std::string undeclared =
        "The webhook 'p/orders@1' publishes into channel 'c', but the project has no such channel, so no "
        "gateway serves it. Name a channel the project has, or create one:\\nduvran channel create p/c";
    // The spec goes through Version and the deployments are a full list reply. The output is
    // compared whole, so a line that must be missing, such as Type when the spec has none, is
    // checked as well.
    struct Case {
        const char* name;
        std::string spec;
        std::string deployments;
        std::string out;
    };
    // In the first case the general warning is left out and only the channel warning becomes "not
    // served". In the last one the deployed definition has channel "d" while the warning speaks of
    // 'c', so it is ignored. OpenAPI is "yes" for a digest or an embedded document and "no" for
    // null. The number 1.50 keeps its last zero, so routes are printed with their numbers as
    // written.
    const Case cases[] = {
        {"deployed in two environments",
         R"("type":"webhook","channel":"c","openApiDigest":"sha256:1","rateLimit":{"permitLimit":600,"window":"1m"},)"
         R"("routes":[{"path":"/a","n":1.50}])",
         Items({Deployment(
                    "dev", "orders", "1", R"("definition":{"channel":"c"})",
                    R"("changedSinceDeployed":true,"warnings":["Something else.",")" + undeclared + R"("])"),
                Deployment("dev", "orders", "2", ""), Deployment("prod", "orders", "1", "")}),
         "API version:  p/orders@1\n"
         "ID:           v-1\n"
         "Type:         webhook\n"
         "Rate limit:   600/1m\n"
         "Channel:      c\n"
         "OpenAPI:      yes\n"
         "Deployed in:  dev (changed since deployed, not served: The webhook 'p/orders@1' publishes into "
         "channel "
         "'c', but the project has no such channel, so no gateway serves it. Name a channel the project has, "
         "or "
         "create one: duvran channel create p/c)\n"
         "              prod\n"
         "\n"
         "ROUTES\n"
         "{\n  \"path\": \"/a\",\n  \"n\": 1.50\n}\n"
         "\n"
         "CLUSTERS\n"},
        {"deployed nowhere, without a document", R"("type":"proxy","openApi":null,"clusters":[1,"x"])",
         Items({Deployment("dev", "orders", "2", "")}),
         "API version:  p/orders@1\n"
         "ID:           v-1\n"
         "Type:         proxy\n"
         "Rate limit:   none\n"
         "Channel:      none\n"
         "OpenAPI:      no\n"
         "Deployed in:  nowhere\n"
         "\n"
         "ROUTES\n"
         "\n"
         "CLUSTERS\n"
         "1\n"
         "\"x\"\n"},
        {"a document without digest, a warning of another channel", R"("openApi":{"openapi":"3.0.0"})",
         Items({Deployment("dev", "orders", "1", R"("definition":{"channel":"d"})",
                           R"("warnings":[")" + undeclared + R"("])")}),
         "API version:  p/orders@1\n"
         "ID:           v-1\n"
         "Rate limit:   none\n"
         "Channel:      none\n"
         "OpenAPI:      yes\n"
         "Deployed in:  dev\n"
         "\n"
         "ROUTES\n"
         "\n"
         "CLUSTERS\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/projects/p/apis/orders/versions/1", HubReply::Json(200, Version("1", c.spec)));
        hub.On("GET", "/api/v1/environments", HubReply::Json(200, kEnvironmentList));
        // The hub answers with the deployments of the whole API, so the command must pick version
        // 1 itself: dev's deployment of version 2 may not appear under "Deployed in".
        hub.On("GET", "/api/v1/projects/p/apis/orders/deployments", HubReply::Json(200, c.deployments));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run({"describe", "apiversion", "p/orders@1"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/projects/p/apis/orders/versions/1",
                                                       "GET /api/v1/environments",
                                                       "GET /api/v1/projects/p/apis/orders/deployments"}));
    }
}

TEST(ApiCommands, DescribeApiVersionOpenApiPrintsTheDocumentAsItCame) {
    const auto path =
        testing::CorpusFile("camel-routes/camel-jbang-examples/openapi/server/petstore-api.json");
    // The path is optional and is dereferenced on the next line, so the test has to stop here when
    // the corpus file is not found.
    ASSERT_TRUE(path.has_value());
    const std::string document = testing::ReadFile(*path);
    // The parsed form is the common measure for both outputs, since YAML can't be compared with
    // the JSON text directly.
    const json::Value expected = json::Parse(document);
    for (const bool yaml : {false, true}) {
        SCOPED_TRACE(yaml ? "yaml" : "table");
        TestHub hub;
        hub.On("GET", "/api/v1/projects/p/apis/orders/versions/1/openapi", HubReply::Json(200, document));
        TestShell shell;
        OnHub(shell, hub, "p");

        auto run = shell.Run(
            yaml ? std::vector<std::string>{"describe", "apiversion", "orders@1", "--openapi", "-o", "yaml"}
                 : std::vector<std::string>{"describe", "apiversion", "orders@1", "--openapi"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
        // The YAML is read back and compared by value. The default output is compared as text with
        // the indented original, and then parsed to show that indenting changed no data.
        if (yaml) {
            EXPECT_EQ(Yaml::ParseOne(run.Out), expected);
        } else {
            EXPECT_EQ(run.Out, Records::Indent(document));
            EXPECT_EQ(json::Parse(run.Out), expected);
        }
        // The document has its own route, so the version itself and its deployments are not read
        // with --openapi.
        EXPECT_EQ(Sent(hub),
                  std::vector<std::string>{"GET /api/v1/projects/p/apis/orders/versions/1/openapi"});
    }

    // A version without a document is a plain not-found failure: exit code 4 and an empty output,
    // so a redirected file gets no half document.
    TestHub hub;
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions/1/openapi",
           HubReply::Json(404, R"({"code":"not_found","detail":"The version has no OpenAPI document."})"));
    TestShell shell;
    OnHub(shell, hub, "p");
    auto run = shell.Run({"describe", "apiversion", "orders@1", "--openapi"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/projects/p/apis/orders/versions/1/openapi"});
}

// ---- delete api, delete apiversion ----------------------------------------------------------------

TEST(ApiCommands, DeleteApiAsksFirst) {
    struct Case {
        const char* name;
        std::optional<std::string> typed;  // none: no terminal
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // after the target line
        std::string error;
        bool deletes;
    };
    // The question goes to the output, right after the target line, and ends without a line break
    // because the answer is typed behind it.
    const std::string question =
        "Deleting API 'p/orders' also deletes its versions and client certificates. You can't undo this.\n"
        "Delete it? [y/N] ";
    // Declining is not a failure and gives exit code 0, while a run that can't ask gives 2 and
    // deletes nothing. With --yes no terminal is needed and the question is left out. "Yes" with a
    // capital letter counts as consent.
    const Case cases[] = {
        {"declined", "n\n", {}, 0, question, "Nothing was changed.\n", false},
        {"accepted", "Yes\n", {}, 0, question + "api p/orders deleted\n", "", true},
        {"--yes", std::nullopt, {"--yes"}, 0, "api p/orders deleted\n", "", true},
        {"no terminal", std::nullopt, {}, 2, "", "error: Can't ask for confirmation: no terminal.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The route is there in the declined cases too, so a delete sent by mistake would succeed
        // and be caught by the comparison of requests at the end.
        hub.On("DELETE", "/api/v1/projects/p/apis/orders", HubReply::Status(204));
        TestShell shell;
        // The typed answer and the terminal belong together: without one, the shell stays without
        // a terminal. NO_COLOR keeps colour codes out of the compared text.
        if (c.typed) shell.Input(*c.typed).Terminals(true, true, false).Variable("NO_COLOR", "1");
        // No project is stored in the context, so p can come only from the argument "p/orders", as
        // the target line says.
        OnHub(shell, hub);

        auto run = shell.Run(Plus({"delete", "api", "p/orders"}, c.arguments));

        EXPECT_EQ(run.ExitCode, c.exitCode);
        // The target line is printed before the question and also when the command then refuses to
        // go on, so the user sees which hub and project are meant in every case.
        EXPECT_EQ(run.Out, "Target: " + hub.Url() + ", project p (argument)\n" + c.out);
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        EXPECT_EQ(Sent(hub), c.deletes ? std::vector<std::string>{"DELETE /api/v1/projects/p/apis/orders"}
                                       : std::vector<std::string>{});
    }
}

TEST(ApiCommands, DeleteShowsWhereTheProjectCameFrom) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> variable;  // DUVRAN_PROJECT
        std::optional<std::string> stored;    // the context's project
        std::string source;
    };
    // All cases must reach project shop and differ in the source that is named. In the second one
    // DUVRAN_PROJECT says "other": if it won over the argument, both the target line and the
    // request path would change.
    const Case cases[] = {
        {"the argument", {"delete", "api", "shop/orders", "--yes"}, std::nullopt, std::nullopt, "argument"},
        {"the argument over DUVRAN_PROJECT",
         {"delete", "api", "shop/orders", "--yes"},
         "other",
         std::nullopt,
         "argument"},
        {"DUVRAN_PROJECT", {"delete", "api", "orders", "--yes"}, "shop", std::nullopt, "DUVRAN_PROJECT"},
        {"--project",
         {"delete", "api", "orders", "--project", "shop", "--yes"},
         std::nullopt,
         std::nullopt,
         "--project"},
        {"the context", {"delete", "api", "orders", "--yes"}, std::nullopt, "shop", "context"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("DELETE", "/api/v1/projects/shop/apis/orders", HubReply::Status(204));
        TestShell shell;
        if (c.variable) shell.Variable("DUVRAN_PROJECT", *c.variable);
        // An empty optional leaves the context without a project, so a case can't pass by falling
        // back to a stored one.
        OnHub(shell, hub, c.stored);

        auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "Target: " + hub.Url() + ", project shop (" + c.source + ")\napi shop/orders deleted\n");
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"DELETE /api/v1/projects/shop/apis/orders"});
    }
}

TEST(ApiCommands, DeleteApiVersionAsJsonReadsFirstAndPrintsTheRecord) {
    TestHub hub;
    // The ETag "7" in quotes becomes the number 7 in the record's "revision". The document has no
    // name, so the record takes the version, 1, as its name.
    hub.On("GET", "/api/v1/projects/p/apis/orders/versions/1",
           HubReply::Json(200, R"({"kind":"api-version","id":"i-1","uid":"v-1","version":"1"})")
               .With("ETag", "\"7\""));
    hub.On("DELETE", "/api/v1/projects/p/apis/orders/versions/1", HubReply::Status(204));
    TestShell shell;
    OnHub(shell, hub, "p");

    auto run = shell.Run({"delete", "apiversion", "orders@1", "-o", "json", "--yes", "--reason", "gone"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // With JSON output the target line and the result message move to the error stream, which
    // leaves the output as one parseable record.
    EXPECT_EQ(run.Error, "Target: " + hub.Url() + ", project p (context)\napi-version p/orders@1 deleted\n");
    EXPECT_EQ(
        run.Out,
        "{\n  \"kind\": \"api-version\",\n  \"name\": \"1\",\n  \"project\": \"p\",\n  \"api\": \"orders\",\n"
        "  \"version\": \"1\",\n  \"outcome\": \"deleted\",\n  \"revision\": 7,\n  \"id\": \"i-1\",\n"
        "  \"uid\": \"v-1\"\n}\n");
    // The id, uid and revision have to be read before the delete, since the 204 reply brings no
    // document. The table form needs none of them and sends the DELETE alone.
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/projects/p/apis/orders/versions/1",
                                                   "DELETE /api/v1/projects/p/apis/orders/versions/1"}));
    // back() is the DELETE, the last request sent, so this shows that the reason travels with the
    // change itself.
    EXPECT_EQ(hub.Requests().back().Header("Duvran-Reason"), "gone");
}

TEST(ApiCommands, DeleteApiVersionAsksAboutTheVersionAndPrintsARefusedDelete) {
    TestHub hub;
    // The text "p/orders@1@b" is split at its first @, so the version is "1@b". In the path its
    // own @ is escaped as %40, while the question shows it as typed.
    hub.On("DELETE", "/api/v1/projects/p/apis/orders/versions/1%40b",
           HubReply::Json(404, R"({"code":"not_found","detail":"No such version."})"));
    TestShell shell;
    shell.Input("y\n").Terminals(true, true, false).Variable("NO_COLOR", "1");
    OnHub(shell, hub);

    auto run = shell.Run({"delete", "apiversion", "p/orders@1@b"});

    EXPECT_EQ(run.ExitCode, 4);
    // The output ends with the question: the answer was yes, but the hub refused, so no "deleted"
    // line may follow. The 404 gives exit code 4, as it does for a read.
    EXPECT_EQ(run.Out, "Target: " + hub.Url() +
                           ", project p (argument)\nDelete version '1@b' of API 'p/orders'? [y/N] ");
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"DELETE /api/v1/projects/p/apis/orders/versions/1%40b"});
}

}  // namespace
}  // namespace duvran::cli
