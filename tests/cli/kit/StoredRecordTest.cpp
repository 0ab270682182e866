// The reader of the stored record a write changes, on its own: which replies are the record named,
// the whole write over the revision read with one retry only from the record again, and that a
// write's precondition is made by this reader alone. (Every command that reads through it:
// ReadModifyWriteTest.cpp and ReadsBeforeWritesTest.cpp.)
#include "cli/kit/StoredRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/JsonRows.h"
#include "contracts/api/DeadLetter.h"
#include "contracts/api/DnsConnection.h"
#include "contracts/api/RecordAddress.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/api/Traces.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "support/BuildPaths.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kThing = "api/v1/things/t";
const RecordShape kShape = RecordShape::Of("thing", {.name = "t", .project = "p"});

TEST(RecordShape, HoldsOnlyTheRecordNamedWithItsSpec) {
    struct Case {
        const char* name;
        const char* body;
        bool holds;
    } const cases[] = {
        {"the record", R"({"name":"t","project":"p","spec":{}})", true},
        {"the names that place it left out", R"({"name":"t","spec":{"a":1}})", true},
        {"no name of the record", R"({"project":"p","spec":{"a":1}})", false},
        {"no names at all", R"({"spec":{"a":1}})", false},
        {"a null name names nothing", R"({"id":"t","name":null,"spec":{}})", true},
        {"a null name is no name of it", R"({"name":null,"spec":{}})", false},
        {"no spec", R"({"name":"t"})", false},
        {"a null spec", R"({"name":"t","spec":null})", false},
        {"a spec that is no object", R"({"spec":[1]})", false},
        {"the spec spelled otherwise", R"({"Spec":{}})", false},
        {"another record's name", R"({"name":"u","spec":{}})", false},
        {"another project", R"({"name":"t","project":"q","spec":{}})", false},
        {"a name in other letters", R"({"NAME":"u","spec":{}})", false},
        {"a name that is no text", R"({"name":["t"],"spec":{}})", false},
        {"its kind", R"({"kind":"thing","name":"t","spec":{}})", true},
        {"a null kind says none", R"({"kind":null,"name":"t","spec":{}})", true},
        {"another kind", R"({"kind":"user","name":"t","project":"p","spec":{}})", false},
        {"another kind in other letters", R"({"KIND":"user","spec":{}})", false},
        {"its kind in other letters", R"({"kind":"Thing","spec":{}})", false},
        {"a kind that is no text", R"({"kind":["thing"],"spec":{}})", false},
        {"the documents' version", R"({"apiVersion":"duvran/v1","kind":"thing","name":"t","spec":{}})", true},
        {"another API's document", R"({"apiVersion":"camel.apache.org/v1","kind":"thing","spec":{}})", false},
        {"a version that is no text", R"({"ApiVersion":1,"spec":{}})", false},
        {"null", "null", false},
        {"an array", "[]", false},
        {"a number", "7", false},
        {"no JSON", "<html>", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kShape.Read(c.body).has_value(), c.holds);
    }
    // A flat record keeps its members at its top, with nothing nested to hold, and goes by a kind
    // word all the same; a number names a record by its digits.
    const RecordShape connection = RecordShape::Flat<contracts::DnsConnection>("dns-connection", {.name = "t"});
    EXPECT_TRUE(connection.Read(R"({"name":"t"})"));
    EXPECT_TRUE(connection.Read(R"({"name":"t","kind":"dns-connection"})"));
    EXPECT_FALSE(connection.Read(R"({"name":"t","kind":"acme-account"})"));
    EXPECT_FALSE(connection.Read(R"({"name":"u"})"));
    const RecordShape letter = RecordShape::Flat<contracts::DeadLetter>("dead-letter", {.seq = 7});
    EXPECT_TRUE(letter.Read(R"({"seq":7,"stream":"events"})"));
    EXPECT_FALSE(letter.Read(R"({"seq":8})"));
    EXPECT_FALSE(letter.Read(R"({"seq":"seven"})"));
    const RecordShape event = RecordShape::Flat<contracts::StoredEvent>("event", {.stream = "events", .seq = 5});
    EXPECT_TRUE(event.Read(R"({"stream":"events","seq":5})"));
    EXPECT_FALSE(event.Read(R"({"stream":"entities","seq":5})"));
    // A row read for its names needs no spec, and is of its kind all the same.
    EXPECT_TRUE(RecordShape::Of("thing", {}).WithoutSpec().Read(R"({"kind":"thing"})"));
    EXPECT_FALSE(RecordShape::Of("thing", {}).WithoutSpec().Read(R"({"kind":"user"})"));
}

TEST(RecordShape, ARecordIsNamedByItsIdAndItsNameAlike) {
    // Asked for by its name or by its id, a record is the one asked for when one of the two it carries
    // is the name asked by; the other is the hub's own, whatever its text. An id may be the record's
    // address, its names joined, as long as it holds its own name and only names asked for. Carrying
    // neither, or only others, it is another record.
    struct Case {
        const char* name;
        RecordShape shape;
        const char* body;
        bool holds;
    } const cases[] = {
        {"its name as id", RecordShape::Of("provider", {.name = "corp"}),
         R"({"id":"corp","name":"corp","spec":{}})", true},
        {"the hub's own id beside its name", RecordShape::Of("provider", {.name = "corp"}),
         R"({"id":"7f3a9c","name":"corp","spec":{}})", true},
        {"the hub's own name beside its id", RecordShape::Of("role", {.id = "ops"}),
         R"({"id":"ops","name":"7f3a9c","spec":{}})", true},
        {"an id of another alone", RecordShape::Of("provider", {.name = "corp"}), R"({"id":"zzz","spec":{}})",
         false},
        {"a name of another alone", RecordShape::Of("role", {.id = "ops"}), R"({"name":"other","spec":{}})",
         false},
        {"an id and a name of another", RecordShape::Of("role", {.id = "ops"}),
         R"({"id":"zzz","name":"other","spec":{}})", false},
        {"an empty id names nothing", RecordShape::Of("role", {.id = "ops"}),
         R"({"id":"","name":"ops","spec":{}})", true},
        {"an empty id is no name of it", RecordShape::Of("role", {.id = "ops"}), R"({"id":"","spec":{}})",
         false},
        {"neither id nor name", RecordShape::Of("role", {.id = "ops"}), R"({"kind":"role","spec":{}})",
         false},
        {"two spellings of its id that differ", RecordShape::Of("role", {.id = "ops"}),
         R"({"id":"ops","ID":"zzz","spec":{}})", false},
        {"its id in other letters", RecordShape::Of("role", {.id = "ops"}), R"({"Id":"ops","spec":{}})",
         true},
        {"the address of a deployment",
         RecordShape::Of("deployment", {.name = "orders", .project = "shop", .environment = "dev"}),
         R"({"id":"dev.shop.orders","spec":{}})", true},
        {"the address of a version",
         RecordShape::Of("integration-version",
                         {.name = "1.2.0", .project = "shop", .integration = "orders", .version = "1.2.0"}),
         R"({"id":"orders@1.2.0","spec":{}})", true},
        {"an address of another project",
         RecordShape::Of("deployment", {.name = "orders", .project = "shop", .environment = "dev"}),
         R"({"id":"dev.other.orders","spec":{}})", false},
        {"an address without the record's own name",
         RecordShape::Of("entity-store-policy", {.name = "order", .project = "fin", .environment = "dev"}),
         R"({"id":"dev.fin","spec":{}})", false},
        {"an address that runs on",
         RecordShape::Of("entity-store-policy", {.name = "order", .project = "fin", .environment = "dev"}),
         R"({"id":"dev.fin.order.","spec":{}})", false},
        {"a uid asked for", RecordShape::Of("mapping", {.uid = "m1"}), R"({"uid":"m2","spec":{}})", false},
        {"the uid asked for", RecordShape::Of("mapping", {.uid = "m1"}),
         R"({"id":"7f3a9c","uid":"m1","spec":{}})", true},
        {"a version by its version",
         RecordShape::Of("integration-version",
                         {.name = "1.2.0", .project = "shop", .integration = "orders", .version = "1.2.0"}),
         R"({"id":"7f3a9c","version":"1.2.0","spec":{}})", true},
        {"a nameless record by its version",
         RecordShape::Of("api-deployment", {.project = "p", .api = "orders", .version = "1"}),
         R"({"id":"7f3a9c","version":"1","spec":{}})", true},
        {"a nameless record by its address",
         RecordShape::Of("api-deployment",
                         {.project = "p", .environment = "dev", .api = "orders", .version = "1"}),
         R"({"id":"dev.p.orders.1","spec":{}})", true},
        {"a nameless record by an id of its own alone",
         RecordShape::Of("api-deployment", {.project = "p", .api = "orders", .version = "1"}),
         R"({"id":"7f3a9c","project":"p","spec":{}})", false},
        {"a nameless record of another version",
         RecordShape::Of("api-deployment", {.project = "p", .api = "orders", .version = "1"}),
         R"({"id":"dev.p.orders.1","version":"2","spec":{}})", false},
        {"another integration", RecordShape::Of("deployment", {.name = "orders", .integration = "orders"}),
         R"({"name":"orders","integration":"billing","spec":{}})", false},
        // An id made of the names that place it names the record inside them, whatever else it says.
        {"its name beside the address of another",
         RecordShape::Of("variable", {.name = "url", .project = "shop"}),
         R"({"id":"shop.other","name":"url","project":"shop","spec":{}})", false},
        {"its address placed by what it carries",
         RecordShape::Of("variable", {.name = "url", .project = "shop"}),
         R"({"id":"dev.shop.url","environment":"dev","spec":{}})", true},
        {"its version beside the address of another",
         RecordShape::Of("api-deployment", {.project = "p", .api = "orders", .version = "1"}),
         R"({"id":"dev.p.orders.2","environment":"dev","version":"1","spec":{}})", false},
        // Each name of its place stands once, at the front; what follows is its own name, dots and all.
        {"an address whose own name holds its project's",
         RecordShape::Of("variable", {.name = "url", .project = "shop"}), R"({"id":"shop.shop.url","spec":{}})",
         false},
        {"an address with its place behind its name",
         RecordShape::Of("variable", {.name = "url", .project = "shop"}), R"({"id":"shop.url.shop","spec":{}})",
         false},
        {"a dotted name inside its address",
         RecordShape::Of("variable", {.name = "shop.url", .project = "shop"}),
         R"({"id":"shop.shop.url","spec":{}})", true},
        {"an integration's dotted name inside its address",
         RecordShape::Of("variable", {.name = "url", .project = "shop", .integration = "orders"}),
         R"({"id":"shop.orders.shop.url","spec":{}})", false},
        {"a place said twice", RecordShape::Of("deployment", {.name = "orders", .project = "shop", .environment = "dev"}),
         R"({"id":"dev.dev.shop.orders","spec":{}})", false},
        {"an address without its project",
         RecordShape::Of("deployment", {.name = "orders", .project = "shop", .environment = "dev"}),
         R"({"id":"dev.orders","spec":{}})", false},
        // A record named by its id is the one its id names, whatever name it says.
        {"another's id beside its name", RecordShape::Of("role", {.id = "viewer"}),
         R"({"id":"admin","name":"viewer","spec":{}})", false},
        {"another environment's id beside its name", RecordShape::Environment("dev"),
         R"({"id":"prod","name":"dev","spec":{}})", false},
        {"another project's id beside its name", RecordShape::Project("shop"),
         R"({"id":"blog","name":"shop","spec":{}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape.Read(c.body).has_value(), c.holds);
    }
    // A long id of names that nearly join is given up on at once.
    std::string id;
    for (int i = 0; i < 400; ++i) id += "a.";
    EXPECT_FALSE(RecordShape::Of("thing", {.name = "a", .project = "a"}).Read(R"({"id":")" + id + R"(b","spec":{}})"));
}

TEST(RecordShape, AWritesAnswerNamedByItsNameMayLeaveItOutBesideAnIdOfTheHubs) {
    // A member, a deployment or an integration is named by its name, which it may leave out; a
    // write's answer that does, beside an id of the hub's own, says nothing against the record
    // written. A read, which a write is built on, names its record; a kind named by its id is
    // another record by another id; a name that says another is another record whatever the id says.
    const RecordShape member = RecordShape::Of("member", {.name = "u1", .project = "shop"}).AsAnswer();
    EXPECT_FALSE(RecordShape::Of("member", {.name = "u1"}).Read(R"({"id":"7f3a9c","spec":{}})"));
    struct Case {
        const char* name;
        const RecordShape& shape;
        const char* body;
        bool holds;
    } const cases[] = {
        {"an id of the hub's own, no name", member,
         R"({"kind":"member","id":"7f3a9c","project":"shop","spec":{}})", true},
        {"its id in other letters", member, R"({"ID":"7f3a9c","spec":{}})", true},
        {"of another project", member, R"({"id":"7f3a9c","project":"other","spec":{}})", false},
        {"another name beside it", member, R"({"id":"7f3a9c","name":"u2","spec":{}})", false},
        {"a null name beside it", member, R"({"id":"7f3a9c","name":null,"spec":{}})", true},
        {"no id either", member, R"({"project":"shop","spec":{}})", false},
        // Only an id made of no names is the hub's own.
        {"the address of another member", member, R"({"id":"shop.u2","project":"shop","spec":{}})", false},
        {"the address of another member, its place left out", member, R"({"id":"shop.u2","spec":{}})", false},
        {"names joined that place it nowhere", member, R"({"id":"other.u1","spec":{}})", false},
        {"its own address", member, R"({"id":"shop.u1","spec":{}})", true},
        {"a ULID of the hub's", member, R"({"id":"01j9zq3m5k7v8w2x4y6z8a0b1c","spec":{}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape.Read(c.body).has_value(), c.holds);
    }
    for (const char* kind :
         {"project", "environment", "role", "provider", "user", "gateway", "agent", "api-key"}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(RecordShape::Of(kind, {.id = "a"}).AsAnswer().Read(R"({"id":"zzz","spec":{}})"));
        EXPECT_TRUE(RecordShape::Of(kind, {.id = "a"}).AsAnswer().Read(R"({"id":"a","spec":{}})"));
    }
}

TEST(RecordShape, ARecordLookedUpByTheHubsKeyIsHeldToItWhereverItSaysIt) {
    // A record's address by its uid and a trace by its id: of any kind, every member may be left out,
    // and the key said in any case must be the one asked.
    const RecordShape address = RecordShape::Keyed<contracts::RecordAddress>({.uid = "r1"});
    EXPECT_TRUE(address.Read(R"({"uid":"r1","kind":"integration","project":"shop","name":"orders"})"));
    EXPECT_TRUE(address.Read(R"({"kind":"project","id":"shop"})"));
    EXPECT_TRUE(address.Read(R"({})"));
    EXPECT_FALSE(address.Read(R"({"uid":"r2","kind":"integration"})"));
    EXPECT_FALSE(address.Read(R"({"UID":"r2"})"));
    EXPECT_FALSE(address.Read(R"({"uid":"r1","Uid":"r2"})"));
    EXPECT_FALSE(address.Read(R"({"kind":7})"));
    EXPECT_FALSE(address.Read("[]"));
    const std::string id = "4bf92f3577b34da6a3ce929d0e0e4736";
    const RecordShape trace = RecordShape::Keyed<contracts::TraceSpans>({.traceId = id});
    EXPECT_TRUE(trace.Read(R"({"traceId":")" + id + R"(","spans":[]})"));
    EXPECT_TRUE(trace.Read(R"({"spans":[]})"));
    EXPECT_FALSE(trace.Read(R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[]})"));
    EXPECT_FALSE(trace.Read(R"({"TraceId":"0af7651916cd43dd8448eb211c80319c"})"));
    // A trace's id is hexadecimal, which the hub may write in capitals.
    EXPECT_TRUE(trace.Read(R"({"traceId":"4BF92F3577B34DA6A3CE929D0E0E4736","spans":[]})"));
}

TEST(RecordShape, ARecordIsNamedTheOneWayItsIdentityIsRead) {
    // The name every reader takes: the member its kind is named by, then its other names (a
    // deployment's integration, the other of its id and its name, its own name inside an id made of
    // its names), members in any case. An id of the hub's own is no name.
    const RecordShape deployment = RecordShape::Of("deployment", {});
    const RecordShape listed = RecordShape::Of("deployment", {.project = "shop", .environment = "dev"});
    const RecordShape project = RecordShape::Of("project", {});
    const RecordShape version = RecordShape::Of("integration-version", {.project = "shop"});
    const RecordShape served = RecordShape::Of("api-deployment", {.project = "p"});
    const RecordShape provider = RecordShape::Of("provider", {});
    const RecordShape values = RecordShape::Of("variable", {.project = "shop"});
    struct Case {
        const char* name;
        const RecordShape& shape;
        const char* row;
        const char* named;
    } const cases[] = {
        {"a deployment by its name", deployment,
         R"({"id":"dev.shop.orders","name":"orders","integration":"x"})", "orders"},
        {"a deployment by its integration", deployment, R"({"id":"7f3a9c","integration":"orders"})",
         "orders"},
        {"a deployment by its address", deployment,
         R"({"id":"dev.shop.orders","project":"shop","environment":"dev"})", "orders"},
        {"a deployment by its address, placed by the list", listed, R"({"id":"dev.shop.orders"})", "orders"},
        {"an address whose name is a place's", listed, R"({"id":"dev.shop.shop"})", "shop"},
        {"an address of another project after its environment", listed, R"({"id":"dev.blog.orders"})", ""},
        {"an address of another project beside its project", deployment,
         R"({"id":"dev.blog.orders","project":"shop","environment":"dev"})", ""},
        {"an address with a place said twice", listed, R"({"id":"dev.dev.orders"})", ""},
        {"an address whose rest is no resource name", listed, R"({"id":"dev.shop.Orders"})", ""},
        {"an address whose rest is a ULID", listed, R"({"id":"dev.shop.01j9zq3m5k7v8w2x4y6z8a0b1c"})", ""},
        {"a value's name holding its project's", values, R"({"id":"shop.shop.url"})", "shop.url"},
        {"a value's name after its project", values, R"({"id":"shop.url"})", "url"},
        {"a value's name ending in its project's", values, R"({"id":"shop.url.shop"})", "url.shop"},
        {"an integration's value holding the place's names", values,
         R"({"id":"shop.orders.shop.url","project":"shop","integration":"orders"})", "shop.url"},
        {"a value's address without its project", values, R"({"id":"orders.url","integration":"orders"})", ""},
        {"the names in other letters", deployment,
         R"({"ID":"dev.shop.orders","Project":"shop","Environment":"dev"})", "orders"},
        {"an id of the hub's own alone", deployment, R"({"id":"7f3a9c"})", ""},
        {"a ULID alone", listed, R"({"id":"01j9zq3m5k7v8w2x4y6z8a0b1c"})", ""},
        {"names joined that place it nowhere", listed, R"({"id":"prod.other.orders"})", ""},
        {"an address of separators", listed, R"({"id":"dev.shop..."})", ""},
        {"an empty name says none", deployment, R"({"name":"","integration":"orders"})", "orders"},
        {"a name that is a number", deployment, R"({"name":7})", "7"},
        {"no names", deployment, R"({"project":"shop","spec":{}})", ""},
        {"no object", deployment, "[]", ""},
        {"a project by its id", project, R"({"id":"shop","name":"7f3a9c"})", "shop"},
        {"a project by its name", project, R"({"name":"shop"})", "shop"},
        {"a project's id in other letters", project, R"({"Id":"shop"})", "shop"},
        {"a version by its name", version, R"({"id":"shop.orders@1.2.0","name":"1.2.0","version":"1.2.0"})",
         "1.2.0"},
        {"a version by its version", version, R"({"id":"7f3a9c","version":"1.2.0"})", "1.2.0"},
        {"a version by its address", version, R"({"id":"shop.orders@1.2.0","integration":"orders"})",
         "1.2.0"},
        {"an API's deployment by its address", served,
         R"({"id":"dev.p.orders.1","environment":"dev","api":"orders"})", "1"},
        {"an API's deployment by its version beside a name", served,
         R"({"id":"dev.p.orders.1","name":"orders","api":"orders","version":"1"})", "1"},
        {"a provider by its name", provider, R"({"id":"7f3a9c","name":"corp"})", "corp"},
        {"a provider by its id", provider, R"({"id":"corp"})", "corp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape.NameOf(json::Parse(c.row)), c.named);
    }
    // A record read through the binding is named alike.
    contracts::RecordAddress address;
    address.id = "dev.shop.orders";
    address.project = "shop";
    address.environment = "dev";
    EXPECT_EQ(deployment.NameOf(address), "orders");
    address.integration = "orders2";
    EXPECT_EQ(deployment.NameOf(address), "orders2");
    EXPECT_EQ(RecordShape::MemberText(json::Parse(R"({"UID":"u1","uid":"u2"})"), contracts::RecordName::uid),
              "u2");
    EXPECT_EQ(RecordShape::MemberText(json::Parse(R"({"uid":["u1"]})"), contracts::RecordName::uid), "");
}

TEST(RecordShape, AnIntegrationIsOfAnyKindOfItsFamilyAndTheSettingsAreTheInstallation) {
    const RecordShape integration = RecordShape::Integration({.name = "orders"});
    for (const char* kind : {"integration", "event-channel", "schedule", "mft", "change-tracking"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(integration.Read(R"({"kind":")" + std::string(kind) + R"(","name":"orders","spec":{}})"));
    }
    EXPECT_FALSE(integration.Read(R"({"kind":"integration-version","name":"orders","spec":{}})"));
    EXPECT_FALSE(integration.Read(R"({"kind":"kamelet","name":"orders","spec":{}})"));
    // An integration's own value may go by its level's kind too.
    const RecordShape value = RecordShape::Of("variable", {}).OrKind("integration-variable");
    EXPECT_TRUE(value.Read(R"({"kind":"integration-variable","spec":{}})"));
    EXPECT_FALSE(value.Read(R"({"kind":"secret","spec":{}})"));

    // The settings are kept once: whatever name the hub gives the document, it is the installation's.
    const RecordShape settings = RecordShape::Settings();
    EXPECT_TRUE(settings.Read(R"({"kind":"settings","id":"install","spec":{}})"));
    EXPECT_TRUE(settings.Read(R"({"spec":{}})"));
    EXPECT_TRUE(settings.Read(R"({"kind":"settings","id":"7f3a9c","name":"installation","spec":{}})"));
    EXPECT_FALSE(settings.Read(R"({"kind":"user","id":"u1","spec":{"email":"a@b.c"}})"));
}

TEST(StoredRecord, AReplyIsTheRecordOrTheReasonNothingIsWritten) {
    ApiResponse reply;
    reply.Status = 200;
    reply.Body = R"({"name":"t","spec":{"tier":"a","list":[null,"x"]}})";
    reply.Revision = "\"4\"";
    const StoredRecord read = StoredRecord::Of(reply, kShape);
    ASSERT_TRUE(read.Found());
    EXPECT_EQ(json::Write(read.Spec()), R"({"tier":"a","list":[null,"x"]})");
    ASSERT_TRUE(read.Revision());
    EXPECT_EQ(read.Revision()->Tag(), "\"4\"");

    reply.Body = R"({"name":"u","spec":{}})";
    const StoredRecord other = StoredRecord::Of(reply, kShape);
    EXPECT_FALSE(other.Found());
    EXPECT_FALSE(other.Missing());
    EXPECT_TRUE(other.Unexpected());
    ASSERT_TRUE(other.Refusal());
    EXPECT_EQ(other.Refusal()->ExitCode, 6);
    EXPECT_EQ(other.Refusal()->Message, "Unexpected reply from the server.");
    EXPECT_FALSE(other.Revision());
    EXPECT_THROW(other.Document(), std::logic_error);

    // A 404 is no record only where the write creates one.
    ApiResponse missing = ApiResponse::Failed(CliError(4, "Not found."));
    missing.Status = 404;
    EXPECT_TRUE(StoredRecord::Of(missing, kShape, StoredRecord::Absent::NotFound).Missing());
    EXPECT_EQ(StoredRecord::Of(missing, kShape).Refusal()->ExitCode, 4);
    missing.Status = 403;
    EXPECT_EQ(StoredRecord::Of(missing, kShape, StoredRecord::Absent::NotFound).Refusal()->ExitCode, 4);
    EXPECT_TRUE(StoredRecord::Of(missing, kShape, StoredRecord::Absent::NotFoundOrForbidden).Missing());

    // A row of a list comes without a revision.
    const StoredRecord row = StoredRecord::Row(json::Parse(R"({"name":"t","spec":{}})"), kShape);
    EXPECT_TRUE(row.Found());
    EXPECT_FALSE(row.Revision());
}

// "things" commands over "api/v1/things/t", written whole through the reader.
Client::TreeExtension ThingCommands() {
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto things = Verb::Named("things", "Things on the hub.");
        const auto add = [&](const char* name, StoredRecord::BodyOf body) {
            auto command = Verb::Named(std::string(name), "A whole write.");
            command->Add(options.Common.Reason);
            things->Add(CommandActions::OnServer(
                command, options, shell, [body](Session& call, const cmdline::ParseResult&) {
                    const ApiResponse reply = StoredRecord::Put(
                        call, kThing, kShape, StoredRecord::Absent::NotFoundOrForbidden, body);
                    return call.Print(
                        reply,
                        [&call](const ApiResponse& written) {
                            Written::Line(
                                call, "thing", "t", "written",
                                std::vector<std::optional<std::string>>{Written::Revision(written.Revision)});
                            return 0;
                        },
                        contracts::AsStored);
                }));
        };
        add("fixed",
            [](const StoredRecord&) -> std::variant<std::string, CliError> { return R"({"tier":"b"})"; });
        add("change", [](const StoredRecord& current) -> std::variant<std::string, CliError> {
            return R"({"was":)" + (current.Found() ? json::Write(current.Spec()) : std::string("null")) + "}";
        });
        add("refuse", [](const StoredRecord&) -> std::variant<std::string, CliError> {
            return CliError(ExitCodes::kUsage, "Not now.");
        });
        root.Add(things);
    };
}

std::string Thing(std::string_view tier) {
    return R"({"name":"t","project":"p","spec":{"tier":")" + std::string(tier) + R"("}})";
}

TEST(StoredRecord, AWholeWriteGoesOverTheRevisionReadAndRetriesOnceFromTheRecordAgain) {
    struct Case {
        const char* name;
        std::vector<HubReply> reads;
        std::vector<HubReply> writes;
        int exitCode;
        std::vector<std::optional<std::string>> ifMatch;  // of each PUT
        std::string error;
    };
    const Case cases[] = {
        {"nothing there yet",
         {HubReply::Json(404, R"({"code":"not_found"})")},
         {HubReply::Json(201, "{}")},
         0,
         {std::nullopt},
         ""},
        {"a secret the key may not read",
         {HubReply::Json(403, R"({"code":"forbidden"})")},
         {HubReply::Json(200, "{}")},
         0,
         {std::nullopt},
         ""},
        {"written over the revision read",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(200, "{}").With("ETag", "\"5\"")},
         0,
         {"\"4\""},
         ""},
        {"a conflict that carries the record as it is now",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, Thing("c")).With("ETag", "\"6\""),
          HubReply::Json(200, "{}").With("ETag", "\"7\"")},
         0,
         {"\"4\"", "\"6\""},
         ""},
        {"a second conflict ends it",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, Thing("c")).With("ETag", "\"6\""),
          HubReply::Json(409, Thing("d")).With("ETag", "\"8\"")},
         5,
         {"\"4\"", "\"6\""},
         ""},
        {"a conflict without a revision ends it",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, Thing("c"))},
         5,
         {"\"4\""},
         ""},
        // Only the record again is written over: a refusal, an empty body or another record in the
        // conflict's place is the changed revision, and nothing more is sent.
        {"a conflict that is the hub's refusal",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, R"({"code":"revision_conflict","detail":"Changed meanwhile."})")
              .With("ETag", "\"6\"")},
         5,
         {"\"4\""},
         "error: Changed meanwhile.\n"},
        {"a conflict without the record's spec",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, R"({"name":"t"})").With("ETag", "\"6\"")},
         5,
         {"\"4\""},
         "error: The document changed since it was read. Read it again and repeat the change.\n"},
        {"a conflict that carries another record",
         {HubReply::Json(200, Thing("a")).With("ETag", "\"4\"")},
         {HubReply::Json(409, R"({"name":"u","spec":{"tier":"c"}})").With("ETag", "\"6\"")},
         5,
         {"\"4\""},
         "error: The document changed since it was read. Read it again and repeat the change.\n"},
        // A read that isn't the record starts no write at all.
        {"a read without the spec",
         {HubReply::Json(200, R"({"name":"t"})").With("ETag", "\"4\"")},
         {},
         6,
         {},
         "error: Unexpected reply from the server.\n"},
        {"a read of another record",
         {HubReply::Json(200, R"({"name":"u","spec":{}})").With("ETag", "\"4\"")},
         {},
         6,
         {},
         "error: Unexpected reply from the server.\n"},
        {"a failed read ends it", {HubReply::Json(500, "{}")}, {}, 1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        for (const auto& read : c.reads) hub.On("GET", "/api/v1/things/t", read);
        for (const auto& write : c.writes) hub.On("PUT", "/api/v1/things/t", write);

        auto run = shell.Run({"things", "fixed"}, ThingCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        std::vector<std::optional<std::string>> ifMatch;
        for (const auto& request : hub.Requests()) {
            if (request.method != "PUT") continue;
            ifMatch.push_back(request.Header("If-Match"));
            EXPECT_EQ(request.body, R"({"tier":"b"})");
        }
        EXPECT_EQ(ifMatch, c.ifMatch);
        EXPECT_EQ(hub.Unused(), 0u);
        if (!c.error.empty()) {
            EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        }
    }
}

TEST(StoredRecord, AChangeIsMadeAgainFromTheRecordTheConflictCarries) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/things/t", HubReply::Json(200, Thing("a")).With("ETag", "\"4\""));
    hub.On("PUT", "/api/v1/things/t", HubReply::Json(409, Thing("c")).With("ETag", "\"6\""));
    hub.On("PUT", "/api/v1/things/t", HubReply::Json(200, "{}").With("ETag", "\"7\""));

    auto run = shell.Run({"things", "change"}, ThingCommands());

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "thing t written (revision 7)\n");
    const auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].body, R"({"was":{"tier":"a"}})");
    EXPECT_EQ(requests[2].body, R"({"was":{"tier":"c"}})");
}

TEST(StoredRecord, ARefusedBodyIsPrintedAsAFailureAndNothingIsWritten) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/things/t", HubReply::Json(200, Thing("a")));

    auto run = shell.Run({"things", "refuse"}, ThingCommands());

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: Not now.\n");
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/things/t"});
}

// Every file under the folder whose text holds the needle, as paths below the source tree.
std::vector<std::string> FilesHolding(const std::filesystem::path& folder, std::string_view needle) {
    std::vector<std::string> holding;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(needle) != std::string::npos)
            holding.push_back(
                std::filesystem::relative(entry.path(), duvran::testing::SourceDirectory()).generic_string());
    }
    return holding;
}

TEST(StoredRecord, OnlyTheReaderMakesAWritesPrecondition) {
    // A revision guards a write only through a Precondition, and a Precondition is made only with the
    // key this reader defines: a write that bypassed the reader would have to define the key again,
    // and would show here.
    // (The needle is put together here, so that this file doesn't hold it.)
    const std::string definition = std::string("class Precondition") + "::Key {";
    const std::filesystem::path tree(duvran::testing::SourceDirectory());
    EXPECT_EQ(FilesHolding(tree / "src", definition),
              std::vector<std::string>{"src/cli/kit/StoredRecord.cpp"});
    EXPECT_EQ(FilesHolding(tree / "tests", definition), std::vector<std::string>{});
}

}  // namespace
}  // namespace duvran::cli
