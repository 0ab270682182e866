// Every command of the program that changes a stored record from what it read of it, run whole
// against the test hub over five stored records each: one without its spec, one whose spec is null,
// one that names another record, one of another kind, and the record itself with nulls inside its
// lists and maps. The first four start no write (exit 6, or the command's own refusal); the last
// sends the stored record back with only the user's change, each null where it stood. The rows below are the list of
// those commands: a new one that builds a write from a stored record belongs here. (Every writing
// command of the tree, each read it sends before its write answered oddly: ReadsBeforeWritesTest.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// One read-modify-write command.
struct Command {
    // Check looks this text up in `kGuarded` to decide whether the write must carry If-Match, so
    // it has to match the entry there letter for letter. A row whose name isn't in the set is
    // expected to send no If-Match at all.
    const char* name;
    // The arguments of the run, passed unchanged for each variant. A row with `--from-file
    // value.txt` relies on the file of that name that Check writes into the shell before the run.
    Words words;
    // Every GET of this route gets the record with ETag "3", however often the command asks. The
    // `env set` row gives no With(), because the environments With() adds would script this same
    // route a second time.
    std::string read;    // the route of the stored record it reads
    // It must parse as a JSON object, since Variation edits its members. For a listed row it is
    // the bare record, and Variation wraps it: the agent `{"id":"a1",...}` is served as
    // `{"items":[{"id":"a1",...}]}`.
    std::string stored;  // the record as stored, with nulls inside its lists and maps
    // The member that the OtherName variant changes. The rows pick different parts of a record's
    // identity on purpose: `restart` changes `environment` and `api rollback` changes `version`,
    // so a command that compares only the last part of the name fails. A row that leaves it empty
    // skips that variant.
    std::string named;   // the member that names it there; empty for a record that names none
    // Check splits it at its first space and also compares it whole with the request's method and
    // target, so exactly one space belongs between the two, and a query the command added would
    // fail the row. The route need not be that of `read`: `promote` reads the deployment in dev
    // and writes the one in prod.
    std::string write;   // "METHOD /route" of its write
    // Compared as text, not as JSON, so the order of the members and the spacing count. In
    // `settings set` the stored record has no `publicBaseUrl`, and the body must still begin with
    // it. It is empty for a write that sends no body.
    std::string sent;    // the write's body over the stored record
    // The other replies the command needs, answered every time.
    std::vector<std::pair<std::string, std::string>> around = {};
    // Set, it skips the NoSpec, NullSpec and OtherKind variants, so the row runs only under
    // another name and with its nulls in place.
    bool flat = false;         // a record without a spec
    // Set, Variation serves the record as the one row of an `items` list. Under another name the
    // command then sees a list without the row it wants, which is why the two agent rows state a
    // refusal of their own in `otherName`.
    bool listed = false;       // the record is a row of the list at `read`
    // The hub's answer to the write; empty: the record as stored, as the hub answers a write of it.
    std::string reply = "";
    // The command's own refusal of a reply that names another record, where it has one: found by a
    // name, the record the list holds under another is no record of that name.
    std::optional<std::pair<int, std::string>> otherName = std::nullopt;
};

// The replies most rows share: dev is no production environment and prod is one, while the list of
// environments is empty. A row that needs an environment to be found must therefore have it read
// by its own route, not through the list.
const std::vector<std::pair<std::string, std::string>> kEnvironments = {
    {"/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})"},
    {"/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})"},
    {"/api/v1/environments", R"({"items":[]})"},
    {"/api/v1/version", R"({"productVersion":"2026.9.0"})"},
};

// The reads of a value's reach, none of which finds anything.
const std::vector<std::pair<std::string, std::string>> kReach = {
    {"/api/v1/projects/shop/integration-variables", R"({"items":[]})"},
    {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"},
    {"/api/v1/projects/shop/integrations", R"({"items":[]})"},
    {"/api/v1/projects/shop/apis", R"({"items":[]})"},
    {"/api/v1/projects/shop/api-subscriptions", R"({"items":[]})"},
    {"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[]})"},
};

// The reads around an API deployment's write: the API and the gateways that serve it.
const std::vector<std::pair<std::string, std::string>> kServed = {
    {"/api/v1/projects/p/apis/orders", R"({"id":"orders","spec":{"prefix":"orders"}})"},
    {"/api/v1/gateways?environment=dev", R"({"items":[{"id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
    {"/api/v1/gateways?environment=prod", R"({"items":[{"id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
};

// Takes the row's own replies by value, so passing `kReach` or `kServed` leaves the shared list as
// it was. `With({})` gives just the four environment and version replies.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.end(), kEnvironments.begin(), kEnvironments.end());
    return more;
}

// An API deployment as the hub answers its write.
const std::string kApiDeployment =
    R"({"kind":"api-deployment","project":"p","api":"orders","version":"1","spec":{"gateways":["a"],"definitionDigest":"sha256:fedcba9876543210ff"}})";

// The commands whose write is guarded by the revision they read.
const std::set<std::string, std::less<>> kGuarded = {
    "env set",
    "project set",
    "role set",
    "gateway set",
    "subscription set",
    "settings set",
    "entitystore policy set",
    "entitystore policy delete",
    "user set",
    "member add",
    "provider set",
    "delete mapping",
    "variable set",
    "secret set",
    "platform secret set",
    "notice set",
    "deploy --set",
    "api deploy",
    "api set-gateways",
    "api set-rules",
};

// The stored record as one variant: its spec left out, its spec null, or another record's name.
enum class Variant { NoSpec, NullSpec, OtherName, OtherKind, Nulls };

// Makes the text the hub serves for one variant. It parses the row's record anew on each call,
// changes at most one thing in it and writes it out again, so no variant sees another's change and
// a refusal can be traced to that one difference.
std::string Variation(const Command& c, Variant variant) {
    json::Value record = json::Parse(c.stored);
    // A reference into `record`. The OtherName case assigns a new value to `record`, so `members`
    // must not be used after that assignment; each case ends right after its change, and the code
    // below the switch reads only `record`.
    json::Value::Object& members = record.AsObject();
    switch (variant) {
        case Variant::NoSpec:
            members.Remove("spec");
            break;
        // Kept apart from NoSpec because a command that only asks whether the member is present
        // would accept a null one and build its write from nothing.
        case Variant::NullSpec:
            members.Set("spec", json::Value::Null());
            break;
        // The result is dereferenced without a check, so `named` must be a member the record
        // really has, and the test's loop never comes here with an empty one. For `subscription
        // set` the row says `name`, but its record also has the id `dev.p.gold`, so `id` is
        // passed; `variable set` has no id, so `name` is.
        case Variant::OtherName:
            // Its id and its name are one name: another record carries neither.
            record = *AsAnotherRecord(record, c.named == "name" && members.Find("id") ? "id" : c.named);
            break;
        // Set replaces the kind where the record states one, as `provider set` does, and adds it
        // where there was none, as in `env set`. The name and the spec stay right, so the kind is
        // the only ground for refusing the record.
        case Variant::OtherKind:
            // A kind that none of these commands writes from.
            members.Set("kind", json::Value::String("acme-account"));
            break;
        // Nothing to change: the nulls already stand in the row's stored record. It still goes
        // through the parser and the writer, like the other variants.
        case Variant::Nulls:
            break;
    }
    const std::string text = json::Write(record);
    // For a listed row the altered record is the only one in the list, so no other row can satisfy
    // the command in its place.
    return c.listed ? R"({"items":[)" + text + "]}" : text;
}

// The variant in words for the failure trace. The switch has no default, so a new enumerator
// without a case would fall through to the empty string at the end and leave its failures without
// a description.
const char* NameOf(Variant variant) {
    switch (variant) {
        case Variant::NoSpec:
            return "an object without spec";
        case Variant::NullSpec:
            return "\"spec\":null";
        case Variant::OtherName:
            return "another record's name";
        case Variant::OtherKind:
            return "a record of another kind";
        case Variant::Nulls:
            return "nulls inside lists and maps";
    }
    return "";
}

// Runs one row under one variant on its own hub and shell: script the reads and the write, run the
// line once, then judge. The four altered variants must be refused with no write sent; the Nulls
// variant must end with 0 and exactly one write whose target, body and If-Match match the row.
void Check(const Command& c, Variant variant) {
    SCOPED_TRACE(std::string(c.name) + " over " + NameOf(variant));
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // Written for every row, though only the two secret rows name it. Its content is what they
    // must send, as in `"value":"s3"`.
    shell.WriteFile("value.txt", "s3");
    const std::string stored = Variation(c, variant);
    // The quotes belong to the ETag's value and must come back unchanged in If-Match. The answer
    // stays in place for the whole run, so a command may read the record more than once and get
    // the same revision each time.
    hub.Always("GET", c.read, [stored](const RecordedRequest&) {
        return HubReply::Json(200, stored).With("ETag", "\"3\"");
    });
    // These replies carry no ETag, so an If-Match of "3" can have come only from the read of the
    // stored record, not from an environment or another record read beside it.
    for (const auto& [route, body] : c.around) {
        hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // `PUT /api/v1/notice` becomes `PUT` and `/api/v1/notice`. Without a space, both parts would
    // be the whole text.
    const std::string method = c.write.substr(0, c.write.find(' '));
    const std::string route = c.write.substr(c.write.find(' ') + 1);
    // The write is scripted for the refused variants too: a command that wrongly writes there gets
    // a good answer, and the failure shows as the write itself rather than as a missing reply. Its
    // ETag is "4", so the new revision can't be mistaken for the one that was read.
    hub.Always(method, route, [reply = c.reply.empty() ? c.stored : c.reply](const RecordedRequest&) {
        return HubReply::Json(200, reply).With("ETag", "\"4\"");
    });

    const auto run = shell.Run(c.words);

    // Everything but GET counts as a write, whatever its route, so one sent to the wrong place or
    // by an unexpected method is caught as well.
    std::vector<RecordedRequest> writes;
    for (const auto& request : hub.Requests()) {
        if (request.method != "GET") writes.push_back(request);
    }
    // Fails the row on any request it has no reply for, and names the request. For a new row this
    // tells which read is still lacking in `around`.
    for (const auto& unscripted : hub.Unscripted())
        ADD_FAILURE() << "unscripted " << unscripted.method << " " << unscripted.target;
    // The altered variants share one expectation, exit 6 with the general message, unless the row
    // has its own refusal for another name. For `agent set-projects` under another name that is
    // exit 4 and "Agent 'a1' doesn't exist."; under its other variants the row must still end with
    // 6.
    if (variant != Variant::Nulls) {
        const auto [code, said] =
            variant == Variant::OtherName && c.otherName
                ? *c.otherName
                : std::pair<int, std::string>{6, "error: Unexpected reply from the server."};
        EXPECT_EQ(run.ExitCode, code) << run.Error;
        EXPECT_TRUE(run.Error.find(said) != std::string::npos) << run.Error;
        // The text after `<<` is evaluated only when the expectation fails, so `front()` is never
        // called on an empty list here.
        EXPECT_TRUE(writes.empty()) << writes.front().method << " " << writes.front().target;
        // What follows is for the Nulls variant alone: it expects a write, which the refused
        // variants must not have.
        return;
    }
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // An ASSERT, because the lines below read `writes.front()`. It leaves only Check, so the
    // remaining variants and rows still run.
    ASSERT_EQ(writes.size(), 1u) << run.Error;
    EXPECT_EQ(writes.front().method + " " + writes.front().target, c.write);
    // The exact text shows that nothing was lost or moved. In `env set`,
    // `"jvmOptions":[null,"-X"]` must keep its null in first place while `order` goes from 1 to 5
    // and `"c":"3"` joins the properties.
    EXPECT_EQ(writes.front().body, c.sent);
    // It works both ways: a command in `kGuarded` must send the revision it read, and one outside
    // it must send none. A command that gains or loses its guard fails here until the set is
    // changed with it.
    EXPECT_EQ(writes.front().Header("If-Match"),
              kGuarded.contains(c.name) ? std::optional<std::string>("\"3\"") : std::nullopt);
}

TEST(ReadModifyWrite, EveryCommandWritesOnlyOverTheRecordItNamedAsItWasRead) {
    // The rows are filled by position: after `sent` come `around`, `flat`, `listed`, `reply` and
    // `otherName`, so a row with its own `reply` must spell out the two flags before it. What
    // `sent` holds depends on the command: `restart` reads `restartNonce` 4 and sends only 5,
    // `rollback` sends the stored `previousVersion` 1.1.0 as `version`, and `api deploy` sends the
    // spec back without its `definition`.
    const Command commands[] = {
        {"env set",
         {"env", "set", "prod", "--order", "5", "--launch-property", "c=3"},
         "/api/v1/environments/prod",
         R"({"id":"prod","spec":{"order":1,"isProduction":true,"protection":{"allowSecretReveal":false,)"
         R"("allowLatestVersion":false,"startOffline":true},"budgets":{"eventsBytes":1,"entityEventsBytes":2,)"
         R"("entityStoreBytes":3,"deadLetterBytes":4,"idempotencyBytes":5},"trustedCertificates":["A",null],)"
         R"("launchDefaults":{"properties":{"a":"1","b":null},"jvmOptions":[null,"-X"]}}})",
         "id",
         "PUT /api/v1/environments/prod",
         R"({"order":5,"isProduction":true,"protection":{"allowSecretReveal":false,"allowLatestVersion":false,)"
         R"("startOffline":true},"budgets":{"eventsBytes":1,"entityEventsBytes":2,"entityStoreBytes":3,)"
         R"("deadLetterBytes":4,"idempotencyBytes":5},"trustedCertificates":["A",null],)"
         R"("launchDefaults":{"properties":{"a":"1","b":null,"c":"3"},"jvmOptions":[null,"-X"]}})"},
        {"project set",
         {"project", "set", "shop", "--description", "d"},
         "/api/v1/projects/shop",
         R"({"id":"shop","spec":{"displayName":"S","labels":{"a":"1","b":null},"zz":[null,{"k":null}]}})",
         "id",
         "PUT /api/v1/projects/shop",
         R"({"displayName":"S","description":"d","labels":{"a":"1","b":null},"zz":[null,{"k":null}]})"},
        {"role set",
         {"role", "set", "ops", "--verbs", "read"},
         "/api/v1/roles/ops",
         R"({"id":"ops","spec":{"description":"d","verbs":["x",null]}})",
         "id",
         "PUT /api/v1/roles/ops",
         R"({"description":"d","verbs":["read"]})"},
        {"gateway set",
         {"gateway", "set", "edge", "--hostname", "web"},
         "/api/v1/gateways/edge",
         R"({"id":"edge","spec":{"environment":"dev","hostnames":["api",null],"servedBy":"site",)"
         R"("networks":["internet"],"upstreams":{"a":null}}})",
         "id",
         "PUT /api/v1/gateways/edge",
         R"({"environment":"dev","hostnames":["api",null,"web"],"servedBy":"site","networks":["internet"],)"
         R"("upstreams":{"a":null}})",
         With({})},
        {"gateway create --like",
         {"gateway", "create", "edge", "--env", "dev", "--like", "other", "--served-by", "site"},
         "/api/v1/gateways/other",
         R"({"id":"other","spec":{"networks":["10.0.0.0/8",null],"upstreams":{"networks":["a"],"b":null}}})",
         "id",
         "PUT /api/v1/gateways/edge",
         R"({"networks":["10.0.0.0/8",null],"upstreams":{"networks":["a"],"b":null},"environment":"dev",)"
         R"("servedBy":"site","default":false,"projects":[],"hostnames":[],"entrances":["site"]})",
         With({}),
         false,
         false,
         R"({"id":"edge","spec":{}})"},
        {"subscription set",
         {"subscription", "set", "p/gold", "--env", "dev", "--owner", "o2"},
         "/api/v1/environments/dev/projects/p/api-subscriptions/gold",
         R"({"project":"p","environment":"dev","name":"gold","id":"dev.p.gold","spec":{"owner":"o","apis":["a",null],)"
         R"("type":"anonymous","additionalHeaders":{"X":null}}})",
         "name",
         "PUT /api/v1/environments/dev/projects/p/api-subscriptions/gold",
         R"({"owner":"o2","apis":["a",null],"type":"anonymous","additionalHeaders":{"X":null}})",
         With({}),
         false,
         false,
         R"({"project":"p","environment":"dev","name":"gold","spec":{"owner":"o2","type":"anonymous"}})"},
        {"subscription key",
         {"subscription", "key", "p/gold", "--env", "dev", "--yes"},
         "/api/v1/environments/dev/projects/p/api-subscriptions/gold",
         R"({"project":"p","environment":"dev","name":"gold","spec":{"type":"apikey","apis":["a",null]}})",
         "name",
         "POST /api/v1/environments/dev/projects/p/api-subscriptions/gold/credential",
         R"({})",
         With({}),
         false,
         false,
         R"({"type":"apikey","secret":"k-1","issuedAt":"2026-03-01T00:00:00+00:00"})"},
        {"settings set",
         {"settings", "set", "--public-base-url", "https://hub.example", "--yes"},
         "/api/v1/settings/install",
         R"({"kind":"settings","id":"install","spec":{"bundleRetention":{"keepVersions":0},)"
         R"("twoFactorRequired":false,"allowedNetworks":["10.0.0.0/8",null],)"
         R"("launchDefaults":{"properties":{"a":null},"jvmOptions":[null]},"zz":{"k":null}}})",
         "",
         "PUT /api/v1/settings/install",
         R"({"publicBaseUrl":"https://hub.example","bundleRetention":{"keepVersions":0},)"
         R"("launchDefaults":{"properties":{"a":null},"jvmOptions":[null]},"twoFactorRequired":false,)"
         R"("allowedNetworks":["10.0.0.0/8",null],"zz":{"k":null}})",
         With({{"/api/v1/agents", R"({"items":[]})"}}),
         false,
         false,
         R"({"kind":"settings","id":"install","spec":{"publicBaseUrl":"https://hub.example"}})"},
        {"entitystore policy set",
         {"entitystore", "policy", "set", "shop/orders", "--env", "dev", "--history", "5"},
         "/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"maxBytes":1,"history":2,)"
         R"("maxValueBytes":3,"zz":[null,1]}})",
         "name",
         "PUT /api/v1/environments/dev/projects/shop/entity-store/orders/policy",
         R"({"maxBytes":1,"history":5,"maxValueBytes":3,"zz":[null,1]})",
         With({{"/api/v1/whoami", "{}"}})},
        {"user set",
         {"user", "set", "a@b.example", "--display-name", "A"},
         "/api/v1/users/u1",
         R"({"id":"u1","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example","displayName":"a",)"
         R"("passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
         R"("externalLogins":[null,{"provider":"x"}],"mappedPlatformAdmin":false}})",
         "id",
         "PUT /api/v1/users/u1",
         R"({"kind":"local","email":"a@b.example","displayName":"A","passwordResetRequired":false,)"
         R"("platformAdmin":false,"breakGlass":false,"disabled":false,"externalLogins":[null,{"provider":"x"}],)"
         R"("mappedPlatformAdmin":false})",
         With({{"/api/v1/users/_emails", R"([{"id":"u1","email":"a@b.example"}])"}}),
         false,
         false,
         R"({"id":"u1","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example","displayName":"A"}})"},
        {"member add",
         {"member", "add", "shop", "a@b.example", "--role", "viewer"},
         "/api/v1/projects/shop/members/u1",
         R"({"project":"shop","name":"u1","spec":{"role":"author","environments":["dev",null],)"
         R"("integrations":["orders"],"apis":[],"source":"local"}})",
         "name",
         "PUT /api/v1/projects/shop/members/u1",
         R"({"role":"viewer","environments":["dev",null],"integrations":["orders"],"apis":[],"source":"local"})",
         With({{"/api/v1/users/_emails", R"([{"id":"u1","email":"a@b.example"}])"}})},
        {"provider set",
         {"provider", "set", "corp", "--client-id", "c2"},
         "/api/v1/providers/corp",
         R"({"kind":"provider","name":"corp","spec":{"kind":"oidc","authority":"https://id.example",)"
         R"("clientId":"c","clientSecretRef":"shop.oidc","scopes":["openid",null],"allowedTenants":[]}})",
         "name",
         "PUT /api/v1/providers/corp",
         R"({"kind":"oidc","authority":"https://id.example","clientId":"c2","clientSecretRef":"shop.oidc",)"
         R"("scopes":["openid",null],"allowedTenants":[]})",
         With({{"/api/v1/settings/install", R"({"spec":{}})"}})},
        {"delete mapping",
         {"delete", "mapping", "m1", "--yes"},
         "/api/v1/mappings/m1",
         R"({"kind":"mapping","uid":"m1","spec":{"provider":"corp","claim":"groups","value":"admins"}})",
         "uid",
         "DELETE /api/v1/mappings/m1",
         ""},
        {"entitystore policy delete",
         {"entitystore", "policy", "delete", "shop/orders", "--env", "dev", "--yes"},
         "/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
         R"({"project":"shop","environment":"dev","name":"orders","uid":"p1","spec":{"maxBytes":1}})",
         "name",
         "DELETE /api/v1/environments/dev/projects/shop/entity-store/orders/policy",
         "",
         With({{"/api/v1/environments/dev/projects/shop/entity-store", R"({"items":[]})"}})},
        {"agent set-capabilities",
         {"agent", "set-capabilities", "a1", "os=linux"},
         "/api/v1/agents",
         R"({"id":"a1","spec":{"name":"edge","environments":["dev",null],"gateways":[null],)"
         R"("capabilities":[{"identifier":"os","value":"mac"}],"projects":["billing",null]}})",
         "id",
         "PATCH /api/v1/agents/a1",
         R"({"capabilities":[{"identifier":"os","value":"linux"}]})",
         With({{"/api/v1/agents/a1/desired", "{}"}}),
         false,
         true,
         "",
         std::pair<int, std::string>{4, "error: Agent 'a1' doesn't exist."}},
        {"agent set-projects",
         {"agent", "set-projects", "a1", "shop"},
         "/api/v1/agents",
         R"({"id":"a1","spec":{"name":"edge","environments":["dev",null],"projects":["billing",null]}})",
         "id",
         "PATCH /api/v1/agents/a1",
         R"({"projects":["shop"]})",
         With({{"/api/v1/agents/a1/desired", "{}"}}),
         false,
         true,
         "",
         std::pair<int, std::string>{4, "error: Agent 'a1' doesn't exist."}},
        {"variable set",
         {"variable", "set", "shop/x", "1"},
         "/api/v1/projects/shop/variables/x",
         R"({"project":"shop","name":"x","spec":{"description":"d","value":"0","tags":[null]}})",
         "name",
         "PUT /api/v1/projects/shop/variables/x",
         R"({"description":"d","value":"1"})",
         With(kReach)},
        {"secret set",
         {"secret", "set", "shop/x", "--from-file", "value.txt", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/secrets/x",
         R"({"project":"shop","environment":"dev","name":"x","spec":{"description":"d","keyId":"k"}})",
         "environment",
         "PUT /api/v1/environments/dev/projects/shop/secrets/x",
         R"({"description":"d","keyId":"","value":"s3"})",
         With(kReach)},
        {"platform secret set",
         {"platform", "secret", "set", "smtp", "--from-file", "value.txt"},
         "/api/v1/platform/secrets/smtp",
         R"({"name":"smtp","spec":{"keyId":"k","usedBy":[null]}})",
         "name",
         "PUT /api/v1/platform/secrets/smtp",
         R"({"keyId":"","value":"s3"})"},
        {"notice set",
         {"notice", "set", "Maintenance tonight"},
         "/api/v1/notice",
         R"({"spec":{"text":"Old","level":"info"}})",
         "",
         "PUT /api/v1/notice",
         R"({"text":"Maintenance tonight","level":"info"})",
         With({})},
        {"certificates dns set",
         {"certificates", "dns", "set", "n", "--secret", "cf-token-2"},
         "/api/v1/settings/install/certificates/dns/n",
         R"({"name":"n","provider":"cloudflare","zones":["old.example",null],"credential":"cf-token"})",
         "name",
         "PUT /api/v1/settings/install/certificates/dns/n",
         R"({"provider":"cloudflare","zones":["old.example",null],"credential":"cf-token-2"})",
         {},
         true,
         false,
         R"({"connection":{"name":"n","publicView":"internal-only"},"sentence":"Ok."})"},
        {"certificates authority set",
         {"certificates", "authority", "set", "x", "--orders", "site"},
         "/api/v1/settings/install/certificates/authorities/x",
         R"({"name":"x","acme":"https://ca.example/dir","trust":["T1",null],"names":["a.example",null],)"
         R"("orders":"backend","clientCertificates":false})",
         "name",
         "PUT /api/v1/settings/install/certificates/authorities/x",
         R"({"acme":"https://ca.example/dir","names":["a.example",null],"trust":["T1",null],"orders":"site",)"
         R"("clientCertificates":false})",
         {},
         true,
         false,
         R"({"name":"x","acme":"https://ca.example/dir","names":["a.example"],"orders":"site"})"},
        {"forwarding audit-from",
         {"forwarding", "audit-from", "now", "-y"},
         "/api/v1/forwarding",
         R"({"spec":{"revision":7,"audit":{"exporters":["siem",null]}}})",
         "",
         "POST /api/v1/forwarding/audit-from",
         R"({"now":true})",
         {},
         false,
         false,
         R"({"count":0})"},
        {"channel set",
         {"channel", "set", "shop/orders", "--description", "d"},
         "/api/v1/projects/shop/integrations/orders",
         R"({"project":"shop","name":"orders","spec":{"type":"event-channel","source":{"type":"http",)"
         R"("parameters":{"url":"https://x.example","b":null}}}})",
         "name",
         "PUT /api/v1/configuration",
         "apiVersion: duvran/v1\nkind: event-channel\nmetadata:\n  name: orders\n  project: shop\nspec:\n"
         "  type: http\n  parameters:\n    url: https://x.example\n    b: null\n  description: d\n",
         With({}),
         false,
         false,
         R"([{"kind":"event-channel","name":"orders","project":"shop","outcome":"updated"}])"},
        {"rename channel",
         {"rename", "channel", "shop/orders", "orders2"},
         "/api/v1/projects/shop/integrations/orders",
         R"({"project":"shop","name":"orders","spec":{"type":"event-channel","tags":[null]}})",
         "name",
         "PATCH /api/v1/projects/shop/integrations/orders",
         R"({"name":"orders2"})",
         With({}),
         false,
         false,
         R"({"records":[{"uid":"c1","spec":{"type":"event-channel"}}],"references":[],"warnings":[]})"},
        {"deploy --set",
         {"deploy", "shop/orders", "--env", "dev", "--version", "1.0.0", "--set", "c=3", "--no-wait"},
         "/api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"0.9.0","state":"started",)"
         R"("variableOverrides":{"a":"1","b":null}}})",
         "name",
         "PATCH /api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"version":"1.0.0","state":"started","variableOverrides":{"a":"1","b":null,"c":"3"}})",
         With({})},
        {"restart",
         {"restart", "shop/orders", "--env", "dev", "-y"},
         "/api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.0.0","state":"started",)"
         R"("restartNonce":4,"variableOverrides":{"b":null}}})",
         "environment",
         "PATCH /api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"restartNonce":5})",
         With({})},
        {"promote",
         {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"},
         "/api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.2.0","state":"started",)"
         R"("variableOverrides":{"b":null}}})",
         "environment",
         "PATCH /api/v1/environments/prod/projects/shop/deployments/orders",
         R"({"version":"1.2.0","state":"started"})",
         With({{"/api/v1/environments/prod/projects/shop/deployments/orders",
                R"({"project":"shop","environment":"prod","name":"orders","spec":{"version":"1.1.0"}})"}}),
         false,
         false,
         R"({"project":"shop","environment":"prod","name":"orders","spec":{"version":"1.2.0"}})"},
        {"rollback",
         {"rollback", "shop/orders", "--env", "dev", "--yes"},
         "/api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.2.0",)"
         R"("previousVersion":"1.1.0","variableOverrides":{"b":null}}})",
         "name",
         "PATCH /api/v1/environments/dev/projects/shop/deployments/orders",
         R"({"version":"1.1.0"})",
         With({})},
        {"undeploy --all",
         {"undeploy", "--all", "--project", "shop", "--env", "dev", "-y"},
         "/api/v1/environments/dev/projects/shop/deployments",
         R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.0.0"}})",
         "project",
         "DELETE /api/v1/environments/dev/projects/shop/deployments/orders",
         "",
         With({}),
         true,
         true},
        {"api deploy",
         {"api", "deploy", "p/orders@1", "--env", "dev", "--set", "K=V"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a",null],)"
         R"("definition":{"type":"rest"},"variableOverrides":{"A":null},"zz":[null]}})",
         "version",
         "PUT /api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"gateways":["a",null],"variableOverrides":{"A":null,"K":"V"},"zz":[null]})",
         With(kServed),
         false,
         false,
         kApiDeployment},
        {"api promote",
         {"api", "promote", "p/orders@1", "--from", "dev", "--to", "prod", "--yes"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a"],)"
         R"("definition":{"type":"rest","routes":[null]}}})",
         "environment",
         "PUT /api/v1/environments/prod/projects/p/api-deployments/orders/1",
         R"({"gateways":["a",null],"variableOverrides":{"A":null},"definition":{"type":"rest","routes":[null]}})",
         With([] {
             // `kServed` is shared by several rows, so the lambda adds to a copy. With() then puts
             // the environments after it.
             auto more = kServed;
             // The deployment already in prod, which the promotion must respect. The body sent
             // joins the two: the `definition` comes from dev, while `gateways` `["a",null]` and
             // `variableOverrides` `{"A":null}` come from this record; dev's own gateways are
             // `["a"]`, without the null.
             more.emplace_back("/api/v1/environments/prod/projects/p/api-deployments/orders/1",
                               R"({"project":"p","api":"orders","version":"1","environment":"prod",)"
                               R"("spec":{"gateways":["a",null],"variableOverrides":{"A":null}}})");
             return more;
         }()),
         false,
         false,
         kApiDeployment},
        {"api set-gateways",
         {"api", "set-gateways", "p/orders@1", "--env", "dev", "--add", "b"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a"],)"
         R"("definition":{"type":"rest"},"variableOverrides":{"A":null}}})",
         "api",
         "PUT /api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"gateways":["a","b"],"variableOverrides":{"A":null},"definition":{"type":"rest"}})",
         With(kServed),
         false,
         false,
         kApiDeployment},
        {"api set-rules",
         {"api", "set-rules", "p/orders@1", "--env", "dev", "--gateway", "a", "--networks", "10.0.0.0/8"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a"],)"
         R"("definition":{"type":"rest"},"variableOverrides":{"A":null}}})",
         "project",
         "PUT /api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"gateways":["a"],"variableOverrides":{"A":null},"definition":{"type":"rest"},)"
         R"("rules":{"a":{"networks":["10.0.0.0/8"]}}})",
         With(kServed),
         false,
         false,
         kApiDeployment},
        {"api rollback",
         {"api", "rollback", "p/orders@1", "--env", "dev"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a",null]}})",
         "version",
         "POST /api/v1/environments/dev/projects/p/api-deployments/orders/1/rollback",
         "",
         With(kServed),
         false,
         false,
         kApiDeployment},
        {"api undeploy",
         {"api", "undeploy", "p/orders@1", "--env", "dev"},
         "/api/v1/environments/dev/projects/p/api-deployments/orders/1",
         R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a",null]}})",
         "version",
         "DELETE /api/v1/environments/dev/projects/p/api-deployments/orders/1",
         "",
         With(kServed)},
        {"events resend --channel",
         {"events", "resend", "shop/orders", "--env", "dev", "--seq", "5"},
         "/api/v1/environments/dev/streams/events/events/5",
         R"({"stream":"events","seq":5,"subject":"duvran.data.dev.ev.orders.01JCH","headers":{"a":null}})",
         "seq",
         "POST /api/v1/environments/dev/streams/events/events/5/resend",
         "",
         With({{"/api/v1/records/01JCH", R"({"kind":"integration","project":"shop","name":"orders"})"}}),
         true,
         false,
         R"({"stream":"events","seq":48300})"},
        {"deadletters discard",
         {"deadletters", "discard", "--env", "dev", "--seq", "7", "-y"},
         "/api/v1/environments/dev/dead-letters/7",
         R"({"seq":7,"stream":"events","eventSeq":99,"owner":{"kind":"integration","project":"shop",)"
         R"("name":"billing"},"headers":{"a":null}})",
         "seq",
         "DELETE /api/v1/environments/dev/dead-letters/7",
         "",
         With({}),
         true},
    };
    // How many variants a row runs follows from its fields: `env set` runs all five, `notice set`
    // four, as it names no record, and `certificates dns set` two, as its record is flat.
    for (const Command& c : commands) {
        // The variants are listed by hand, so a new enumerator is tested only once it is added
        // here too.
        for (const Variant variant :
             {Variant::NoSpec, Variant::NullSpec, Variant::OtherName, Variant::OtherKind, Variant::Nulls}) {
            // A flat record keeps its members at its top, with nothing nested to leave out, and says no kind.
            if (c.flat && (variant == Variant::NoSpec || variant == Variant::NullSpec || variant == Variant::OtherKind))
                continue;
            // Such a record, as in `settings set`, `notice set` and `forwarding audit-from`, has
            // no member that could name another one, and Variation would have nothing to change.
            if (c.named.empty() && variant == Variant::OtherName) continue;
            Check(c, variant);
        }
    }
}

// Each case gives a reply that has the shape of a good one but contradicts the request in one
// member, its id, name or kind. Some of these members aren't the one the matching row above
// changes: `provider set` is tested there by `name` and here by `id`. The last case only prints,
// so it guards the output rather than a write.
TEST(ReadModifyWrite, EachReplyOfAnotherRecordOnceTakenIsRefused) {
    // Replies found to be written from, or printed, though they name another record by a name the
    // command never listed, or by the kind a record without a spec carries: each is the unexpected
    // reply now, and nothing is written from it or printed of it.
    const struct {
        const char* name;
        // The line without its format. The loop adds `-o table` or `-o json`, so a case must not
        // set one itself.
        Words words;
        std::string route;
        std::string reply;
    } cases[] = {
        {"a provider of another id",
         {"provider", "set", "corp", "--display-name", "X"},
         "/api/v1/providers/corp",
         R"({"id":"zzz","spec":{"kind":"oidc","authority":"https://other.example","clientId":"z",)"
         R"("clientSecretRef":"other.secret"}})"},
        {"an entity type's policy of another id",
         {"entitystore", "policy", "set", "fin/order", "--env", "dev", "--history", "4", "--yes"},
         "/api/v1/environments/dev/projects/fin/entity-store/order/policy",
         R"({"id":"other","spec":{"maxBytes":9999,"history":2}})"},
        {"a role of another name",
         {"role", "set", "ops", "--verbs", "read"},
         "/api/v1/roles/ops",
         R"({"name":"other","spec":{"verbs":["admin"]}})"},
        {"a platform secret of another id",
         {"platform", "secret", "set", "idp", "--from-file", "value.txt"},
         "/api/v1/platform/secrets/idp",
         R"({"id":"other","spec":{"keyId":"k9"}})"},
        {"an authority of another kind",
         {"certificates", "authority", "set", "x", "--orders", "site"},
         "/api/v1/settings/install/certificates/authorities/x",
         R"({"kind":"acme-account","name":"x","acme":"https://ca.example/dir","names":["a.example"]})"},
        {"a DNS connection of another kind",
         {"certificates", "dns", "set", "n", "--secret", "cf-token-2"},
         "/api/v1/settings/install/certificates/dns/n",
         R"({"kind":"acme-account","name":"n","provider":"cloudflare","zones":["a.example"],"credential":"cf"})"},
        {"a dead letter of another kind to resend",
         {"deadletters", "resend", "--env", "dev", "--seq", "7", "-y"},
         "/api/v1/environments/dev/dead-letters/7",
         R"({"kind":"acme-account","seq":7,"stream":"events","eventSeq":99})"},
        {"a dead letter of another kind to discard",
         {"deadletters", "discard", "--env", "dev", "--seq", "7", "-y"},
         "/api/v1/environments/dev/dead-letters/7",
         R"({"kind":"acme-account","seq":7,"stream":"events","eventSeq":99})"},
        {"an entity type's policy that is a user",
         {"describe", "entity-store-policy", "shop/orders", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
         R"({"kind":"user","id":"u1","spec":{"email":"a@b.example"}})"},
    };
    for (const auto& c : cases) {
        // Both formats are run because a record can be refused on the way to a table and still be
        // printed as JSON, or the other way round.
        for (const char* format : {"table", "json"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + format);
            // A new hub for each format, so the requests checked at the end are those of this run
            // alone.
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            shell.WriteFile("value.txt", "s3");
            // Needed by the cases with `--env dev`: with the environment readable, the run gets as
            // far as the record under test.
            for (const auto& [route, body] : kEnvironments)
                hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
            const std::string reply = c.reply;
            // The reply has an ETag as a good read would, so a missing revision can't be the
            // reason for the refusal.
            hub.Always("GET", c.route,
                       [reply](const RecordedRequest&) { return HubReply::Json(200, reply).With("ETag", "\"3\""); });
            Words words = c.words;
            words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            // The line break is part of the text looked for, so the message must end there,
            // without a detail added to the same line.
            EXPECT_NE(run.Error.find("error: Unexpected reply from the server.\n"), std::string::npos) << run.Error;
            // An opening brace in the output would mean that the foreign record was printed as
            // JSON. The error text goes to the other stream and doesn't count here.
            EXPECT_EQ(run.Out.find('{'), std::string::npos) << run.Out;
            // No write is scripted, yet the hub records whatever it takes, so even an attempted
            // one would show up here.
            for (const auto& request : hub.Requests())
                EXPECT_EQ(request.method, "GET") << request.method << " " << request.target;
        }
    }
}

// The member's limits as stored (dev only, orders only, no API), under revision 3, and the role
// change of an add that gives no limits.
struct OnMember {
    static constexpr const char* kRoute = "/api/v1/projects/shop/members/u1";
    // Served as the first read, as the record inside a conflict and as the answer to the final
    // write. Its role is `author`; the tests ask for `viewer`, so a body with `viewer` and these
    // same limits shows that only the role was changed.
    static constexpr const char* kLimited =
        R"({"project":"shop","name":"u1","spec":{"role":"author","environments":["dev"],)"
        R"("integrations":["orders"],"apis":["none"],"source":"local"}})";

    // Leaves the PUT without a reply. Each test scripts its own on `hub` before it runs the
    // command, since the answer to the write is what the tests differ in.
    OnMember() {
        OnHub(shell, hub);
        hub.Always("GET", "/api/v1/users/_emails", [](const RecordedRequest&) {
            return HubReply::Json(200, R"([{"id":"u1","email":"alice@example.com"}])");
        });
        // Queued once with On, where the directory's answer uses Always: neither test needs a
        // second read of the member, as a retry is to work from what the conflict brought.
        hub.On("GET", kRoute, HubReply::Json(200, kLimited).With("ETag", "\"3\""));
    }
    // The PUTs in the order the hub took them, so index 0 is the first try and index 1 the retry.
    std::vector<RecordedRequest> Puts() const {
        std::vector<RecordedRequest> puts;
        for (const auto& request : hub.Requests()) {
            if (request.method == "PUT") puts.push_back(request);
        }
        return puts;
    }
    // Declared before the shell, so it is built first and destroyed last.
    TestHub hub;
    TestShell shell;
};

TEST(ReadModifyWrite, AConflictIsWrittenOverOnlyWhenItCarriesTheRecordAgain) {
    // The body expected of every try: the stored spec without its envelope, with `author` replaced
    // by `viewer` and the three limits untouched. An add that gives no limits must not drop those
    // already stored.
    const std::string limited = R"({"role":"viewer","environments":["dev"],"integrations":["orders"],)"
                                R"("apis":["none"],"source":"local"})";
    {
        // The hub's refusal in the conflict's place is no member without limits: nothing more is sent,
        // and the changed revision is reported.
        OnMember on;
        // The reply carries a new ETag but no record. A retry that looked only at the status and
        // the revision would have all it needs to send again, yet it would not know the limits now
        // stored.
        on.hub.On(
            "PUT", OnMember::kRoute,
            HubReply::Json(409, R"({"code":"revision_conflict","detail":"The member changed meanwhile."})")
                .With("ETag", "\"4\""));
        const auto run = on.shell.Run({"member", "add", "shop", "alice@example.com", "--role", "viewer"});
        // A conflict that can't be resolved has its own exit code, 5, and the hub's own `detail`
        // is shown as the error.
        EXPECT_EQ(run.ExitCode, 5) << run.Error;
        EXPECT_TRUE(run.Error.starts_with("error: The member changed meanwhile.\n")) << run.Error;
        const auto puts = on.Puts();
        // Stops the test before `puts[0]` is read if nothing was sent. A count of two would mean
        // that the command retried without the record.
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].body, limited);
        EXPECT_EQ(puts[0].Header("If-Match"), "\"3\"");
    }
    {
        // The member as it is now comes with the conflict: the retry keeps its limits.
        OnMember on;
        // The replies to the PUT are taken in the order they are added here: the first try gets
        // the conflict with revision "4", the retry gets the success. Swapped, the command would
        // succeed at once and no retry would be tested.
        on.hub.On("PUT", OnMember::kRoute, HubReply::Json(409, OnMember::kLimited).With("ETag", "\"4\""));
        on.hub.On("PUT", OnMember::kRoute, HubReply::Json(200, OnMember::kLimited).With("ETag", "\"5\""));
        const auto run = on.shell.Run({"member", "add", "shop", "alice@example.com", "--role", "viewer"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const auto puts = on.Puts();
        ASSERT_EQ(puts.size(), 2u);
        // The role has to be applied again to the record from the conflict. As that record equals
        // the one first read, the body is the same as on the first try, limits included.
        EXPECT_EQ(puts[1].body, limited);
        // The retry is guarded by the revision that came with the conflict. Sending "3" again
        // would only meet the same conflict, and sending none would overwrite any change made
        // since.
        EXPECT_EQ(puts[1].Header("If-Match"), "\"4\"");
    }
}

// The five commands act on a user in different ways, but each first turns the address into an id
// through the directory. The address in the reply must be compared with the one typed; that the
// reply has a row isn't enough.
TEST(ReadModifyWrite, AUserNamedByAddressIsOnlyTheRowOfThatAddress) {
    // The directory answers with an address that only looks like the one typed: no command acts on
    // that other account.
    const std::vector<Words> commands = {
        {"delete", "user", "alice@example.com", "-y"},
        {"user", "disable", "alice@example.com"},
        {"user", "set", "alice@example.com", "--display-name", "A"},
        {"member", "remove", "shop", "alice@example.com", "--yes"},
        {"member", "add", "shop", "alice@example.com", "--role", "viewer"},
    };
    for (const Words& words : commands) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The reply holds exactly one row, so a command that simply took the first or only result
        // would delete, disable or change `u9`.
        hub.Always("GET", "/api/v1/users/_emails", [](const RecordedRequest&) {
            return HubReply::Json(200, R"([{"id":"u9","email":"alice.smith@example.com"}])");
        });
        const auto run = shell.Run(words);
        // Exit 4, not 6: the reply itself is well formed and only lacks the user asked for, so
        // this is a user not found and no unexpected reply.
        EXPECT_EQ(run.ExitCode, 4) << run.Error;
        EXPECT_TRUE(run.Error.starts_with("error: User 'alice@example.com' doesn't exist.\n")) << run.Error;
        // The whole list of requests is compared, so the lookup must be the only one: no read of
        // `u9`, and no write. The `@` of the address is sent as `%40` in the query.
        EXPECT_EQ(Sent(hub), Words{"GET /api/v1/users/_emails?email=alice%40example.com"});
    }
}

// Two situations with different messages: without `--version` the command can't tell whether
// 'latest' is allowed and explains that; with an exact version, but an environment the line didn't
// name, it gives only the general error. Both end with exit 6 and send nothing but reads.
TEST(ReadModifyWrite, LatestIsWrittenOnlyWhereTheEnvironmentSaysItIsAllowed) {
    // An environment read that doesn't read as the environment leaves its production mark unknown:
    // "latest" is refused there, with what was not written, why, and the exact version to deploy.
    const struct {
        const char* name;
        // Each is served with status 200, so only its content can give it away. The last one is
        // the most tempting: it is a complete environment with `isProduction` false, which would
        // allow 'latest' if the command didn't notice that `dev` answered for `prod`.
        const char* environment;
    } cases[] = {
        {"null", "null"},
        {"an array", "[]"},
        {"a null spec", R"({"id":"prod","spec":null})"},
        {"a mark that isn't a boolean", R"({"id":"prod","spec":{"isProduction":"yes"}})"},
        {"another environment", R"({"id":"dev","spec":{"isProduction":false}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        const std::string environment = c.environment;
        hub.Always("GET", "/api/v1/environments/prod",
                   [environment](const RecordedRequest&) { return HubReply::Json(200, environment); });
        // This read works, unlike that of the environment. It is where the refusal gets the 1.4.0
        // it proposes as the exact version to deploy.
        hub.Always("GET", "/api/v1/projects/shop/integrations/orders/versions", [](const RecordedRequest&) {
            return HubReply::Json(200,
                                  R"({"items":[{"spec":{"version":"1.4.0","bundleDigest":"sha256:a"}}]})");
        });
        // No `--version`, so the line asks for the latest one. `--yes` is given to show that a
        // confirmation in advance doesn't stand in for the unknown production mark.
        const auto run = shell.Run({"deploy", "shop/orders", "--env", "prod", "--yes", "--no-wait"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        // The text is compared from its start and over several lines, so their order and
        // indentation count. The command in the last line must be ready to run: it repeats the
        // user's integration and environment and fills in 1.4.0 from the list of versions.
        EXPECT_TRUE(
            run.Error.starts_with("error: Environment 'prod' couldn't be read, so it isn't known whether "
                                  "it allows 'latest'. Nothing was written.\n"
                                  "       Unexpected reply from the server.\n"
                                  "       To deploy the current latest version, run:\n"
                                  "         duvran deploy shop/orders --env prod --version 1.4.0\n"))
            << run.Error;
        for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
    }
    // An environment the run didn't name is written to only when its mark reads.
    TestHub hub;
    TestShell shell;
    // Set up by hand instead of with OnHub(), because here the environment `prod` must come from
    // the stored context and not from the line.
    StoreContexts(shell, {ContextOn("local", hub.Url(), std::nullopt, "prod")}, "local");
    // The key is stored under the name of the context, so the two names must stay the same.
    KeysIn(shell, {{"local", "k"}});
    hub.Always("GET", "/api/v1/environments/prod",
               [](const RecordedRequest&) { return HubReply::Json(200, "null"); });
    // The version is exact, so whether 'latest' is allowed plays no part. What is missing is
    // `--env`: the user may not know that the context points at `prod`, and without a readable
    // mark the command can't tell whether that is production.
    const auto run = shell.Run({"deploy", "shop/orders", "--version", "1.4.0", "--yes", "--no-wait"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    // The general message comes first here, without the sentence about 'latest' that the cases
    // above begin with.
    EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
    for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
}

}  // namespace
}  // namespace duvran::cli
