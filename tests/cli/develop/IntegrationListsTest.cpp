// get integrations and describe integration run whole against the test hub: the kind and label
// narrowing, the per-row reads, the refusals before any request, a stored source file, and the
// detail with its files, versions, deployments, channels, delivery and definition.
#include <gtest/gtest.h>

#include "cli/develop/IntegrationVerbs.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kIntegrations = "/api/v1/projects/shop/integrations";
constexpr std::string_view kOrders = "/api/v1/projects/shop/integrations/orders";
// Used as the body of any failed read, also one answered with 403: the status is given apart from
// it.
const std::string kNotFound = R"({"code":"not_found","detail":"Not found."})";

// A hub and a shell already joined, with shop as the project, so that commands may say plain
// "orders". The members are built before the constructor's body runs, although they are declared
// below it. The hub is declared first, so it outlives the shell.
struct OnIntegrationHub {
    OnIntegrationHub() { OnHub(shell, hub, "shop"); }
    // Sets up the answer to one GET; the target includes the query where the test cares about it.
    void Json(std::string_view target, std::string body, int status = 200) {
        hub.On("GET", std::string(target), HubReply::Json(status, std::move(body)));
    }
    TestHub hub;
    TestShell shell;
};

TEST(IntegrationLists, AKindNarrowsOnTheHubAndAnEmptyOneSendsNoType) {
    OnIntegrationHub on;
    on.Json(std::string(kIntegrations) + "?type=mft", R"({"items":[]})");
    auto run = on.shell.Run({"get", "integrations", "--kind", "mft"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    // An empty list is no failure: the exit code is 0, and the message goes to standard error so
    // that standard output stays empty for scripts.
    EXPECT_EQ(run.Error, "Project shop has no integration of kind mft.\n");
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kIntegrations) + "?type=mft"});

    // A second hub, because Sent lists everything a hub has received and the first run's request
    // would be among it.
    OnIntegrationHub empty;
    empty.Json(kIntegrations, R"({"items":[]})");
    auto none = empty.shell.Run({"get", "integrations", "--kind", ""});
    EXPECT_EQ(none.Error, "Project shop has no integration.\n");
    EXPECT_EQ(Sent(empty.hub), std::vector<std::string>{"GET " + std::string(kIntegrations)});
}

TEST(IntegrationLists, LabelsNarrowHereAndJsonPrintsOnlyTheKeptItems) {
    // The one item has team=b, so asking for team=a leaves nothing. The hub returns it all the
    // same, which shows that the narrowing happens in the command.
    const std::string items =
        R"({"items":[{"name":"orders","spec":{"type":"integration","labels":{"team":"b"}}}]})";
    OnIntegrationHub on;
    on.Json(kIntegrations, items);
    auto run = on.shell.Run({"get", "integrations", "-l", "team=a"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "No integration with these labels in project shop.\n");

    OnIntegrationHub json;
    json.Json(kIntegrations, items);
    auto printed = json.shell.Run({"get", "integrations", "-l", "team=a", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    const json::Value value = json::Parse(printed.Out);
    ASSERT_TRUE(value.IsObject());
    const json::Value* kept = value.AsObject().Find("items");
    ASSERT_NE(kept, nullptr);
    // The wrapper with "items" is kept and just the list is emptied, so a reader of the JSON finds
    // the same shape with or without matches.
    EXPECT_TRUE(kept->IsArray() && kept->AsArray().empty()) << printed.Out;
    EXPECT_EQ(Sent(json.hub), std::vector<std::string>{"GET " + std::string(kIntegrations)});
}

TEST(IntegrationLists, RowsTakeTheirCamelLineAndDeploymentCountFromFurtherReads) {
    OnIntegrationHub on;
    // The list gives orders Camel 4.4.0, but its latest version, read below, says 4.8.0, and that
    // one must win. Billing has no latest version, so nothing more precise can be asked and its
    // 4.4.0 stands.
    on.Json(
        kIntegrations,
        R"({"items":[{"name":"orders","spec":{"type":"integration","latestVersion":"1.2.0","camelVersion":"4.4.0",)"
        R"("requirements":[{"identifier":"os","value":"linux"},{"identifier":"zone","value":"eu"}]}},)"
        R"({"name":"billing","spec":{"type":"mft","camelVersion":"4.4.0","labels":{"team":"a"}}}]})");
    on.Json(
        std::string(kOrders) + "/status",
        R"({"items":[{"environment":"dev","spec":{"version":"1.2.0"}},{"environment":"prod","spec":{"version":"1.1.0"}}]})");
    on.Json(std::string(kOrders) + "/versions/1.2.0",
            R"({"spec":{"version":"1.2.0","camelVersion":"4.8.0"}})");
    // A 404 on the status counts as no deployments: the row shows 0 and the command still
    // succeeds.
    on.Json(std::string(kIntegrations) + "/billing/status", kNotFound, 404);
    auto run = on.shell.Run({"get", "integrations"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME      KIND          LATEST   CAMEL   REQUIREMENTS        DEPLOYMENTS\n"
              "orders    integration   1.2.0    4.8.0   os=linux, zone=eu   2\n"
              "billing   mft           -        4.4.0   -                   0\n");
    // The reads go row by row, status before version. Billing causes no version read, since it has
    // no latest version to ask for.
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET " + std::string(kIntegrations),
                                        "GET " + std::string(kOrders) + "/status",
                                        "GET " + std::string(kOrders) + "/versions/1.2.0",
                                        "GET " + std::string(kIntegrations) + "/billing/status"}));
}

TEST(IntegrationLists, DescribeRefusesBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // The third case has both --readme and --version: the complaint is about the version,
        // because --readme doesn't make it usable. A ".." is refused wherever it stands as a whole
        // segment, also after a first folder.
        std::string error;
    } cases[] = {
        {"readme with a source file",
         {"--readme", "--source-file", "a"},
         "error: --readme and --source-file can't be used together.\n"},
        {"a version alone", {"--version", "1.2.0"}, "error: --version needs --source-file <path>.\n"},
        {"a version with the readme",
         {"--readme", "--version", "1.2.0"},
         "error: --version needs --source-file <path>.\n"},
        {"a parent segment",
         {"--source-file", "../x"},
         "error: '../x' can't contain a '..' segment: give the path from the integration directory.\n"},
        {"a parent segment inside",
         {"--source-file", "routes/../../x"},
         "error: 'routes/../../x' can't contain a '..' segment: give the path from the integration "
         "directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnIntegrationHub on;
        std::vector<std::string> line{"describe", "integration", "shop/orders"};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        auto run = on.shell.Run(line);
        // Here 2 means wrong usage. It is settled from the arguments alone, so the hub must have
        // received nothing.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(IntegrationLists, ASourceFileIsAskedForSegmentBySegment) {
    OnIntegrationHub on;
    // The space is sent as %20 and the version as a query. The content type is in mixed case
    // because it has to be recognised whatever its letter case. 2048 bytes divided by 1024 give
    // the 2 KiB of the message.
    on.hub.On("GET", std::string(kOrders) + "/source/files/my%20route.yaml?version=1.2.0",
              HubReply::Text(200, std::string(2048, 'x'), "Application/Octet-Stream"));
    auto binary = on.shell.Run(
        {"describe", "integration", "shop/orders", "--source-file", "my route.yaml", "--version", "1.2.0"});
    EXPECT_EQ(binary.ExitCode, 1);
    EXPECT_EQ(binary.Out, "");
    EXPECT_EQ(binary.Error,
              "error: 'my route.yaml' is a binary file of 2 KiB: only text files are printed.\n");

    OnIntegrationHub text;
    // "..x.yaml" begins with two dots but isn't a ".." segment, so it must be accepted.
    text.hub.On("GET", std::string(kOrders) + "/source/files/..x.yaml",
                HubReply::Text(200, "from: timer\n\x1b[31m", "text/yaml"));
    auto printed = text.shell.Run({"describe", "integration", "orders", "--source-file", "..x.yaml"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    // The escape character is printed as the text \x1b while the line break is kept, and a final
    // line break is added because the file had none.
    EXPECT_EQ(printed.Out, "from: timer\n\\x1b[31m\n");

    OnIntegrationHub readme;
    readme.hub.On("GET", std::string(kOrders) + "/readme", HubReply::Text(200, "# Orders"));
    auto read = readme.shell.Run({"describe", "integration", "orders", "--readme"});
    EXPECT_EQ(read.ExitCode, 0) << read.Error;
    EXPECT_EQ(read.Out, "# Orders\n");
}

// Holds odd values on purpose. A file entry without a path is left out of FILES but still shown
// under DEFINITION, a numeric sha256 is shown as "-", and the null field "empty" gets no line. The
// commit is cut to its first seven characters, 0123456.
const std::string kMftDocument =
    R"({"name":"orders","uid":"u-1","origin":{"repository":"git@x:shop","commit":"0123456789abcdef"},)"
    R"("spec":{"type":"mft","description":"Moves files","labels":{"team":"a","tier":"1"},)"
    R"("requirements":[{"identifier":"os","value":"linux"}],"latestVersion":"2.0.0","camelVersion":"4.8.0",)"
    R"("startOffline":false,"bundleRetention":{"keepVersions":1},"jvm":{"options":["-Xmx1g"]},)"
    R"("source":{"files":[{"path":"libs/a.JAR","sha256":"s1","size":3},{"path":"lib/a.jar","sha256":"s2"},)"
    R"({"nopath":1},{"path":"notes.txt","sha256":7,"size":"12"}],"flags":["-r","-v"],"cronTZ":"UTC","maxRetries":3,"targets":[{"host":"a"},{"host":"b"}],)"
    R"("empty":null}}})";

// Listed out of order, with 1.10.0 after 1.9.0, so that sorting as text would show. The names of
// variables and secrets differ per version: those expected are from 1.9.0, the first item and the
// deployed version, not from 2.0.0.
const std::string kVersionsBody =
    R"({"items":[{"spec":{"version":"1.9.0","variableNames":["db-url"],"secretNames":["db-pass"]}},)"
    R"({"spec":{"version":"1.10.0","variableNames":["other"]}},{"spec":{"version":"2.0.0","secretNames":["x"]}}]})";

// The channel orders is published twice and must be printed once. A channel of another project
// gets that project in front, as in billing/invoices. The read of family mft must not appear, and
// Stage sorts before prod because upper case comes first.
const std::string kChannelsBody =
    R"({"version":"2.0.0","usesChannels":true,"latest":{"publishes":[{"channel":"orders"},{"channel":"orders"},)"
    R"({"project":"billing","channel":"invoices"}],"reads":[{"family":"ev","channel":"in"},{"family":"mft","channel":"t"}],)"
    R"("stores":[]},"environments":{"prod":{"version":"1.9.0"},"Stage":{"version":"1.9.0","stores":[{"entityType":"customers"}]}}})";

// The first reader has no counts, so its columns show "-". The second has some, so its missing
// retrying and dead counts become 0, and asking 0 becomes "no". 90 seconds are shown as whole
// minutes: 1 min.
const std::string kReadersBody =
    R"({"items":[{"read":{"family":"ev","project":"shop","channel":"in"},"delivery":"live"},)"
    R"({"read":{"family":"es","project":"shop","entityType":"customers","environment":"prod"},"delivery":"behind",)"
    R"("pending":4,"oldestPendingSeconds":90,"working":1,"asking":0}]})";

TEST(IntegrationLists, TheDetailShowsEverySectionInOrder) {
    OnIntegrationHub on;
    on.Json(kOrders, kMftDocument);
    on.Json(std::string(kOrders) + "/versions", kVersionsBody);
    // Two rows for the same environment: both are listed, but the readers of dev are to be read
    // once.
    on.Json(std::string(kOrders) + "/status",
            R"({"items":[{"environment":"dev","spec":{"version":"1.9.0","state":"started"}},)"
            R"({"environment":"dev","spec":{"version":"1.9.0","state":"stopped"}}]})");
    on.Json(std::string(kOrders) + "/channels", kChannelsBody);
    on.Json("/api/v1/environments/dev/readers?project=shop&integration=orders", kReadersBody);
    auto run = on.shell.Run({"describe", "integration", "shop/orders"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Compared whole, so the order of sections, the column widths and the blank lines between
    // sections are all fixed here. A longer value in a fixture widens its column in every row of
    // that table.
    EXPECT_EQ(run.Out,
              "Integration:       shop/orders\n"
              "ID:                u-1\n"
              "Kind:              mft\n"
              "Description:       Moves files\n"
              "Labels:            team=a, tier=1\n"
              "Applied from:      git@x:shop@0123456\n"
              "Requirements:      os=linux\n"
              "Runtime:           camel-main\n"
              "Camel:             4.8.0\n"
              "JVM options:       -Xmx1g\n"
              "Start offline:     no\n"
              "Bundle retention:  1 version\n"
              "Latest version:    2.0.0\n"
              "Versions:          2.0.0, 1.10.0, 1.9.0\n"
              "Variables:         db-url\n"
              "Secrets:           db-pass\n"
              "\n"
              "FILES\n"
              "FILE         SHA256   KIND\n"
              "libs/a.JAR   s1       lib\n"
              "lib/a.jar    s2       source\n"
              "notes.txt    -        source\n"
              "\n"
              "DEPLOYMENTS\n"
              "ENVIRONMENT   VERSION   STATE\n"
              "dev           1.9.0     started\n"
              "dev           1.9.0     stopped\n"
              "\n"
              "CHANNELS\n"
              "WHERE    VERSION   PUBLISHES                  READS   STORES\n"
              "latest   2.0.0     orders, billing/invoices   in      -\n"
              "Stage    1.9.0     -                          -       customers\n"
              "prod     1.9.0     -                          -       -\n"
              "\n"
              "DELIVERY\n"
              "ENVIRONMENT   READ                                 DELIVERY   BEHIND   OLDEST   WORKING   "
              "RETRYING   DEAD   ASKING\n"
              "dev           channel shop/in                      live       -        -        -         -   "
              "       "
              "-      -\n"
              "dev           entity type shop/customers in prod   behind     4        1 min    1         0   "
              "       "
              "0      no\n"
              "\n"
              "DEFINITION\n"
              "Files:        {\"path\":\"libs/a.JAR\",\"sha256\":\"s1\",\"size\":3}\n"
              "              {\"path\":\"lib/a.jar\",\"sha256\":\"s2\"}\n"
              "              {\"nopath\":1}\n"
              "              {\"path\":\"notes.txt\",\"sha256\":7,\"size\":\"12\"}\n"
              "Flags:        -r -v\n"
              "Cron t z:     UTC\n"
              "Max retries:  3\n"
              "Targets:      {\"host\":\"a\"}\n"
              "              {\"host\":\"b\"}\n");
    EXPECT_EQ(on.hub.Unused(), 0u);
    // The five are the document, versions, status, channels and one read of dev's readers.
    // Together with no unused answers, this rules out both a skipped read and a repeated one.
    EXPECT_EQ(on.hub.Requests().size(), 5u);
}

TEST(IntegrationLists, FailedSecondaryReadsLeaveTheirSectionsOut) {
    OnIntegrationHub on;
    on.Json(
        kOrders,
        R"({"name":"orders","spec":{"type":"integration","startOffline":true,"bundleRetention":{"keepVersions":0}}})");
    on.Json(std::string(kOrders) + "/versions",
            R"({"items":[{"spec":{"version":"1.0.0","variableNames":["v"]}}]})");
    on.Json(std::string(kOrders) + "/status",
            R"({"items":[{"environment":"dev","spec":{"version":"0.9.0"}}]})");
    // The two failures have different codes, 404 and 403, and both must just drop their section,
    // CHANNELS and DELIVERY, without a message or another exit code.
    on.Json(std::string(kOrders) + "/channels", kNotFound, 404);
    on.Json("/api/v1/environments/dev/readers?project=shop&integration=orders", kNotFound, 403);
    auto run = on.shell.Run({"describe", "integration", "orders"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    // FILES and DEFINITION are missing too, since the document has no source. A deployment without
    // a state reads "unknown", and 0 kept versions are still shown because the field was given.
    EXPECT_EQ(run.Out,
              "Integration:       shop/orders\n"
              "Kind:              integration\n"
              "Runtime:           camel-main\n"
              "Start offline:     yes\n"
              "Bundle retention:  0 versions\n"
              "Versions:          1.0.0\n"
              "Variables:         v\n"
              "\n"
              "DEPLOYMENTS\n"
              "ENVIRONMENT   VERSION   STATE\n"
              "dev           0.9.0     unknown\n");
}

TEST(IntegrationLists, JsonPrintsTheDocumentAndReadsNothingMore) {
    OnIntegrationHub on;
    on.Json(kOrders, kMftDocument);
    auto run = on.shell.Run({"describe", "integration", "shop/orders", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const json::Value value = json::Parse(run.Out);
    ASSERT_TRUE(value.IsObject());
    EXPECT_NE(value.AsObject().Find("spec"), nullptr);
    EXPECT_EQ(run.Out.find("DEFINITION"), std::string::npos);
    // The table's further reads are not needed for JSON, so this one request must be all that was
    // sent.
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kOrders)});
}

TEST(IntegrationLists, PureRules) {
    // The folder must be exactly "libs/" in lower case, while the ending .jar may be in any case
    // and has to be at the very end.
    struct Lib {
        const char* path;
        bool lib;
    } libs[] = {{"libs/a.JAR", true},      {"libs/a.jar", true},  {"lib/a.jar", false},
                {"libs/a.jar.txt", false}, {"Libs/a.jar", false}, {"libs/", false}};
    for (const auto& c : libs) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IntegrationVerbs::IsLib(c.path), c.lib);
    }
    EXPECT_EQ(IntegrationVerbs::Retained(1), "1 version");
    EXPECT_EQ(IntegrationVerbs::Retained(0), "0 versions");
    // Each capital starts a new word and is put in lower case, so TZ falls apart into "t z". A
    // capital at the very start has no word before it and stays, as in Name.
    EXPECT_EQ(IntegrationVerbs::Words("maxRetries"), "max retries");
    EXPECT_EQ(IntegrationVerbs::Words("cronTZ"), "cron t z");
    EXPECT_EQ(IntegrationVerbs::Words("Name"), "Name");
    // The members of a mapping are joined as name=value, with an inner list kept as JSON. A null
    // inside gives an empty value, but a null as the whole value gives no text at all, which lets
    // a caller leave the line out.
    EXPECT_EQ(IntegrationVerbs::Text(json::Parse(R"({"a":1,"b":[1,2],"c":null,"d":true})")),
              "a=1, b=[1,2], c=, d=true");
    EXPECT_EQ(IntegrationVerbs::Text(json::Parse(R"(["-r","-v"])")), "-r, -v");
    EXPECT_EQ(IntegrationVerbs::Text(json::Parse("2.5")), "2.5");
    EXPECT_EQ(IntegrationVerbs::Text(json::Parse("null")), std::nullopt);
}

}  // namespace
}  // namespace duvran::cli
