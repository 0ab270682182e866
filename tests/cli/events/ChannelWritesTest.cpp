// channel create, create channel and channel set run whole against the test hub: the document
// sent (read back as the hub reads it), the refusals before anything is sent, the stored channel
// under set, the CloudEvents mode against older hubs, the rows, the reach, and every sink kamelet
// of the corpus with its parameters.
#include <gtest/gtest.h>

#include "cli/base/Yaml.h"
#include "cli/base/YamlText.h"
#include "cli/events/ChannelCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"
#include "platform/json/Parser.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Create and set both write with a PUT to this one route, whatever the channel, so the channel
// written is known only from the document in the body.
const std::string kConfiguration = "/api/v1/configuration";
// Set reads this route before it writes. It is bound to shop/orders, so a set of any other channel
// needs a stub of its own.
const std::string kStored = "/api/v1/projects/shop/integrations/orders";
// Fits only the tests that write shop/orders: the CLI takes a row of another name or project as an
// unexpected reply and exits with 6. Tests that write several names answer with RowOfTheSent
// instead.
const std::string kCreated =
    R"([{"kind":"event-channel","name":"orders","project":"shop","outcome":"created"}])";

// The hub's answer to a write of one channel: the row of the channel the document sent names.
HubReply RowOfTheSent(const RecordedRequest& request) {
    // The body must hold one YAML document with a metadata object. Name and project are taken from
    // it, so a create of x/y is answered with a row for y in project x.
    const json::Value document = *Yaml::ParseOne(request.body);
    const json::Value& metadata = *document.AsObject().Find("metadata");
    json::Object row;
    row.Set("kind", json::Value::String("event-channel"));
    row.Set("name", *metadata.AsObject().Find("name"));
    row.Set("project", *metadata.AsObject().Find("project"));
    row.Set("outcome", json::Value::String("created"));
    // The rows come as an array even for a single write; an answer that is a bare object counts as
    // unreadable, as RefusedAndUnreadableRows shows.
    return HubReply::Json(200, "[" + Records::Compact(json::Value(std::move(row))) + "]");
}

// The spec of the PUT's document read back as the hub reads YAML, compact.
std::string SentSpec(const RecordedRequest& request) {
    // The result is compared as text, so the order of the members is checked too. Reading the YAML
    // back also shows the types: a 5 sent without quotes would come out as 5, not as "5".
    const json::Value document = *Yaml::ParseOne(request.body);
    return Records::Compact(*document.AsObject().Find("spec"));
}

// Each case builds its own hub and shell, so requests and stubs of one case can't count in the
// next. The hub is declared first and is therefore destroyed last, after the shell that was
// pointed at it.
struct OnWrite {
    TestHub hub;
    TestShell shell;

    OnWrite() { OnHub(shell, hub, "shop"); }
    // Leaves out the reads, so a test can count writes without caring whether the command also
    // asked for the version or the stored channel.
    std::vector<RecordedRequest> Puts() const {
        std::vector<RecordedRequest> puts;
        for (auto& request : hub.Requests()) {
            if (request.method == "PUT") puts.push_back(request);
        }
        return puts;
    }
};

// Both word orders must lead to the same request and the same output; the first word marks which
// of them failed.
TEST(ChannelWrites, CreateSendsOneDocumentThatMustBeNew) {
    for (const Words& words : {Words{"channel", "create", "shop/orders", "--reason", "r"},
                               Words{"create", "channel", "shop/orders", "--reason", "r"}}) {
        SCOPED_TRACE(words[0]);
        OnWrite on;
        on.hub.On("PUT", kConfiguration, HubReply::Json(200, kCreated));

        const auto run = on.shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The target line comes before the row on standard output and says where the project was
        // taken from, here the shop in shop/orders.
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() +
                               ", project shop (argument)\nevent-channel shop/orders created\n");
        const auto puts = on.Puts();
        // An ASSERT rather than an EXPECT, because the lines below index puts[0].
        ASSERT_EQ(puts.size(), 1u);
        // Compared byte for byte. Without options the spec is still sent, as an empty map, rather
        // than left out.
        EXPECT_EQ(puts[0].body,
                  "apiVersion: duvran/v1\nkind: event-channel\nmetadata:\n  name: orders\n  project: "
                  "shop\nspec: {}\n");
        EXPECT_EQ(puts[0].Header("Content-Type"), "application/yaml");
        // In HTTP this makes the PUT conditional on nothing being stored there yet. It is what
        // keeps create from writing over an existing channel; set sends no such header.
        EXPECT_EQ(puts[0].Header("If-None-Match"), "*");
        // The reason travels as a header and has no place in the document, whose whole text is
        // checked above.
        EXPECT_EQ(puts[0].Header("Duvran-Reason"), "r");
    }
}

// The 409 carries the integration that holds the name, and its spec.type picks the advice: an
// event-channel can be changed with channel set, anything else can only be looked at with
// describe. The exit code is 5 either way.
TEST(ChannelWrites, ACreateOverATakenName) {
    const struct {
        const char* type;
        std::string error;
    } cases[] = {
        {"event-channel",
         "error: Channel 'shop/orders' already exists.\n       Choose another name.\n       To change it "
         "instead, "
         "run:\n         duvran channel set shop/orders\n"},
        {"integration",
         "error: Integration 'shop/orders' already exists.\n       Choose another name.\n       To see it, "
         "run:\n"
         "         duvran describe integration shop/orders\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        OnWrite on;
        on.hub.On(
            "PUT", kConfiguration,
            HubReply::Json(409, R"({"name":"orders","spec":{"type":")" + std::string(c.type) + R"("}})"));

        const auto run = on.shell.Run({"channel", "create", "shop/orders"});

        EXPECT_EQ(run.ExitCode, 5);
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(ChannelWrites, OptionsBecomeSpecMembersOfText) {
    // One --param can take several words, as in a=1 b=true. When a=2 follows, a keeps its first
    // position but gets the new value, so the result is a=2, b=true. A --param without any --type
    // is dropped and the write still succeeds, unlike --type '' with --param, which the next test
    // expects to be refused.
    const struct {
        const char* name;
        Words options;
        // Values stay text whatever they look like: timeout=5 must come back as "5", retention 0
        // as "0" and the description 1.5 as "1.5". Each of them would read as a number if the YAML
        // were written without quotes.
        std::string spec;
    } cases[] = {
        {"a sink with parameters and a retention",
         {"orders", "--type", "http", "--param", "url=https://h.example.com/x", "--param", "timeout=5",
          "--retention", "0"},
         R"({"type":"http","parameters":{"url":"https://h.example.com/x","timeout":"5"},"retention":"0"})"},
        {"a key given twice keeps its place and its last value",
         {"orders", "--type", "http", "--param", "a=1", "b=true", "--param", "a=2"},
         R"({"type":"http","parameters":{"a":"2","b":"true"}})"},
        {"an empty value",
         {"orders", "--type", "t", "--param", "key="},
         R"({"type":"t","parameters":{"key":""}})"},
        {"parameters without a sink", {"x/y", "--param", "url=z"}, R"({})"},
        {"a mode and a description that read as other types",
         {"orders", "--type", "http", "--description", "1.5", "--cloud-events", "structured"},
         R"({"type":"http","cloudEvents":"structured","description":"1.5"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        // The cases write both shop/orders and x/y, so a fixed row would not match all of them.
        on.hub.Always("PUT", kConfiguration, RowOfTheSent);
        // Needed for the case with --cloud-events: 2026.2.2 is the first release whose hubs accept
        // the mode, and an older version here would turn that create into a refusal.
        on.hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.2.2"})"));
        Words words{"channel", "create"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const auto puts = on.Puts();
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(SentSpec(puts[0]), c.spec);
    }
}

// Only the first bad parameter is reported: with =x and noequals given, the error names =x. A
// missing key is refused while a missing value is not, since key= is accepted as an empty text. No
// replies are stubbed, because no case may reach the hub.
TEST(ChannelWrites, RefusalsBeforeAnythingIsSent) {
    const std::string example = std::string(ChannelCommands::kExampleWebhook);
    const struct {
        const char* name;
        Words options;
        std::string error;
    } cases[] = {
        {"a key missing",
         {"--type", "http", "--param", "=x", "--param", "noequals"},
         "error: --param '=x' must be key=value, such as url=" + example + ".\n"},
        {"no equals sign",
         {"--type", "http", "--param", "noequals"},
         "error: --param 'noequals' must be key=value, such as url=" + example + ".\n"},
        {"a mode without a sink",
         {"--cloud-events", "structured"},
         "error: --cloud-events needs a sink: give --type too, such as --type http.\n"},
        {"parameters with no sink",
         {"--type", "", "--param", "a=1"},
         "error: --param can't be used with --type ''.\n"},
        {"a mode with no sink",
         {"--type", "", "--cloud-events", "binary"},
         "error: --cloud-events can't be used with --type ''.\n"},
        {"a bad name", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        // An empty error marks the case of the bad name. It swaps in a name with a space, and its
        // message is not compared, only its exit code and the silence towards the hub.
        Words words{"channel", "create", c.error.empty() ? "shop/Bad Name" : "shop/orders"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.shell.Run(words);

        EXPECT_EQ(run.ExitCode, 2);
        if (!c.error.empty()) {
            EXPECT_EQ(run.Error, c.error);
        }
        // Checks all requests and not just the PUTs, so even a read would fail the case. The
        // option checks must therefore come before any question about the hub's version, also when
        // --cloud-events is given.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// The stored form differs from the document. Here spec.type is the kind of integration, while the
// sink's type, parameters, mode and retention sit under source, and requirements are a list of
// pairs. Version, source digest, empty labels and empty dependencies must not show up in what set
// writes.
const std::string kStoredChannel =
    R"({"name":"orders","spec":{"type":"event-channel","description":"","labels":{},)"
    R"("requirements":[{"identifier":"memory","value":"4"}],"version":"1.0.3","dependencies":[],)"
    R"("source":{"type":"http","parameters":{"url":"u"},"cloudEvents":"structured","retention":"7d",)"
    R"("sourceDigest":"sha256:ab"}}})";

// Set sends the complete spec, made of the stored one with the options laid over it. An empty
// --type removes the sink together with its parameters and its CloudEvents mode, but the retention
// of 7d and the requirements stay, the latter turned from a list into a map.
TEST(ChannelWrites, SetWritesOverTheStoredChannel) {
    const struct {
        const char* name;
        Words options;
        // A description given as empty is written as "", although a stored empty one is left out,
        // as StoredMembersAsTheDocumentWritesThem shows. This is how a description can be cleared.
        std::string spec;
    } cases[] = {
        {"the sink taken away",
         {"--type", "", "--description", "d"},
         R"({"retention":"7d","requirements":{"memory":"4"},"description":"d"})"},
        {"an empty description",
         {"--type", "", "--description", ""},
         R"({"retention":"7d","requirements":{"memory":"4"},"description":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        on.hub.On("GET", kStored, HubReply::Json(200, kStoredChannel));
        on.hub.On("PUT", kConfiguration, HubReply::Json(200, kCreated));
        Words words{"channel", "set", "shop/orders"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.shell.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The exact list also shows that the version isn't asked for: the stored mode goes away
        // with the sink, so there is no mode left to check against the hub.
        EXPECT_EQ(Sent(on.hub), (Words{"GET " + kStored, "PUT " + kConfiguration}));
        const auto puts = on.Puts();
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(SentSpec(puts[0]), c.spec);
        // The channel exists already, so a condition that it must be new would make the hub refuse
        // every set.
        EXPECT_EQ(puts[0].Header("If-None-Match"), std::nullopt);
    }
}

// The type of the stored integration is checked before anything is written; without that, set
// would send a channel document over an integration of another kind. For a missing channel, the
// suggested create command repeats the options given, here --retention 7d.
TEST(ChannelWrites, SetRefusesWhatIsNoChannel) {
    const struct {
        const char* name;
        HubReply stored;
        int exitCode;
        std::string error;
    } cases[] = {
        {"no such channel", HubReply::Json(404, R"({"detail":"not found"})"), 4,
         "error: Channel 'shop/orders' doesn't exist.\n       To create it, run:\n"
         "         duvran channel create shop/orders --retention 7d\n"},
        {"an integration of another kind", HubReply::Json(200, R"({"name":"orders","spec":{"type":"integration"}})"), 1,
         "error: 'shop/orders' isn't a channel: it's an integration of type 'integration'.\n       To see "
         "it, run:\n"
         "         duvran describe integration shop/orders\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        on.hub.On("GET", kStored, c.stored);

        const auto run = on.shell.Run({"channel", "set", "shop/orders", "--retention", "7d"});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Error, c.error);
        // The read is the only request, so neither refusal leaves a write behind.
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kStored});
    }
}

// Where the mode comes from decides what happens on a hub older than 2026.2.2. A stored mode is
// dropped with a note and the write goes on with exit code 0; a mode given on the command line is
// refused with 2 and nothing is written. A 404 on the version route counts as an older hub, but
// the note then can't name its version.
TEST(ChannelWrites, TheCloudEventsModeAgainstOlderHubs) {
    const std::string note =
        ", which has no CloudEvents content mode, so the channel will be saved without it.\n";
    const struct {
        const char* name;
        Words words;
        HubReply version;
        int exitCode;
        std::string error;
        std::optional<std::string> spec;  // none: nothing written
    } cases[] = {
        {"a stored mode, a hub without the route",
         {"channel", "set", "shop/orders"},
         HubReply::Json(404, "{}"),
         0,
         "This installation runs a release before 2026.2.2" + note,
         R"({"type":"http","parameters":{"url":"u"},"retention":"7d","requirements":{"memory":"4"}})"},
        {"a stored mode, an older hub",
         {"channel", "set", "shop/orders"},
         HubReply::Json(200, R"({"productVersion":"2026.2.1"})"),
         0,
         "This installation runs 2026.2.1" + note,
         R"({"type":"http","parameters":{"url":"u"},"retention":"7d","requirements":{"memory":"4"}})"},
        {"a given mode, an older hub",
         {"channel", "create", "shop/o", "--type", "http", "--cloud-events", "structured"},
         HubReply::Json(200, R"({"productVersion":"2026.2.1"})"),
         2,
         "error: The CloudEvents content mode can't be set: this installation runs a release before "
         "2026.2.2.\n"
         "       Upgrade Duvran to set it.\n",
         std::nullopt},
        {"a given mode, a hub that knows it",
         {"channel", "create", "shop/o", "--type", "http", "--cloud-events", "structured"},
         HubReply::Json(200, R"({"productVersion":"2026.2.2"})"),
         0,
         "",
         R"({"type":"http","cloudEvents":"structured"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        on.hub.On("GET", kStored, HubReply::Json(200, kStoredChannel));
        on.hub.On("GET", "/api/v1/version", c.version);
        // The cases write both orders and o, so the row has to follow the document.
        on.hub.Always("PUT", kConfiguration, RowOfTheSent);

        const auto run = on.shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // The note arrives on the error stream even though the command succeeds, which is why this
        // is compared for the successful cases too. On a hub that knows the mode it must be empty.
        EXPECT_EQ(run.Error, c.error);
        const auto puts = on.Puts();
        // A case without a spec expects no PUT at all, so a refused mode can't be half applied.
        ASSERT_EQ(puts.size(), c.spec ? 1u : 0u);
        if (c.spec) {
            EXPECT_EQ(SentSpec(puts[0]), *c.spec);
        }
    }
}

// A reply of 200 doesn't settle the result; the rows do. A warning is printed whole on standard
// output, whereas a refusal loses its code, so "invalid_spec: retention is bad" becomes "retention
// is bad" on the error stream with exit code 8.
TEST(ChannelWrites, RefusedAndUnreadableRows) {
    // The message says the change was applied because the hub did answer 200; only the answer
    // couldn't be used. A row must match in both name and project: orders in project other is
    // rejected just like billing in shop.
    const std::string kApplied =
        "error: Unexpected reply from the server.\n       The change was applied.\n"
        "       To check the address, run:\n         duvran context show\n"
        "       To compare the CLI and server versions, run:\n         duvran version\n";
    const struct {
        const char* name;
        std::string reply;
        int exitCode;
        std::string out;
        std::string error;
    } cases[] = {
        {"a warning and a validation refusal",
         R"([{"kind":"event-channel","name":"orders","project":"shop","outcome":"warning","error":"slow: the sink is slow"},)"
         R"({"kind":"event-channel","name":"orders","project":"shop","outcome":"refused","error":"invalid_spec: retention is bad"}])",
         8, "event-channel shop/orders warning: slow: the sink is slow\n", "error: retention is bad\n"},
        // A row of another channel is no result of this write: nothing of it is printed.
        {"another channel's row",
         R"([{"kind":"event-channel","name":"billing","project":"shop","outcome":"updated","version":"9"}])",
         6, "", kApplied},
        {"a row of another project",
         R"([{"kind":"event-channel","name":"orders","project":"other","outcome":"updated"}])", 6, "",
         kApplied},
        {"no array", "{}", 6, "",
         "error: Unexpected reply from the server.\n       The change was applied.\n       To check the address, run:\n         duvran "
         "context show\n"
         "       To compare the CLI and server versions, run:\n         duvran version\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        on.hub.On("PUT", kConfiguration, HubReply::Json(200, c.reply));

        const auto run = on.shell.Run({"channel", "create", "shop/orders", "--retention", "30d"});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        // The target line is printed even when the reply turns out to be unusable.
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + ", project shop (argument)\n" + c.out);
        EXPECT_EQ(run.Error, c.error);
        // A retention is given in all these cases, yet no deployments or publishers are looked up:
        // the reach is reported only after a write that succeeded.
        EXPECT_EQ(Sent(on.hub), Words{"PUT " + kConfiguration});
    }
}

// The reach appears when a retention is given and the row says something changed; if either is
// missing, nothing is printed after the row. After a set it also names the channel's own
// deployment that follows latest and restarts on the new version; after a create only the
// publishers are listed.
TEST(ChannelWrites, AChangedRetentionReportsItsReach) {
    const std::string updated =
        R"([{"kind":"event-channel","name":"orders","project":"shop","outcome":"updated","version":"1.0.4"}])";
    const std::string unchanged =
        R"([{"kind":"event-channel","name":"orders","project":"shop","outcome":"unchanged"}])";
    const struct {
        const char* name;
        Words words;
        std::string reply;
        std::string reach;  // empty: no reach
    } cases[] = {
        {"set with a retention",
         {"channel", "set", "shop/orders", "--retention", "7d"},
         updated,
         "Deployment dev/shop/orders follows latest and restarts on 1.0.4.\n"
         "1 deployment publishes into this channel and gets the new retention at its next start:\n"
         "  dev   shop/billing   (started)\n"
         "No publisher restarted. To restart it now, run:\n"
         "  duvran restart shop/billing --env dev\n"},
        {"create with a retention",
         {"channel", "create", "shop/orders", "--retention", "30d"},
         kCreated,
         "1 deployment publishes into this channel and gets the retention at its next start:\n"
         "  dev   shop/billing   (started)\n"
         "To restart it now, run:\n"
         "  duvran restart shop/billing --env dev\n"},
        {"nothing changed", {"channel", "set", "shop/orders", "--retention", "7d"}, unchanged, ""},
        {"no retention", {"channel", "set", "shop/orders", "--description", "d"}, updated, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnWrite on;
        on.hub.On("GET", kStored, HubReply::Json(200, R"({"name":"orders","spec":{"type":"event-channel"}})"));
        on.hub.On("PUT", kConfiguration, HubReply::Json(200, c.reply));
        on.hub.On("GET", "/api/v1/environments", HubReply::Json(200, R"({"items":[{"id":"dev"}]})"));
        // Two deployments with different parts: orders is the channel itself on latest, so it
        // moves to the 1.0.4 of the row. Billing stays on version 1 and matters only because the
        // channels route lists it as a publisher, which yields "dev   shop/billing   (started)".
        on.hub.Always(
            "GET", "/api/v1/environments/dev/projects/shop/deployments", [](const RecordedRequest&) {
                return HubReply::Json(
                    200, R"({"items":[{"name":"orders","spec":{"version":"latest","state":"started"}},)"
                         R"({"name":"billing","spec":{"version":"1","state":"started"}}]})");
            });
        on.hub.On("GET", "/api/v1/projects/shop/channels",
                  HubReply::Json(200, R"({"items":[{"name":"orders","publishers":["billing"]}]})"));

        const auto run = on.shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The version stands in brackets only when the row carries one, so the created and
        // unchanged rows end with the bare outcome.
        const std::string row = c.reply == unchanged ? "unchanged"
                                : c.reply == updated ? "updated (version 1.0.4)"
                                                     : "created";
        EXPECT_EQ(run.Out, "Target: " + on.hub.Url() +
                               ", project shop (argument)\nevent-channel shop/orders " + row + "\n" +
                               c.reach);
        // Without a reach the lookup itself must be skipped, not just its output. The prefix
        // covers the list of environments as well as the deployments below it.
        if (c.reach.empty()) {
            for (const std::string& sent : Sent(on.hub))
                EXPECT_FALSE(sent.starts_with("GET /api/v1/environments"));
        }
    }
}

// The first row has no project and so isn't a result of this write; its warning must not appear.
// What remains is one object, not an array.
TEST(ChannelWrites, AsJsonTheRowIsARecord) {
    OnWrite on;
    on.hub.On("PUT", kConfiguration,
              HubReply::Json(
                  200, R"([{"kind":"event-channel","name":"orders","outcome":"warning","error":"w"},)"
                       R"({"kind":"event-channel","name":"orders","project":"shop","outcome":"created"}])"));

    const auto run = on.shell.Run({"channel", "create", "shop/orders", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The whole of standard output has to parse as JSON, so the target line seen in the other
    // tests may not be printed there. Compacting removes differences in layout.
    EXPECT_EQ(Records::Compact(json::Parse(run.Out)),
              R"({"kind":"event-channel","name":"orders","project":"shop","outcome":"created"})");
}

// Calls the conversion directly, with no hub. In the first case a is set to 1, b has no value and
// becomes null, the 7 is skipped as it is no pair, and the second a replaces 1 with 2 in its first
// place. An empty result means that the member is left out of the document.
TEST(ChannelWrites, StoredMembersAsTheDocumentWritesThem) {
    const struct {
        const char* name;
        const char* member;
        const char* stored;
        std::optional<std::string> written;  // none: left out
    } cases[] = {
        {"requirements become a map; a repeated identifier keeps its place and its last value",
         "requirements",
         R"([{"identifier":"a","value":"1"},{"identifier":"b"},7,{"identifier":"a","value":"2"}])",
         R"({"a":"2","b":null})"},
        {"requirements that aren't a list", "requirements", R"({"a":"1"})", std::nullopt},
        {"no labels", "labels", "{}", std::nullopt},
        {"no dependencies", "dependencies", "[]", std::nullopt},
        {"an empty description", "description", R"("")", std::nullopt},
        {"a description that isn't text", "description", "5", std::nullopt},
        {"any other member as it is", "jvm", R"({"options":["-Xmx1g"]})", R"({"options":["-Xmx1g"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto written = ChannelCommands::DocumentValue(c.member, json::Parse(c.stored));
        // Once both sides agree on having a value, testing one of them is enough before both are
        // dereferenced below.
        ASSERT_EQ(written.has_value(), c.written.has_value());
        if (written) {
            EXPECT_EQ(Records::Compact(*written), *c.written);
        }
    }
}

// A single hub serves all the files and collects their requests, while each file gets a new shell.
// The count taken before each run is what separates its request from the earlier ones.
TEST(ChannelWrites, EverySinkKameletOfTheCorpusWithItsParameters) {
    TestHub hub;
    hub.Always("PUT", kConfiguration, RowOfTheSent);
    const std::string suffix = "-sink.kamelet.yaml";
    std::size_t sinks = 0;
    for (const auto& path : testing::CorpusFiles("kamelets", ".yaml")) {
        const std::string file = path.filename().string();
        if (!file.ends_with(suffix)) continue;
        SCOPED_TRACE(file);
        ++sinks;
        // The sink's type is the file name without the suffix: http-sink.kamelet.yaml would give
        // http.
        const std::string type = file.substr(0, file.size() - suffix.size());
        const json::Value kamelet = *Yaml::ParseOne(testing::ReadFile(path));
        // Stays null when the kamelet has no spec, no definition or no properties; the command
        // then runs without any --param.
        const json::Value* properties = nullptr;
        if (const json::Value* spec = kamelet.AsObject().Find("spec"); spec && spec->IsObject()) {
            if (const json::Value* definition = spec->AsObject().Find("definition");
                definition && definition->IsObject())
                properties = definition->AsObject().Find("properties");
        }
        Words words{"channel", "create", "shop/c", "--type", type};
        json::Object expected;
        if (properties && properties->IsObject()) {
            for (const auto& property : properties->AsObject()) {
                const json::Value* given =
                    property.second.IsObject() ? property.second.AsObject().Find("default") : nullptr;
                // Stands in for a property without a default, and for a default that is a list, a
                // map or null, since only text, numbers and booleans are turned into a value.
                std::string value = "x";
                if (given && given->IsString())
                    value = std::string(given->AsString());
                else if (given && (given->IsNumber() || given->IsBool()))
                    value = YamlText::Json(*given);
                const std::string key(property.first.View());
                words.push_back("--param");
                words.push_back(key + "=" + value);
                // Expected as text even when the default is a number or boolean: a default of 5 is
                // passed as key=5 and must be stored as "5".
                expected.Set(key, json::Value::String(value));
            }
        }
        TestShell shell;
        OnHub(shell, hub, "shop");
        const std::size_t before = hub.Requests().size();

        const auto run = shell.Run(words);

        ASSERT_EQ(run.ExitCode, 0) << run.Error;
        const auto requests = hub.Requests();
        // One request more than before means the PUT alone: with no CloudEvents mode given, the
        // hub's version isn't asked for. It also ensures that the last request is the one made by
        // this run.
        ASSERT_EQ(requests.size(), before + 1);
        const json::Value sent = *Yaml::ParseOne(requests.back().body);
        const json::Object& spec = sent.AsObject().Find("spec")->AsObject();
        EXPECT_EQ(spec.Find("type")->AsString(), type);
        // A sink without parameters must leave the member out rather than send an empty map.
        if (expected.empty()) {
            EXPECT_EQ(spec.Find("parameters"), nullptr);
        } else {
            EXPECT_EQ(Records::Compact(*spec.Find("parameters")), Records::Compact(json::Value(expected)));
        }
    }
    // If the corpus were empty or its files were named otherwise, the loop would check nothing and
    // pass; this makes that a failure.
    EXPECT_GT(sinks, 0u);
}

}  // namespace
}  // namespace duvran::cli
