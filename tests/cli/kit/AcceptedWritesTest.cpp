// Every command of the program that sends a write to the hub, run whole against the test hub, whose
// every write is taken with an odd success: 204, 202 without a body, null, [], text and {}. A write
// the hub took is never told as a bare failure: the command prints its result line made of what was
// sent (exit 0), or the unreadable reply with the line that the change was applied (exit 6). The
// rows below are the list of those commands, and the test checks it against the tree: a new command
// that writes (one that takes --reason) belongs here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;
using Replies = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kApplied = "The change was applied.";
constexpr std::string_view kUnexpected = "Unexpected reply from the server.";

// One command that writes.
struct Command {
    const char* name;  // its words in the tree
    Words words;       // the line run
    // The reads it makes, "route" (a GET) or "METHOD target" (a dry run or a count, which are no
    // writes of its own), each with its answer.
    Replies reads = {};
    // A line made of what was sent, printed in the table format whatever the write's reply.
    std::string said = {};
};

// The odd answers of a write the hub took.
struct Odd {
    const char* name;
    std::function<HubReply()> reply;
};

const Odd kOdd[] = {
    {"204", [] { return HubReply::Status(204); }},
    {"202 without a body", [] { return HubReply::Status(202); }},
    {"null", [] { return HubReply::Json(200, "null"); }},
    {"[]", [] { return HubReply::Json(200, "[]"); }},
    {"text", [] { return HubReply::Json(200, "done, thanks"); }},
    {"{}", [] { return HubReply::Json(200, "{}"); }},
};

const Replies kEnvironments = {
    {"/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})"},
    {"/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})"},
    {"/api/v1/version", R"({"productVersion":"2026.9.0"})"},
};

Replies With(Replies more) {
    more.insert(more.end(), kEnvironments.begin(), kEnvironments.end());
    return more;
}

bool Writes(const RecordedRequest& request) {
    return request.method != "GET";
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
    std::size_t writes = 0;
};

Outcome Run(const Command& c, const Odd& odd, const char* format) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    shell.WriteFile("value.txt", "s3");
    shell.WriteFile("doc.yaml", "apiVersion: duvran/v1\nkind: role\nmetadata: {name: ops}\nspec: {verbs: [read]}\n");
    shell.WriteFile("orders/integration.yaml",
                    "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\n"
                    "spec:\n  camelVersion: \"4.8\"\n");
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:tick\n    steps:\n      - log: hi\n");
    for (const auto& [target, body] : With(c.reads)) {
        const std::size_t space = target.find(' ');
        const std::string method = space == std::string::npos ? "GET" : target.substr(0, space);
        const std::string route = space == std::string::npos ? target : target.substr(space + 1);
        hub.Always(method, route, [body](const RecordedRequest&) {
            return HubReply::Json(200, body).With("ETag", "\"3\"");
        });
    }
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [&odd](const RecordedRequest&) { return odd.reply(); });
    // A read no row scripts finds nothing: a command that needs it stops before it writes, which
    // the count of writes below catches.
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    Words words = c.words;
    if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
    const auto run = shell.Run(words);
    Outcome outcome{run.ExitCode, run.Out, run.Error, 0};
    for (const auto& request : hub.Requests()) {
        if (Writes(request) && !c.reads.empty()) {
            bool planned = false;
            for (const auto& [target, body] : c.reads)
                planned = planned || target == request.method + " " + request.target;
            if (planned) continue;
        }
        if (Writes(request)) ++outcome.writes;
    }
    return outcome;
}

void Check(const Command& c, const Odd& odd, const char* format) {
    SCOPED_TRACE(std::string(c.name) + " answered " + odd.name + " as " + format);
    const Outcome run = Run(c, odd, format);
    EXPECT_GT(run.writes, 0u) << "no write was sent\n" << run.out << run.error;
    const std::string said = run.out + run.error;
    if (said.find(kUnexpected) != std::string::npos) {
        EXPECT_NE(run.error.find(kApplied), std::string::npos) << run.error;
    }
    if (run.code == 0) {
        EXPECT_EQ(run.error.find("error: "), std::string::npos) << run.error;
    } else {
        EXPECT_EQ(run.code, 6) << run.out << run.error;
        EXPECT_NE(run.error.find(kApplied), std::string::npos) << run.error;
    }
    if (!c.said.empty() && std::string_view(format) == "table") {
        EXPECT_NE(said.find(c.said), std::string::npos) << run.out << run.error;
    }
}

const Replies kReach = {
    {"/api/v1/projects/shop/integration-variables", R"({"items":[]})"},
    {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"},
    {"/api/v1/projects/shop/integrations", R"({"items":[]})"},
    {"/api/v1/projects/shop/apis", R"({"items":[]})"},
    {"/api/v1/projects/shop/api-subscriptions", R"({"items":[]})"},
    {"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[]})"},
};

// The stored records the writes start from.
const std::string kAgents =
    R"({"items":[{"id":"a1","spec":{"name":"edge","host":"linux-compose","environments":["dev"],)"
    R"("capabilities":[{"identifier":"os","value":"mac"}],"projects":["billing"]}}]})";
const std::string kDeadLetter =
    R"({"seq":7,"stream":"events","eventSeq":99,"owner":{"kind":"integration","project":"shop",)"
    R"("name":"billing"}})";
const std::string kDeployment =
    R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.2.0","state":"started",)"
    R"("previousVersion":"1.1.0","restartNonce":4}})";
const std::string kApiDeployment =
    R"({"project":"p","api":"orders","version":"1","environment":"dev","spec":{"gateways":["a"],)"
    R"("definition":{"type":"rest"}}})";
const std::string kSubscription =
    R"({"project":"p","environment":"dev","name":"gold","spec":{"type":"apikey","owner":"o","apis":["a"]}})";
const std::string kResets =
    R"([{"family":"ev","project":"shop","name":"in","stream":"events","sequence":3,"events":2}])";
const std::string kUserEmails = R"([{"id":"u1","email":"a@b.example"}])";
const std::string kUser =
    R"({"id":"u1","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example","displayName":"a",)"
    R"("passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
    R"("externalLogins":[],"mappedPlatformAdmin":false}})";
const Replies kServed = {
    {"/api/v1/projects/p/apis/orders", R"({"spec":{"prefix":"orders"}})"},
    {"/api/v1/gateways?environment=dev", R"({"items":[{"id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
    {"/api/v1/gateways?environment=prod", R"({"items":[{"id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
};

Replies Joined(Replies a, const Replies& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Command> Commands() {
    const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
    const std::string apiDeployment = "/api/v1/environments/dev/projects/p/api-deployments/orders/1";
    const std::string subscription = "/api/v1/environments/dev/projects/p/api-subscriptions/gold";
    return {
        // Getting started.
        {"rename project", {"rename", "project", "shop", "store"}, {}, "project shop renamed to store"},
        {"rename environment", {"rename", "env", "dev", "test"}, {}, "renamed to test"},
        {"rename integration", {"rename", "integration", "shop/orders", "orders2"}, {}, "renamed to orders2"},
        {"rename api", {"rename", "api", "shop/orders", "orders2"}, {}, "renamed to orders2"},
        {"rename gateway", {"rename", "gateway", "edge", "edge2"}, {}, "renamed to edge2"},
        {"rename role", {"rename", "role", "ops", "ops2"}, {}, "renamed to ops2"},
        {"rename entity-store-policy", {"rename", "entity-store-policy", "shop/orders", "orders2"}, {},
         "renamed to orders2"},
        {"rename channel", {"rename", "channel", "shop/orders", "orders2"},
         {{"/api/v1/projects/shop/integrations/orders",
           R"({"project":"shop","name":"orders","spec":{"type":"event-channel"}})"}},
         "renamed to orders2"},
        {"create project", {"create", "project", "shop"}, {}, "project shop created"},
        {"create role", {"create", "role", "ops", "--verbs", "read"}, {}, "role ops created"},
        {"create environment", {"create", "env", "test"}, {}, "environment test created"},
        {"create version", {"create", "version", "shop/orders", "--camel-version", "4.8"}, {}},
        {"create channel", {"create", "channel", "shop/orders", "--type", "log-sink"}, {}},
        {"create subscription",
         {"create", "subscription", "p/gold", "--env", "dev", "--api", "a", "--type", "anonymous", "--gateway", "a"},
         {}, "subscription dev/p/gold created"},
        {"create gateway", {"create", "gateway", "edge", "--env", "dev", "--served-by", "site", "--networks", "internet"},
         {},
         "gateway edge updated"},
        {"create user", {"create", "user", "a@b.example", "--display-name", "A"},
         {{"/api/v1/users/_emails", kUserEmails}}, "user a@b.example created"},
        {"create apikey", {"create", "apikey", "--name", "ci", "--all-access"},
         {{"/api/v1/whoami", R"({"email":"a@b.example"})"}}},
        {"delete project", {"delete", "project", "shop", "-y"},
         {{"/api/v1/projects/shop/integrations", R"({"items":[]})"}, {"/api/v1/deployments?project=shop", R"({"items":[]})"}},
         "project shop deleted"},
        {"delete role", {"delete", "role", "ops", "-y"}, {}, "role ops deleted"},
        {"delete environment", {"delete", "env", "test", "-y"}, {{"DELETE /api/v1/environments/test?dryRun=true", "{}"}},
         "environment test deleted"},
        {"delete integration", {"delete", "integration", "shop/orders", "-y"},
         {{"DELETE /api/v1/projects/shop/integrations/orders?dryRun=true", "{}"}}},
        {"delete kamelet", {"delete", "kamelet", "shop/k", "-y"}, {}},
        {"delete variable", {"delete", "variable", "shop/x", "-y"}, kReach},
        {"delete secret", {"delete", "secret", "shop/x", "--env", "dev", "-y"}, kReach},
        {"delete channel", {"delete", "channel", "shop/orders", "-y"},
         {{"/api/v1/projects/shop/integrations/orders",
           R"({"project":"shop","name":"orders","spec":{"type":"event-channel"}})"},
          {"DELETE /api/v1/projects/shop/integrations/orders?dryRun=true", "{}"}}},
        {"delete api", {"delete", "api", "shop/orders", "-y"}, {}},
        {"delete apiversion", {"delete", "apiversion", "shop/orders@1", "-y"}, {}},
        {"delete subscription", {"delete", "subscription", "p/gold", "--env", "dev", "-y"}, {},
         "subscription dev/p/gold deleted"},
        {"delete gateway", {"delete", "gateway", "edge", "-y"}, {}, "gateway edge deleted"},
        {"delete agent", {"delete", "agent", "a1", "-y"}, {{"/api/v1/agents", kAgents}}},
        {"delete user", {"delete", "user", "a@b.example", "-y"}, {{"/api/v1/users/_emails", kUserEmails}},
         "user a@b.example deleted"},
        {"delete apikey", {"delete", "apikey", "k1", "-y"}, {}},
        {"delete provider", {"delete", "provider", "corp", "-y"}, {}, "provider corp deleted"},
        {"delete mapping", {"delete", "mapping", "m1", "-y"},
         {{"/api/v1/mappings/m1",
           R"({"kind":"mapping","uid":"m1","spec":{"provider":"corp","claim":"groups","value":"admins"}})"}}},
        {"delete forwarding", {"delete", "forwarding", "-y"}, {}},
        {"delete notice", {"delete", "notice", "-y"}, {}},
        // Develop, deploy and run.
        {"version create", {"version", "create", "shop/orders", "--camel-version", "4.8"}, {}},
        {"apply", {"apply", "-f", "doc.yaml"}, {}},
        {"run", {"run", "orders", "--env", "dev", "--no-logs"}, {}},
        {"invoke", {"invoke", "shop/orders", "--env", "dev", "--body", "hi", "--endpoint", "direct:in"}, {}},
        {"deploy", {"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0", "--no-wait", "-y"},
         {{deployment, kDeployment}}},
        {"promote", {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"},
         {{deployment, kDeployment},
          {"/api/v1/environments/prod/projects/shop/deployments/orders",
           R"({"project":"shop","environment":"prod","name":"orders","spec":{"version":"1.1.0"}})"}}},
        {"rollback", {"rollback", "shop/orders", "--env", "dev", "--yes"}, {{deployment, kDeployment}}},
        {"stop", {"stop", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"start", {"start", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"restart", {"restart", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"undeploy", {"undeploy", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        // Configuration.
        {"project create", {"project", "create", "shop"}, {}, "project shop created"},
        {"project set", {"project", "set", "shop", "--description", "d"},
         {{"/api/v1/projects/shop", R"({"id":"shop","spec":{"displayName":"S"}})"}}, "project shop updated"},
        {"project purge", {"project", "purge", "shop", "-y", "--no-wait"}, {}},
        {"env create", {"env", "create", "test"}, {}, "environment test created"},
        {"env set", {"env", "set", "dev", "--order", "5"},
         {{"/api/v1/environments/dev", R"({"id":"dev","spec":{"order":1,"isProduction":false}})"},
          {"/api/v1/environments/dev/streams", R"({"items":[]})"}},
         "environment dev updated"},
        {"variable set", {"variable", "set", "shop/x", "1"},
         Joined({{"/api/v1/projects/shop/variables/x", R"({"project":"shop","name":"x","spec":{"value":"0"}})"}},
                kReach)},
        {"secret set", {"secret", "set", "shop/x", "--from-file", "value.txt", "--env", "dev"},
         Joined({{"/api/v1/environments/dev/projects/shop/secrets/x",
                  R"({"project":"shop","environment":"dev","name":"x","spec":{"keyId":"k"}})"}},
                kReach)},
        // Events and data.
        {"channel create", {"channel", "create", "shop/orders", "--type", "log-sink"}, {}},
        {"channel set", {"channel", "set", "shop/orders", "--description", "d"},
         {{"/api/v1/projects/shop/integrations/orders",
           R"({"project":"shop","name":"orders","spec":{"type":"event-channel","source":{"type":"http"}}})"}}},
        {"events resend", {"events", "resend", "--env", "dev", "--stream", "events", "--seq", "5"}, {},
         "event 5 resent"},
        {"events purge", {"events", "purge", "--env", "dev", "--family", "schedule", "-y"}, {}},
        {"deadletters resend", {"deadletters", "resend", "--env", "dev", "--seq", "7", "-y"},
         {{"/api/v1/environments/dev/dead-letters/7", kDeadLetter}}, "dead letter 7 resent"},
        {"deadletters discard", {"deadletters", "discard", "--env", "dev", "--seq", "7", "-y"},
         {{"/api/v1/environments/dev/dead-letters/7", kDeadLetter}}},
        {"reader skip", {"reader", "skip", "shop/orders", "--env", "dev", "--channel", "shop/in", "-y"},
         {{"POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/skip?channel=shop%2Fin&dryRun=true",
           kResets}}},
        {"reader rewind",
         {"reader", "rewind", "shop/orders", "--env", "dev", "--channel", "shop/in", "--to-seq", "3", "-y"},
         {{"POST /api/v1/environments/dev/projects/shop/deployments/orders/readers/rewind?channel=shop%2Fin&toSeq=3&dryRun=true",
           kResets}}},
        {"entities delete", {"entities", "delete", "shop/orders", "e1", "--env", "dev", "-y"}, {}},
        {"entitystore policy set", {"entitystore", "policy", "set", "shop/orders", "--env", "dev", "--history", "5"},
         {{"/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
           R"({"project":"shop","environment":"dev","name":"orders","spec":{"maxBytes":1}})"},
          {"/api/v1/whoami", "{}"}}},
        {"entitystore policy delete", {"entitystore", "policy", "delete", "shop/orders", "--env", "dev", "--yes"},
         {{"/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
           R"({"project":"shop","environment":"dev","name":"orders","uid":"p1","spec":{"maxBytes":1}})"},
          {"/api/v1/environments/dev/projects/shop/entity-store", R"({"items":[]})"}}},
        // APIs.
        {"api deploy", {"api", "deploy", "p/orders@1", "--env", "dev", "--set", "K=V"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"api promote", {"api", "promote", "p/orders@1", "--from", "dev", "--to", "prod", "--yes"},
         Joined({{apiDeployment, kApiDeployment},
                 {"/api/v1/environments/prod/projects/p/api-deployments/orders/1",
                  R"({"project":"p","api":"orders","version":"1","environment":"prod","spec":{"gateways":["a"]}})"}},
                kServed)},
        {"api rollback", {"api", "rollback", "p/orders@1", "--env", "dev"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"api undeploy", {"api", "undeploy", "p/orders@1", "--env", "dev"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"api set-gateways", {"api", "set-gateways", "p/orders@1", "--env", "dev", "--add", "b"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"api set-rules",
         {"api", "set-rules", "p/orders@1", "--env", "dev", "--gateway", "a", "--networks", "10.0.0.0/8"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"subscription create",
         {"subscription", "create", "p/gold", "--env", "dev", "--api", "a", "--type", "apikey", "--gateway", "a"},
         {}, "subscription dev/p/gold created"},
        {"subscription set", {"subscription", "set", "p/gold", "--env", "dev", "--owner", "o2"},
         {{subscription, kSubscription}}, "subscription dev/p/gold updated"},
        {"subscription key", {"subscription", "key", "p/gold", "--env", "dev", "--yes"},
         {{subscription, kSubscription}}},
        {"subscription rotate-key", {"subscription", "rotate-key", "p/gold", "--env", "dev", "--yes"},
         {{subscription, kSubscription}}},
        {"subscription disable", {"subscription", "disable", "p/gold", "--env", "dev", "--yes"}, {},
         "subscription dev/p/gold disabled"},
        {"subscription enable", {"subscription", "enable", "p/gold", "--env", "dev", "--yes"}, {},
         "subscription dev/p/gold enabled"},
        {"gateway create", {"gateway", "create", "edge", "--env", "dev", "--served-by", "site", "--networks", "internet"},
         {},
         "gateway edge updated"},
        {"gateway set", {"gateway", "set", "edge", "--hostname", "web"},
         {{"/api/v1/gateways/edge",
           R"({"id":"edge","spec":{"environment":"dev","hostnames":["api"],"servedBy":"site"}})"}},
         "gateway edge updated"},
        // Agents.
        {"agent enrol", {"agent", "enrol", "edge", "--host", "linux-compose", "--capabilities", "environment=dev"},
         {}, "agent edge enrolled"},
        {"agent set-capabilities", {"agent", "set-capabilities", "a1", "os=linux"},
         {{"/api/v1/agents", kAgents}, {"/api/v1/agents/a1/desired", "{}"}}, "agent edge updated"},
        {"agent set-projects", {"agent", "set-projects", "a1", "shop"},
         {{"/api/v1/agents", kAgents}, {"/api/v1/agents/a1/desired", "{}"}}, "agent edge updated"},
        {"agent credentials", {"agent", "credentials", "a1", "-y"}, {{"/api/v1/agents", kAgents}}},
        {"agent drain", {"agent", "drain", "a1"}, {{"/api/v1/agents", kAgents}}, "agent edge draining"},
        {"agent undrain", {"agent", "undrain", "a1"}, {{"/api/v1/agents", kAgents}}, "agent edge updated"},
        {"agent revoke", {"agent", "revoke", "a1", "-y"}, {{"/api/v1/agents", kAgents}}},
        // Access.
        {"user create", {"user", "create", "a@b.example", "--display-name", "A"},
         {{"/api/v1/users/_emails", kUserEmails}}, "user a@b.example created"},
        {"user set", {"user", "set", "a@b.example", "--display-name", "A"},
         {{"/api/v1/users/_emails", kUserEmails}, {"/api/v1/users/u1", kUser}}, "user a@b.example updated"},
        {"user disable", {"user", "disable", "a@b.example"}, {{"/api/v1/users/_emails", kUserEmails}},
         "user a@b.example disabled"},
        {"user enable", {"user", "enable", "a@b.example"}, {{"/api/v1/users/_emails", kUserEmails}},
         "user a@b.example enabled"},
        {"user reset-password", {"user", "reset-password", "a@b.example"},
         {{"/api/v1/users/_emails", kUserEmails}}},
        {"user reset-totp", {"user", "reset-totp", "a@b.example"}, {{"/api/v1/users/_emails", kUserEmails}},
         "user a@b.example authenticator app cleared"},
        {"apikey create", {"apikey", "create", "--name", "ci", "--all-access"},
         {{"/api/v1/whoami", R"({"email":"a@b.example"})"}}},
        {"apikey revoke", {"apikey", "revoke", "k1", "-y"}, {}},
        {"member add", {"member", "add", "shop", "a@b.example", "--role", "viewer"},
         {{"/api/v1/users/_emails", kUserEmails},
          {"/api/v1/projects/shop/members/u1",
           R"({"project":"shop","name":"u1","spec":{"role":"author","source":"local"}})"}}},
        {"member remove", {"member", "remove", "shop", "a@b.example", "--yes"},
         {{"/api/v1/users/_emails", kUserEmails}}},
        {"role create", {"role", "create", "ops", "--verbs", "read"}, {}, "role ops created"},
        {"role set", {"role", "set", "ops", "--verbs", "read"},
         {{"/api/v1/roles/ops", R"({"id":"ops","spec":{"verbs":["x"]}})"}}, "role ops updated"},
        {"provider set", {"provider", "set", "corp", "--client-id", "c2"},
         {{"/api/v1/providers/corp",
           R"({"kind":"provider","name":"corp","spec":{"kind":"oidc","authority":"https://id.example",)"
           R"("clientId":"c","clientSecretRef":"shop.oidc"}})"},
          {"/api/v1/settings/install", R"({"spec":{}})"}}},
        {"mapping add", {"mapping", "add", "corp", "groups", "admins", "--grant", "shop/viewer"}, {}},
        // Administration.
        {"settings set", {"settings", "set", "--public-base-url", "https://hub.example", "--yes"},
         {{"/api/v1/settings/install", R"({"kind":"settings","spec":{"bundleRetention":{"keepVersions":0}}})"},
          {"/api/v1/agents", R"({"items":[]})"}},
         "settings installation updated"},
        {"platform secret set", {"platform", "secret", "set", "smtp", "--from-file", "value.txt"},
         {{"/api/v1/platform/secrets/smtp", R"({"name":"smtp","spec":{"keyId":"k"}})"}}},
        {"platform secret delete", {"platform", "secret", "delete", "smtp", "-y"}, {}},
        {"certificates renew", {"certificates", "renew", "--client", "shop/orders", "--env", "dev"}, {},
         "client-certificate shop/orders renewing"},
        {"certificates dns add", {"certificates", "dns", "add", "n", "--provider", "cloudflare", "--zone",
                                  "example.com", "--secret", "cf"},
         {}},
        {"certificates dns set", {"certificates", "dns", "set", "n", "--secret", "cf-token-2"},
         {{"/api/v1/settings/install/certificates/dns/n",
           R"({"name":"n","provider":"cloudflare","zones":["old.example"],"credential":"cf-token"})"}}},
        {"certificates dns test", {"certificates", "dns", "test", "n"}, {}},
        {"certificates dns remove", {"certificates", "dns", "remove", "n", "-y"},
         {{"DELETE /api/v1/settings/install/certificates/dns/n?dryRun=true",
           R"({"connection":"n","credential":"cf","names":[]})"}},
         "DNS connection n removed"},
        {"certificates authority add",
         {"certificates", "authority", "add", "x", "--acme", "https://ca.example/dir", "--names", "a.example",
          "--orders", "site"},
         {}, "certificate authority x added (signs a.example)"},
        {"certificates authority set", {"certificates", "authority", "set", "x", "--orders", "site"},
         {{"/api/v1/settings/install/certificates/authorities/x",
           R"({"name":"x","acme":"https://ca.example/dir","names":["a.example"],"orders":"backend"})"}},
         "certificate authority x changed (signs a.example)"},
        {"certificates authority remove", {"certificates", "authority", "remove", "x", "-y"}, {},
         "certificate authority x removed"},
        {"forwarding delete", {"forwarding", "delete", "-y"}, {}},
        {"forwarding audit-from", {"forwarding", "audit-from", "now", "-y"},
         {{"/api/v1/forwarding", R"({"spec":{"revision":7}})"}}},
        {"notice set", {"notice", "set", "Maintenance tonight"},
         {{"/api/v1/notice", R"({"spec":{"text":"Old","level":"info"}})"}}},
        {"notice delete", {"notice", "delete", "-y"}, {}},
    };
}

TEST(AcceptedWrites, AWriteTheHubTookIsNeverABareFailure) {
    for (const Command& c : Commands()) {
        for (const Odd& odd : kOdd) {
            Check(c, odd, "table");
            // With json the result is the reply's record: a body that is none, and one that is no
            // JSON, are the two ways it goes missing.
            if (odd.name == std::string_view("204") || odd.name == std::string_view("text")) Check(c, odd, "json");
        }
    }
}

TEST(AcceptedWrites, ALetterWhoseReplyDoesNotReadIsResentAndTheNextOneToo) {
    // A run stopped at the first odd reply leaves the rest unsent, and a re-run resends the first
    // twice: each letter is resent, and the end says which took.
    for (const char* odd : {"null", "[]", "done", "{}"}) {
        SCOPED_TRACE(odd);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        for (const char* seq : {"7", "8"}) {
            std::string letter = kDeadLetter;
            letter.replace(letter.find("7"), 1, seq);
            hub.Always("GET", std::string("/api/v1/environments/dev/dead-letters/") + seq,
                       [letter](const RecordedRequest&) { return HubReply::Json(200, letter); });
        }
        hub.Always("GET", "/api/v1/environments/dev",
                   [](const RecordedRequest&) { return HubReply::Json(200, R"({"id":"dev","spec":{}})"); });
        hub.On("POST", "/api/v1/environments/dev/dead-letters/7/resend", HubReply::Status(204));
        hub.On("POST", "/api/v1/environments/dev/dead-letters/8/resend", HubReply::Json(200, odd));
        const auto run = shell.Run({"deadletters", "resend", "--env", "dev", "--seq", "7", "--seq", "8", "-y"});
        std::size_t resends = 0;
        for (const auto& request : hub.Requests()) resends += request.method == "POST";
        EXPECT_EQ(resends, 2u);
        EXPECT_NE(run.Out.find("dead letter 7 resent"), std::string::npos) << run.Out << run.Error;
        EXPECT_NE(run.Out.find("dead letter 8 resent"), std::string::npos) << run.Out << run.Error;
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
    }
}

TEST(AcceptedWrites, AKeyShownOnceIsPrintedWhateverElseOfTheReplyDoesNotRead) {
    for (const char* format : {"table", "json"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.Always("GET", "/api/v1/whoami",
                   [](const RecordedRequest&) { return HubReply::Json(200, R"({"email":"a@b.example"})"); });
        hub.Always("GET", "/api/v1/version", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"productVersion":"2026.9.0"})");
        });
        hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, R"({"credential":"dvk_once","key":5})"));
        const auto run = shell.Run({"apikey", "create", "--name", "ci", "--all-access", "-o", format});
        EXPECT_NE(run.Out.find("dvk_once"), std::string::npos) << run.Out << run.Error;
        if (run.ExitCode != 0) {
            EXPECT_EQ(run.ExitCode, 6);
            EXPECT_NE(run.Error.find(kApplied), std::string::npos) << run.Error;
        }
    }
}

// The commands of the tree that take --reason, by their words, but for those that only read with a
// reason the hub keeps (a reveal sends no write).
std::set<std::string> WritingCommands() {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::set<std::string> found;
    const auto walk = [&](const auto& self, const cmdline::Command& command, const std::string& words) -> void {
        if (command.HasOption(*tree.Options->Common.Reason)) found.insert(words);
        for (const auto& child : command.Subcommands())
            self(self, *child, words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, *tree.Root, "");
    found.erase("secret reveal");
    return found;
}

TEST(AcceptedWrites, TheTableHoldsEveryCommandThatWrites) {
    std::set<std::string> listed;
    for (const Command& c : Commands()) listed.insert(c.name);
    const std::set<std::string> writing = WritingCommands();
    for (const std::string& words : writing)
        EXPECT_TRUE(listed.contains(words)) << "'" << words << "' writes and is not in the table";
    for (const std::string& words : listed)
        EXPECT_TRUE(writing.contains(words)) << "'" << words << "' is no command that writes";
}

}  // namespace
}  // namespace duvran::cli
