// The channel listings run whole against the test hub: the channels table with its publishers, its
// readers' delivery and its CloudEvents mode, what a failed reader read does to it, and the event
// source and subscription tables with one status read per row.
#include "cli/events/ChannelCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The tests compare requests as text, so the routes carry their query exactly as it's sent.
const std::string kChannels = "/api/v1/projects/shop/channels";
const std::string kReaders = "/api/v1/environments/dev/readers?project=shop";

// Wraps rows, already joined by commas, as a list reply; an empty string gives an empty list.
std::string Items(const std::string& items) {
    return R"({"items":[)" + items + "]}";
}

// orders: a sink with a stored mode, two publishers and a webhook, three readers; audit: a
// pass-through channel without a sink or document; quiet (on the second page): a sink, no mode.
const std::string kOrders =
    R"({"project":"shop","name":"orders","type":"http","passThrough":false,"publishers":["billing","other/audit"],)"
    R"("readers":["sync","hooker","late"],"webhooks":["hooks-in"],)"
    R"("document":{"name":"orders","spec":{"type":"event-channel","description":"Orders placed",)"
    R"("source":{"cloudEvents":"structured"}}}})";
const std::string kAudit =
    R"({"project":"shop","name":"audit","passThrough":true,"publishers":[],"readers":["sync"],"webhooks":[]})";
// The empty cloudEvents string counts as not set, so this channel shows "binary", the mode of a
// sink without one of its own.
const std::string kQuiet =
    R"({"project":"shop","name":"quiet","type":"kafka","publishers":["x"],"readers":[],"webhooks":[],)"
    R"("document":{"spec":{"source":{"cloudEvents":""}}}})";

// sync reads orders (3 behind) and, as a hook, audit; hooker reads orders only as a hook; late
// reads another project's orders.
const std::string kReaderRows =
    R"({"project":"shop","integration":"sync","read":{"family":"ev","project":"shop","channel":"orders"},)"
    R"("delivery":"active","pending":3},)"
    R"({"project":"shop","integration":"sync","read":{"family":"hook","project":"shop","channel":"audit"},)"
    R"("delivery":"active"},)"
    R"({"project":"shop","integration":"hooker","read":{"family":"hook","project":"shop","channel":"orders"},)"
    R"("delivery":"paused"},)"
    R"({"project":"shop","integration":"late","read":{"family":"ev","project":"crm","channel":"orders"},)"
    R"("delivery":"active"})";

// Each column is as wide as its widest cell plus three spaces. The delivery stands behind a reader
// just where an "ev" row matches the channel's project and name, so sync has it on orders but not
// on audit, which it reads as a hook, and late stays bare because its row is for crm. Webhooks
// follow the publishers with the word "webhook". Retention is 30d for the two sinks, whose
// documents give none, and 0 for the pass-through channel.
const std::string kChannelTable =
    "NAME     TYPE    DESCRIPTION     RETENTION   PUBLISHERS                               "
    "READERS                                 CLOUDEVENTS\n"
    "orders   http    Orders placed   30d         billing, other/audit, webhook hooks-in   "
    "sync (active, 3 behind), hooker, late   structured\n"
    "audit    -       -               0           -                                        "
    "sync                                    -\n"
    "quiet    kafka   -               30d         x                                        "
    "-                                       binary\n";

// Serves the channels in two pages. The first names the second in its Link header, as a path
// without a leading slash that the client has to resolve to the route registered below.
void ServeChannels(TestHub& hub) {
    hub.On("GET", kChannels,
           HubReply::Json(200, Items(kOrders + "," + kAudit))
               .With("Link", "<api/v1/projects/shop/channels?after=audit>; rel=\"next\""));
    // Has no Link header, which ends the paging.
    hub.On("GET", kChannels + "?after=audit", HubReply::Json(200, Items(kQuiet)));
}

TEST(ChannelCommands, GetChannelsReadsEveryPageThenTheReaders) {
    // Both words must give the same table from the same requests.
    for (const Words& words :
         {Words{"get", "channels", "--env", "dev"}, Words{"get", "eventchannels", "--env", "dev"}}) {
        SCOPED_TRACE(words[1]);
        TestHub hub;
        TestShell shell;
        // Sets the project to shop, which is why the commands here name none.
        OnHub(shell, hub, "shop");
        ServeChannels(hub);
        hub.On("GET", kReaders, HubReply::Json(200, Items(kReaderRows)));

        auto run = shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, kChannelTable);
        EXPECT_EQ(run.Error, "");
        // The readers are asked for once, after the last page, and not once per channel.
        EXPECT_EQ(Sent(hub),
                  (Words{"GET " + kChannels, "GET " + kChannels + "?after=audit", "GET " + kReaders}));
    }
}

TEST(ChannelCommands, GetChannelsWithoutReadersKeepsTheBareNames) {
    // The same channels without deliveries; the READERS column shrinks to fit "sync, hooker,
    // late".
    const std::string bare =
        "NAME     TYPE    DESCRIPTION     RETENTION   PUBLISHERS                               "
        "READERS              CLOUDEVENTS\n"
        "orders   http    Orders placed   30d         billing, other/audit, webhook hooks-in   "
        "sync, hooker, late   structured\n"
        "audit    -       -               0           -                                        "
        "sync                 -\n"
        "quiet    kafka   -               30d         x                                        "
        "-                    binary\n";
    struct Case {
        const char* name;
        Words arguments;
        std::optional<int> readersStatus;  // none: no readers request expected
        int exitCode;
        std::string out;
        std::string error;
    };
    // A 403 on the readers costs just the delivery: the table comes out with bare names, exit code
    // 0 and no warning. A 500 fails the command, with the hub's detail as the error and no part of
    // the table printed. With no environment to ask about, the readers request is skipped.
    const Case cases[] = {
        {"readers the caller may not see", {"--env", "dev"}, 403, 0, bare, ""},
        {"no environment resolves", {}, std::nullopt, 0, bare, ""},
        {"readers that fail otherwise", {"--env", "dev"}, 500, 1, "", "error: no\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        ServeChannels(hub);
        // Both pages are read in each case, since a readers failure can't show before them.
        Words sent{"GET " + kChannels, "GET " + kChannels + "?after=audit"};
        if (c.readersStatus) {
            hub.On("GET", kReaders, HubReply::Json(*c.readersStatus, R"({"detail":"no"})"));
            sent.push_back("GET " + kReaders);
        }
        // The words shared by the cases; each adds its own arguments.
        Words arguments{"get", "channels"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        auto run = shell.Run(arguments);

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(hub), sent);
    }
}

TEST(ChannelCommands, GetChannelsAsJsonOrEmpty) {
    {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        ServeChannels(hub);

        // JSON prints the channels without the delivery, so the readers aren't requested even
        // though an environment is given.
        auto run = shell.Run({"get", "channels", "--env", "dev", "-o", "json"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // quiet is on the second page, so finding it shows that the pages are joined.
        EXPECT_TRUE(run.Out.find("\"quiet\"") != std::string::npos) << run.Out;
        EXPECT_TRUE(run.Out.find("\"orders\"") != std::string::npos) << run.Out;
        EXPECT_EQ(Sent(hub), (Words{"GET " + kChannels, "GET " + kChannels + "?after=audit"}));
    }
    {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("GET", kChannels, HubReply::Json(200, Items("")));
        // A reply is ready for the readers, but this case doesn't pin whether they're asked for
        // when there are no channels.
        hub.On("GET", kReaders, HubReply::Json(200, Items("")));

        auto run = shell.Run({"get", "channels", "--env", "dev"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        // The notice goes to the error stream, so a script that reads the output gets nothing
        // rather than a sentence.
        EXPECT_EQ(run.Error, "No event channel in project shop.\n");
    }
}

TEST(ChannelCommands, ReaderAndContentModeCells) {
    contracts::ChannelRow channel;
    channel.project = "shop";
    channel.name = "orders";
    // Each of the first two rows misses in one respect: the first reads another channel, the
    // second is an integration of the same name in project crm. The third and fourth both match,
    // and the third wins by coming first. Its pending is 0, which is shown as "0 behind", unlike a
    // pending that isn't set.
    const contracts::ReaderRow rows[] = {
        {.project = "shop",
         .integration = "sync",
         .read = contracts::RouteRead{.family = "ev", .project = "shop", .channel = "other"},
         .delivery = "active"},
        {.project = "crm",
         .integration = "sync",
         .read = contracts::RouteRead{.family = "ev", .project = "shop", .channel = "orders"},
         .delivery = "active"},
        {.project = "shop",
         .integration = "sync",
         .read = contracts::RouteRead{.family = "ev", .project = "shop", .channel = "orders"},
         .delivery = "stalled",
         .pending = 0},
        {.project = "shop",
         .integration = "sync",
         .read = contracts::RouteRead{.family = "ev", .project = "shop", .channel = "orders"},
         .delivery = "second"},
    };
    EXPECT_EQ(ChannelCommands::Reader(channel, "sync", rows), "sync (stalled, 0 behind)");
    // A reader without a matching row keeps its bare name, and so does one with no rows at all.
    EXPECT_EQ(ChannelCommands::Reader(channel, "other", rows), "other");
    EXPECT_EQ(ChannelCommands::Reader(channel, "sync", {}), "sync");

    // No type, or an empty one, means that the channel has no sink, and then there is no content
    // mode to show.
    EXPECT_EQ(ChannelCommands::ContentMode(channel), std::nullopt);
    channel.type = "";
    EXPECT_EQ(ChannelCommands::ContentMode(channel), std::nullopt);
    channel.type = "http";
    EXPECT_EQ(ChannelCommands::ContentMode(channel), "binary");
    // Creates the document and its spec on the way. The mode here is a number, not a string, so
    // it's passed over and the default stays.
    channel.document.emplace().spec.emplace().source = json::Parse(R"({"cloudEvents":5})");
    EXPECT_EQ(ChannelCommands::ContentMode(channel), "binary");
    channel.document->spec->source = json::Parse(R"({"cloudEvents":"structured"})");
    EXPECT_EQ(ChannelCommands::ContentMode(channel), "structured");
}

const std::string kSources = "/api/v1/projects/shop/integrations?type=event-source";
const std::string kSubscriptions = "/api/v1/projects/shop/integrations?type=event-subscription";

// The name goes into the path as given, so a caller has to pass it percent-encoded.
std::string Status(const std::string& name) {
    return "/api/v1/projects/shop/integrations/" + name + "/status";
}

// One integration deployed in two environments, which the tables show as "dev started, prod
// stopped".
const std::string kDeployedTwice = Items(
    R"({"environment":"dev","spec":{"state":"started"}},{"environment":"prod","spec":{"state":"stopped"}})");

TEST(ChannelCommands, GetEventSourcesReadsOneStatusPerRow) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // This name has a space: the table prints it as it is, while the status route needs
    // "web%20in". The Link of this page keeps the type filter next to its cursor, so the second
    // page is filtered too.
    hub.On("GET", kSources,
           HubReply::Json(
               200, Items(R"({"name":"web in","spec":{"latestVersion":"1.2.0","source":{"type":"http"}}})"))
               .With("Link", "<api/v1/projects/shop/integrations?type=event-source&after=a>; rel=\"next\""));
    // An empty spec leaves type and version as dashes, and the empty status list below does the
    // same for the deployments.
    hub.On("GET", kSources + "&after=a", HubReply::Json(200, Items(R"({"name":"timer","spec":{}})")));
    hub.On("GET", Status("web%20in"), HubReply::Json(200, kDeployedTwice));
    hub.On("GET", Status("timer"), HubReply::Json(200, Items("")));

    auto run = shell.Run({"get", "eventsources"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME     TYPE   LATEST VERSION   DEPLOYMENTS\n"
              "web in   http   1.2.0            dev started, prod stopped\n"
              "timer    -      -                -\n");
    // Both list pages are read before the first status, and the statuses follow in row order.
    EXPECT_EQ(Sent(hub), (Words{"GET " + kSources, "GET " + kSources + "&after=a",
                                "GET " + Status("web%20in"), "GET " + Status("timer")}));
}

TEST(ChannelCommands, GetEventSubscriptionsHasItsOwnColumns) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // The SOURCE cell comes from the member "source" inside the object "source" of the spec, with
    // the channel next to it.
    hub.On("GET", kSubscriptions,
           HubReply::Json(200, Items(R"({"name":"mail","spec":{"latestVersion":"2.0.0",)"
                                     R"("source":{"source":"crm/changes","channel":"orders"}}})")));
    hub.On("GET", Status("mail"), HubReply::Json(200, kDeployedTwice));

    auto run = shell.Run({"get", "eventsubscriptions"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME   SOURCE        CHANNEL   LATEST VERSION   DEPLOYMENTS\n"
              "mail   crm/changes   orders    2.0.0            dev started, prod stopped\n");
}

TEST(ChannelCommands, GetEventSourcesFailsOnAStatusEmptyOrAsYaml) {
    // The route and items fields set up the list reply; sent counts the requests, 1 for the list
    // plus 1 for each status read.
    struct Case {
        const char* name;
        Words words;
        std::string route;
        std::string items;
        bool secondFails;
        int exitCode;
        std::string out;
        std::string error;
        std::size_t sent;
    };
    const std::string two = R"({"name":"a","spec":{}},{"name":"b","spec":{}})";
    // When the second status gives 404, the first row isn't printed either: the output stays
    // empty, after 3 requests. YAML writes the list as the hub gave it and needs no status, so 1
    // request is enough. An empty list also ends after 1, with a notice that names the kind asked
    // for.
    const Case cases[] = {
        {"the second status fails", {"get", "eventsources"}, kSources, two, true, 4, "", "error: gone\n", 3},
        {"as yaml",
         {"get", "eventsources", "-o", "yaml"},
         kSources,
         two,
         false,
         0,
         "items:\n  - name: a\n    spec: {}\n  - name: b\n    spec: {}\n",
         "",
         1},
        {"no sources",
         {"get", "eventsources"},
         kSources,
         "",
         false,
         0,
         "",
         "No event source in project shop.\n",
         1},
        {"no subscriptions",
         {"get", "eventsubscriptions"},
         kSubscriptions,
         "",
         false,
         0,
         "",
         "No event subscription in project shop.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("GET", c.route, HubReply::Json(200, Items(c.items)));
        // Registered for each case, also for those that never ask for a status; the request count
        // shows whether one was read.
        hub.On("GET", Status("a"), HubReply::Json(200, kDeployedTwice));
        if (c.secondFails) hub.On("GET", Status("b"), HubReply::Json(404, R"({"detail":"gone"})"));

        auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(hub.Requests().size(), c.sent);
    }
}

}  // namespace
}  // namespace duvran::cli
