#include "cli/kit/WritingCommands.h"

#include <cctype>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/text/PercentEncoding.h"

namespace duvran::cli {

using testing::HubReply;
using testing::RecordedRequest;
using Replies = HubReads;

namespace {

const Replies kEnvironments = {
    {"/api/v1/environments/dev", R"({"apiVersion":"duvran/v1","kind":"environment","id":"dev","name":"dev","spec":{"isProduction":false}})"},
    {"/api/v1/environments/prod",
     R"({"apiVersion":"duvran/v1","kind":"environment","id":"prod","name":"prod","spec":{"isProduction":true}})"},
    {"/api/v1/version", R"({"productVersion":"2026.9.0"})"},
};

const Replies kReach = {
    {"/api/v1/projects/shop/integration-variables", R"({"items":[]})"},
    {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"},
    {"/api/v1/projects/shop/integrations", R"({"items":[]})"},
    {"/api/v1/projects/shop/apis", R"({"items":[]})"},
    {"/api/v1/projects/shop/api-subscriptions", R"({"items":[]})"},
    {"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[]})"},
};

// The ask of which of the directory's files the hub lacks.
const std::string kMissing = "POST /api/v1/projects/shop/integrations/orders/source/missing";
// The directory's declaration taken with no rows: it goes on to its upload.
const Replies kDeclared = {{"PUT /api/v1/configuration", "[]"}};

Replies Joined(Replies a, const Replies& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reach's reads, each route once: those given in place of the reach's own.
Replies Over(const Replies& reads, const Replies& with) {
    Replies all = with;
    for (const auto& read : reads) {
        bool given = false;
        for (const auto& [route, body] : with) given = given || route == read.first;
        if (!given) all.push_back(read);
    }
    return all;
}

}  // namespace

const std::set<std::string>& KeptOnce() {
    static const std::set<std::string> kinds = {"settings", "telemetry-forwarding", "notice"};
    return kinds;
}

const std::vector<std::string>& RecordNames() {
    static const std::vector<std::string> names = {"kind",    "apiVersion",  "id",  "name",    "project", "environment",
                                                   "integration", "api", "version", "stream", "seq"};
    return names;
}

std::optional<json::Value> AsAnotherRecord(const json::Value& record, std::string_view member) {
    if (!record.IsObject()) return std::nullopt;
    json::Value changed = record;
    json::Object& members = changed.AsObject();
    json::Value* named = members.Find(member);
    if (named == nullptr) return std::nullopt;
    const auto other = [](json::Value& value) {
        if (value.IsNumber()) {
            value = json::Value::Number(std::string(value.AsNumberText()) + "0");
        } else if (value.IsString() && !value.AsString().empty()) {
            value = json::Value::String("elsewhere");
        } else {
            return false;
        }
        return true;
    };
    if (member == "kind") {
        if (!named->IsString()) return std::nullopt;
        // A kind no command writes from, and another for a record that is of it.
        *named = json::Value::String(named->AsString() == "acme-account" ? "hub-networks" : "acme-account");
    } else if (member == "apiVersion") {
        *named = json::Value::String("duvran/v0");
    } else if (member == "id" || member == "name") {
        // A record the hub keeps once goes by its kind alone.
        if (const json::Value* kind = members.Find("kind"); kind != nullptr && kind->IsString() &&
                                                          KeptOnce().contains(std::string(kind->AsString())))
            return std::nullopt;
        // The record's id and name are two names of one record, a version's name its version: another
        // record is named by neither, so each it carries names another. The name beside an id is the
        // id's variant.
        if (member == "name" && members.Find("id") != nullptr) return std::nullopt;
        if (!other(*named)) return std::nullopt;
        for (const char* also : {"id", "name", "version"}) {
            if (json::Value* more = members.Find(also); more != nullptr && more != named) other(*more);
        }
    } else if (!other(*named)) {
        return std::nullopt;
    }
    return changed;
}

namespace {

void SplitInto(std::set<std::string>& names, std::string_view text, std::string_view at) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(at, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!piece.empty()) names.insert(text::PercentDecode(piece));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

}  // namespace

std::set<std::string> TypedNames(const std::vector<std::string>& words, std::string_view target) {
    std::set<std::string> names;
    for (const std::string& word : words) SplitInto(names, word, "/@=,");
    SplitInto(names, target, "/?&=");
    return names;
}

std::vector<WritingCommand> WritingCommands() {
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
           R"({"kind":"integration","project":"shop","name":"orders","spec":{"type":"event-channel"}})"}},
         "renamed to orders2"},
        {"create project", {"create", "project", "shop"}, {}, "project shop created"},
        {"create role", {"create", "role", "ops", "--verbs", "read"}, {}, "role ops created"},
        {"create environment", {"create", "env", "test"}, {}, "environment test created"},
        {"create version", {"create", "version", "shop/orders", "--camel-version", "4.8"}, {}},
        {"create channel", {"create", "channel", "shop/orders", "--type", "log-sink"}, {}},
        {"create subscription",
         {"create", "subscription", "p/gold", "--env", "dev", "--api", "a", "--type", "apikey", "--gateway", "a"},
         {}, "subscription dev/p/gold created"},
        {"create gateway", {"create", "gateway", "edge", "--env", "dev", "--served-by", "site", "--networks", "internet"},
         {},
         "gateway edge updated"},
        {"create user", {"create", "user", "a@b.example", "--display-name", "A"},
         {{"/api/v1/users/_emails", kUserEmails}}, "user a@b.example created"},
        {"create apikey", {"create", "apikey", "--name", "ci", "--all-access"},
         {{"/api/v1/whoami", R"({"email":"a@b.example"})"}}},
        {"delete project", {"delete", "project", "shop", "-y"},
         {{"/api/v1/projects/shop/integrations",
           R"({"items":[{"kind":"integration","id":"shop.orders","project":"shop","name":"orders","spec":{}}]})"},
          {"/api/v1/deployments?project=shop",
           R"({"items":[{"environment":"dev","project":"shop","name":"orders","type":"integration"}]})"}},
         "project shop deleted"},
        {"delete role", {"delete", "role", "ops", "-y"}, {}, "role ops deleted"},
        {"delete environment", {"delete", "env", "test", "-y"}, {{"DELETE /api/v1/environments/test?dryRun=true", "{}"}},
         "environment test deleted"},
        {"delete integration", {"delete", "integration", "shop/orders", "-y"},
         {{"DELETE /api/v1/projects/shop/integrations/orders?dryRun=true", kDeletePlan}}},
        {"delete kamelet", {"delete", "kamelet", "shop/k", "-y"}, {}},
        {"delete variable", {"delete", "variable", "shop/x", "-y"}, kReach},
        {"delete secret", {"delete", "secret", "shop/x", "--env", "dev", "-y"}, kReach},
        {"delete channel", {"delete", "channel", "shop/orders", "-y"},
         {{"/api/v1/projects/shop/integrations/orders",
           R"({"kind":"integration","project":"shop","name":"orders","spec":{"type":"event-channel"}})"},
          {"DELETE /api/v1/projects/shop/integrations/orders?dryRun=true", kDeletePlan}}},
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
        {"run", {"run", "orders", "--env", "dev", "--no-logs"}, {{kMissing, "[]"}}, {}, kDeclared},
        {"invoke", {"invoke", "shop/orders", "--env", "dev", "--body", "hi", "--endpoint", "direct:in"}, {}, {}, {},
         "0 failed in "},
        {"deploy", {"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0", "--no-wait", "-y"},
         {{deployment, kDeployment}}},
        {"promote", {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"},
         {{deployment, kDeployment},
          {"/api/v1/environments/prod/projects/shop/deployments/orders",
           R"({"kind":"deployment","id":"prod.shop.orders","project":"shop","environment":"prod","name":"orders",)"
           R"("integration":"orders","spec":{"version":"1.1.0"}})"}}},
        {"rollback", {"rollback", "shop/orders", "--env", "dev", "--yes"}, {{deployment, kDeployment}}},
        {"stop", {"stop", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"start", {"start", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"restart", {"restart", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        {"undeploy", {"undeploy", "shop/orders", "--env", "dev", "-y"}, {{deployment, kDeployment}}},
        // Configuration.
        {"project create", {"project", "create", "shop"}, {}, "project shop created"},
        {"project set", {"project", "set", "shop", "--description", "d"},
         {{"/api/v1/projects/shop", R"({"apiVersion":"duvran/v1","kind":"project","id":"shop","name":"shop","spec":{"displayName":"S"}})"}},
         "project shop updated"},
        {"project purge", {"project", "purge", "shop", "-y", "--no-wait"}, {}},
        {"env create", {"env", "create", "test"}, {}, "environment test created"},
        {"env set", {"env", "set", "dev", "--order", "5"},
         {{"/api/v1/environments/dev",
           R"({"kind":"environment","id":"dev","name":"dev","spec":{"order":1,"isProduction":false}})"},
          {"/api/v1/environments/dev/streams",
           R"({"items":[{"stream":"events","owner":{"kind":"channel","project":"shop"},"bytes":1,"maxBytes":2}]})"}},
         "environment dev updated"},
        {"variable set", {"variable", "set", "shop/x", "1"},
         Joined({{"/api/v1/projects/shop/variables/x", R"({"kind":"variable","id":"x","project":"shop","name":"x","spec":{"value":"0"}})"}},
                kReach)},
        {"secret set", {"secret", "set", "shop/x", "--from-file", "value.txt", "--env", "dev"},
         Joined({{"/api/v1/environments/dev/projects/shop/secrets/x",
                  R"({"kind":"secret","id":"x","project":"shop","environment":"dev","name":"x","spec":{"keyId":"k"}})"}},
                kReach)},
        // Events and data.
        {"channel create", {"channel", "create", "shop/orders", "--type", "log-sink"}, {}},
        {"channel set", {"channel", "set", "shop/orders", "--description", "d"},
         {{"/api/v1/projects/shop/integrations/orders",
           R"({"kind":"integration","project":"shop","name":"orders","spec":{"type":"event-channel","source":{"type":"http"}}})"}}},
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
           R"({"kind":"entity-store-policy","id":"dev.shop.orders","project":"shop","environment":"dev","name":"orders",)"
           R"("spec":{"maxBytes":1}})"},
          {"/api/v1/whoami", "{}"}}},
        {"entitystore policy delete", {"entitystore", "policy", "delete", "shop/orders", "--env", "dev", "--yes"},
         {{"/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
           R"({"kind":"entity-store-policy","id":"dev.shop.orders","project":"shop","environment":"dev","name":"orders",)"
           R"("uid":"p1","spec":{"maxBytes":1}})"},
          {"/api/v1/environments/dev/projects/shop/entity-store",
           R"({"items":[{"project":"shop","type":"orders","bytes":1,"entities":1}]})"}}},
        // APIs.
        {"api deploy", {"api", "deploy", "p/orders@1", "--env", "dev", "--set", "K=V"},
         Joined({{apiDeployment, kApiDeployment}}, kServed), {}, {{"PUT " + apiDeployment, kApiDeployment}}},
        {"api promote", {"api", "promote", "p/orders@1", "--from", "dev", "--to", "prod", "--yes"},
         Joined({{apiDeployment, kApiDeployment},
                 {"/api/v1/environments/prod/projects/p/api-deployments/orders/1",
                  R"({"kind":"api-deployment","project":"p","api":"orders","version":"1","environment":"prod","spec":{"gateways":["a"]}})"}},
                kServed),
         {},
         {{"PUT /api/v1/environments/prod/projects/p/api-deployments/orders/1",
           R"({"kind":"api-deployment","project":"p","api":"orders","version":"1","environment":"prod","spec":{"gateways":["a"]}})"}}},
        {"api rollback", {"api", "rollback", "p/orders@1", "--env", "dev"},
         Joined({{apiDeployment, kApiDeployment}}, kServed), {}, {{"POST " + apiDeployment + "/rollback", kApiDeployment}}},
        {"api undeploy", {"api", "undeploy", "p/orders@1", "--env", "dev"},
         Joined({{apiDeployment, kApiDeployment}}, kServed)},
        {"api set-gateways", {"api", "set-gateways", "p/orders@1", "--env", "dev", "--add", "b"},
         Joined({{apiDeployment, kApiDeployment}}, kServed), {}, {{"PUT " + apiDeployment, kApiDeployment}}},
        {"api set-rules",
         {"api", "set-rules", "p/orders@1", "--env", "dev", "--gateway", "a", "--networks", "10.0.0.0/8"},
         Joined({{apiDeployment, kApiDeployment}}, kServed), {}, {{"PUT " + apiDeployment, kApiDeployment}}},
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
           R"({"kind":"gateway","id":"edge","name":"edge","spec":{"environment":"dev","hostnames":["api"],"servedBy":"site"}})"}},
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
           R"({"kind":"member","id":"shop.u1","project":"shop","name":"u1","spec":{"role":"author","source":"local"}})"}}},
        {"member remove", {"member", "remove", "shop", "a@b.example", "--yes"},
         {{"/api/v1/users/_emails", kUserEmails}}},
        {"role create", {"role", "create", "ops", "--verbs", "read"}, {}, "role ops created"},
        {"role set", {"role", "set", "ops", "--verbs", "read"},
         {{"/api/v1/roles/ops", R"({"kind":"role","id":"ops","name":"ops","spec":{"verbs":["x"]}})"}}, "role ops updated"},
        {"provider set", {"provider", "set", "corp", "--client-id", "c2"},
         {{"/api/v1/providers/corp",
           R"({"apiVersion":"duvran/v1","kind":"provider","id":"corp","name":"corp","spec":{"kind":"oidc","authority":"https://id.example",)"
           R"("clientId":"c","clientSecretRef":"shop.oidc"}})"},
          {"/api/v1/settings/install", R"({"kind":"settings","id":"install","spec":{}})"}},
         {},
         {{"PUT /api/v1/providers/corp", R"({"kind":"provider","id":"corp","name":"corp","spec":{"kind":"oidc"}})"}}},
        {"mapping add", {"mapping", "add", "corp", "groups", "admins", "--grant", "shop/viewer"}, {}},
        // Administration.
        {"settings set", {"settings", "set", "--public-base-url", "https://hub.example", "--yes"},
         {{"/api/v1/settings/install", R"({"kind":"settings","id":"install","spec":{"bundleRetention":{"keepVersions":0}}})"},
          {"/api/v1/agents", R"({"items":[]})"}},
         "settings installation updated"},
        {"platform secret set", {"platform", "secret", "set", "smtp", "--from-file", "value.txt"},
         {{"/api/v1/platform/secrets/smtp",
           R"({"kind":"platform-secret","id":"smtp","name":"smtp","spec":{"keyId":"k"}})"}}},
        {"platform secret delete", {"platform", "secret", "delete", "smtp", "-y"}, {}},
        {"certificates renew", {"certificates", "renew", "--client", "shop/orders", "--env", "dev"}, {},
         "client-certificate shop/orders renewing"},
        {"certificates dns add", {"certificates", "dns", "add", "n", "--provider", "cloudflare", "--zone",
                                  "example.com", "--secret", "cf"},
         {}},
        {"certificates dns set", {"certificates", "dns", "set", "n", "--secret", "cf-token-2"},
         {{"/api/v1/settings/install/certificates/dns/n",
           R"({"name":"n","provider":"cloudflare","zones":["old.example"],"credential":"cf-token"})"}}},
        // The hub keeps the test's outcome on the connection.
        {"certificates dns test", {"certificates", "dns", "test", "n"}, {}, {},
         {{"POST /api/v1/settings/install/certificates/dns/n/test",
           R"({"connection":{"name":"n","provider":"cloudflare","zones":["example.com"],"credential":"cf",)"
           R"("publicView":"public"},"sentence":"Fine."})"}}},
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
         {{"/api/v1/forwarding", R"({"kind":"telemetry-forwarding","spec":{"revision":7}})"}}},
        {"notice set", {"notice", "set", "Maintenance tonight"},
         {{"/api/v1/notice", R"({"kind":"notice","spec":{"text":"Old","level":"info"}})"}}},
        {"notice delete", {"notice", "delete", "-y"}, {}},
    };
}

std::vector<WritingCommand> WritingInvocations() {
    std::vector<WritingCommand> all = WritingCommands();
    const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
    // The one deployment a value reaches: its version reads the value.
    const Replies reached = {
        {"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[)" + kDeployment + "]}"},
        {"/api/v1/projects/shop/integrations/orders/versions/1.2.0",
         R"({"kind":"integration-version","project":"shop","name":"1.2.0","integration":"orders","version":"1.2.0",)"
         R"("spec":{"version":"1.2.0","variableNames":["x"],"secretNames":["x"]}})"},
    };
    const auto event = [](const char* seq) {
        return std::pair<std::string, std::string>{
            std::string("/api/v1/environments/dev/streams/events/events/") + seq,
            std::string(R"({"stream":"events","seq":)") + seq +
                R"(,"subject":"duvran.data.dev.ev.orders.01JCH"})"};
    };
    const std::pair<std::string, std::string> channel = {
        "/api/v1/records/01JCH", R"({"kind":"integration","project":"shop","name":"orders"})"};
    std::string letter8 = kDeadLetter;
    letter8.replace(letter8.find("7"), 1, "8");
    all.push_back({"create gateway --like",
                   {"create", "gateway", "edge2", "--env", "dev", "--served-by", "site", "--networks",
                    "internet", "--like", "edge"},
                   {{"/api/v1/gateways/edge",
                     R"({"kind":"gateway","id":"edge","spec":{"environment":"dev","hostnames":["api"],)"
                     R"("servedBy":"site","callerLimit":{"requests":5,"per":"1m"}}})"}}});
    all.push_back(
        {"deploy --set",
         {"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0", "--set", "c=3", "--no-wait", "-y"},
         {{deployment, kDeployment}}});
    all.push_back({"undeploy --all",
                   {"undeploy", "--all", "--project", "shop", "--env", "dev", "-y"},
                   {{"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[)" + kDeployment + "]}"}}});
    all.push_back({"events resend --channel",
                   {"events", "resend", "shop/orders", "--env", "dev", "--seq", "5"},
                   {event("5"), channel}});
    all.push_back({"events resend --channel --seq --seq",
                   {"events", "resend", "shop/orders", "--env", "dev", "--seq", "5", "--seq", "6"},
                   {event("5"), event("6"), channel},
                   "event 5 resent"});
    all.push_back({"deadletters resend --seq --seq",
                   {"deadletters", "resend", "--env", "dev", "--seq", "7", "--seq", "8", "-y"},
                   {{"/api/v1/environments/dev/dead-letters/7", kDeadLetter},
                    {"/api/v1/environments/dev/dead-letters/8", letter8}},
                   "dead letter 7 resent"});
    all.push_back({"variable set --restart",
                   {"variable", "set", "shop/x", "1", "--env", "dev", "--restart", "-y"},
                   Joined({{"/api/v1/projects/shop/variables/x",
                            R"({"kind":"variable","project":"shop","name":"x","spec":{"value":"0"}})"}},
                          Over(kReach, reached))});
    all.push_back({"secret set --restart",
                   {"secret", "set", "shop/x", "--from-file", "value.txt", "--env", "dev", "--restart", "-y"},
                   Joined({{"/api/v1/environments/dev/projects/shop/secrets/x",
                            R"({"kind":"secret","id":"x","project":"shop","environment":"dev","name":"x",)"
                            R"("spec":{"keyId":"k"}})"}},
                          Over(kReach, reached))});
    all.push_back({"apply --prune", {"apply", "-f", "doc.yaml", "--prune", "team", "--env", "dev", "-y"}, {}});
    // An integration directory: its declaration is written first, and the hub is asked which of its
    // files it lacks before they and the source that publishes them are sent.
    all.push_back({"apply --directory", {"apply", "-f", "orders"}, {{kMissing, "[]"}}, {}, kDeclared});
    return all;
}

std::vector<AskingRead> AskingReads() {
    return {
        {"apply --directory", {"apply", "-f", "orders"}, kMissing, "PUT /api/v1/configuration"},
        {"run", {"run", "orders", "--env", "dev", "--no-logs"}, kMissing, "PUT /api/v1/configuration"},
    };
}

const HubReads& CommonReads() {
    return kEnvironments;
}

void WriteRowFiles(testing::TestShell& shell) {
    shell.WriteFile("value.txt", "s3");
    shell.WriteFile("doc.yaml", "apiVersion: duvran/v1\nkind: role\nmetadata: {name: ops}\nspec: {verbs: [read]}\n");
    shell.WriteFile("orders/integration.yaml",
                    "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\n"
                    "spec:\n  camelVersion: \"4.8\"\n");
    shell.WriteFile("orders/route.camel.yaml", "- from:\n    uri: timer:tick\n    steps:\n      - log: hi\n");
}

RowWorld::RowWorld(const std::function<void(testing::TestShell&)>& more, std::optional<std::string> project) {
    OnHub(shell_, hub_, std::move(project));
    WriteRowFiles(shell_);
    if (more) more(shell_);
    shell_.KeepForRunsAnew();
}

testing::TestHub& RowWorld::Fresh() {
    hub_.Reset();
    return hub_;
}

testing::RunResult RowWorld::Run(const std::vector<std::string>& words) {
    return shell_.RunAnew(words);
}

void AnswerReads(testing::TestHub& hub, const HubReads& reads) {
    HubReads all = reads;
    all.insert(all.end(), kEnvironments.begin(), kEnvironments.end());
    for (const auto& [target, body] : all) {
        const std::size_t space = target.find(' ');
        const std::string method = space == std::string::npos ? "GET" : target.substr(0, space);
        const std::string route = space == std::string::npos ? target : target.substr(space + 1);
        hub.Always(method, route, [body](const RecordedRequest&) {
            return HubReply::Json(200, body).With("ETag", "\"3\"");
        });
    }
}

void TakeEveryWrite(testing::TestHub& hub, const std::string& body) {
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
}

std::string TestNameOf(std::string_view name) {
    std::string test;
    for (const char ch : name) test += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return test;
}

bool IsPlannedRead(const WritingCommand& command, const RecordedRequest& request) {
    for (const auto& [target, body] : command.reads)
        if (target == request.method + " " + request.target) return true;
    return false;
}

std::set<std::string> CommandsOfTheTree(
    const std::function<bool(const cmdline::Command&, const TreeOptions&)>& keep) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::set<std::string> found;
    const auto walk = [&](const auto& self, const cmdline::Command& command, const std::string& words) -> void {
        if (command.GetAction() && !words.empty() && (!keep || keep(command, *tree.Options))) found.insert(words);
        for (const auto& child : command.Subcommands())
            self(self, *child, words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, *tree.Root, "");
    return found;
}

std::set<std::string> WritingCommandsOfTheTree() {
    auto found = CommandsOfTheTree([](const cmdline::Command& command, const TreeOptions& options) {
        return command.HasOption(*options.Common.Reason);
    });
    found.erase("secret reveal");
    for (const AskingRead& ask : AskingReads())
        if (ask.write.empty()) found.erase(ask.name);
    return found;
}

}  // namespace duvran::cli
