/*
 * Builds the table of commands that print what the hub replies, and runs one row of it against a
 * test hub, with one reply replaced or failing if the caller asks. Writing commands come from
 * shared tables and are adjusted by name, while reading commands are written out here.
 * PrintingCommands joins them, notes the fields a command shows on purpose, and last turns the @S
 * marks into the secret. RunPrinting registers a row's replies, runs its words and hands back the
 * exit code, both outputs and the requests. The table is built once, and one test world is kept
 * between runs.
 */
#include "cli/kit/PrintedReplies.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Writer.h"
#include "platform/text/Base64.h"
#include "support/TestCertificates.h"

namespace duvran::cli {

using testing::HubReply;

namespace {

// The rows' texts write a secret as "@S".
std::string S(std::string text) {
    // Goes through the text from left to right and replaces mark after mark. In "x@Sy@S" the first
    // is found at 1, and the search goes on behind the secret put in there, so it finds the second
    // one character later. A text without a mark comes back as it was.
    for (std::size_t at = text.find("@S"); at != std::string::npos; at = text.find("@S", at)) {
        text.replace(at, 2, kSecret);
        // Steps over what was just put in, so the secret itself is never searched and the loop
        // ends whatever its text is.
        at += kSecret.size();
    }
    return text;
}

// Fills in the bodies alone. The targets stay as they are, because they are compared with what the
// command asks for and hold no marks.
HubReads Marked(HubReads reads) {
    for (auto& [target, body] : reads) body = S(std::move(body));
    return reads;
}

// The agent has an id, a1, and a name, edge, so rows can call it by either: the agent logs rows
// say edge, the describe agent row says a1. Its two token hashes are both marked, the present one
// and the previous one.
const std::string kAgentsHolding =
    R"({"items":[{"id":"a1","spec":{"name":"edge","host":"linux-compose","ingestTokenHash":"@S",)"
    R"("previousIngestTokenHash":"@S","environments":["dev"],"projects":["billing"]}}]})";
// A bare array, without the items envelope that most lists here have. Its id u1 leads to the
// record at /api/v1/users/u1 in the describe user row, and is also the member's name in the member
// rows.
const std::string kUsers = R"([{"id":"u1","email":"a@b.example"}])";
// Serves in three shapes: alone as one user's record, inside items for the list of users, and as
// the answer to writes that change a user. Both passwordHash and totp are marked, so a command
// that prints the spec whole would show the secret in each shape.
const std::string kUserHolding =
    R"({"id":"u1","spec":{"kind":"local","email":"a@b.example","displayName":"a","passwordHash":"@S",)"
    R"("totp":"@S","disabled":false},"lockedUntil":null})";
// Here the secret lies deeper than a field of the spec: it is the key of an entry in an array.
// Leaving out secret fields at the top level alone would not keep it from the output.
const std::string kGatewayHolding =
    R"({"id":"edge","spec":{"environment":"dev","hostnames":["api.example.com"],"servedBy":"site",)"
    R"("serverCertificates":[{"name":"api","chain":"c","key":"@S"}]}})";
// The marked key sits in an array two objects below the spec. The same record answers the settings
// rows, describe environment and settings set, so a change to its shape reaches all of them.
const std::string kSettingsHolding =
    R"({"kind":"settings","id":"install","spec":{"publicBaseUrl":"https://hub.example",)"
    R"("certificates":{"hubCertificates":[{"name":"a","chain":"c","key":"@S"}],)"
    R"("authorities":[{"name":"ca","acme":"https://ca.example/dir","externalAccount":{"keyId":"i","key":"eab"}}]}}})";
// Two entries of different kinds, so that a certificate can be looked up in either way:
// api.example.com is a gateway's hostname, used by the renewal row among the readers, and orders
// is a client certificate, which belongs to a project, an API and an environment.
const std::string kCertificates =
    R"({"certificates":[{"name":"api.example.com","kind":"gateway","usedBy":"gateway edge","gateway":"edge",)"
    R"("state":"issued","fingerprint":"ab"},{"name":"orders","kind":"client","project":"shop","api":"pay",)"
    R"("environment":"dev","state":"issued"}]})";
// One record without an envelope; the rows that need a list wrap it in items. Its project, name
// and environment are those the rows ask for, shop/orders in dev.
const std::string kDeploymentRow =
    R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"1.2.0","state":"started"}})";
// Used alone where a command reads the one integration, and inside items where it lists those of
// the project.
const std::string kIntegration =
    R"({"project":"shop","name":"orders","spec":{"type":"integration","camelVersion":"4.8"}})";
// The to field here decides what the metrics command asks next. Its first request has no end, and
// the later ones carry this to in the query, written with seven decimals and with %3A for the
// colons. Change it and the targets of the metrics row have to change too.
const std::string kSummary =
    R"({"from":"2026-01-01T00:00:00Z","to":"2026-01-01T01:00:00Z","values":{"calls":3},)"
    R"("rows":[{"labels":{"route":"r1","counter":"exchanges"},"values":{"calls":3}}]})";
// The times and values are arrays side by side, one value for each time, so they have to stay of
// equal length.
const std::string kChart =
    R"({"name":"storage","unit":"bytes","series":[{"labels":{"name":"a"},"times":[1767225600],"values":[1.5]}]})";

// Log lines as the hub's log store hands them out, one JSON record each: a page holds one a line, a
// followed stream one an event.
const std::string kLogLine =
    R"({"_id":"x1","_time":"2026-01-05T10:00:00Z","severity_text":"info","service.name":"shop/orders",)"
    R"("duvran.project.name":"shop","camel.routeId":"r1","duvran.agent.id":"a1","_msg":"Started orders",)"
    R"("exception.message":"none","http":{"route":"/orders"}})";
// The counterpart to kLogLine: it has its level as a number and no severity_text, and it lacks the
// service, route and agent, so the printing also meets a line where these are absent.
const std::string kOtherLogLine = R"({"_id":"x2","_time":"2026-01-05T10:00:01Z","severity_number":17,"_msg":"Delivered 3"})";
// Each record ends with a line break, the last one too.
const std::string kLogPage = kLogLine + "\n" + kOtherLogLine + "\n";
// The same two records as a stream of server-sent events: each is a data line, and the blank line
// after it ends the event. Without the second line break the record before it would not be
// complete.
const std::string kLogEvents = "data: " + kLogLine + "\n\n" + "data: " + kOtherLogLine + "\n\n";

// An event's body: JSON text, sent as its bytes.
const std::string kEventBody = text::Base64Encode(R"({"order":{"id":"o1","lines":["a","b"],"note":"n"}})");

// The platform authority's view, with the authority's key beside it.
std::string AuthorityView() {
    // Made on the first call and kept, so the later calls give the same certificate and don't
    // generate another.
    static const testing::TestAuthority authority = testing::TestAuthority::Root("Platform CA");
    // The certificate is a PEM text with line breaks, which JSON does not allow raw in a string.
    // The writer escapes them and adds the quotes, which is why none stand around it here.
    return R"({"certificate":)" + json::Write(json::Value::String(authority.Own().certificatePem)) +
           R"(,"names":["a.example"],"key":"@S","privateKey":"@S"})";
}

// An array with one outcome for each document applied, not an object: the answer for apply and for
// the version and channel commands, and for the apply step of run.
const std::string kApplied =
    R"([{"kind":"integration","name":"orders","project":"shop","outcome":"updated"}])";
// Unlike the agent in the list, this one also has earlierIngestTokenHashes, an array of plain
// texts, so a secret also stands where it has no field name of its own.
const std::string kAgentHolding =
    R"({"id":"a1","spec":{"name":"edge","host":"linux-compose","ingestTokenHash":"@S",)"
    R"("previousIngestTokenHash":"@S","earlierIngestTokenHashes":["@S"],"environments":["dev"]}})";
// Three hashes under one credential object, all marked. The record is both what the subscription
// commands read before they write and what most of their writes answer.
const std::string kSubscriptionHolding =
    R"({"project":"p","environment":"dev","name":"gold","spec":{"type":"apikey","owner":"o","apis":["a"],)"
    R"("credential":{"apiKeyHash":"@S","basicHash":"@S","queryParameterHash":"@S"}}})";
const std::string kResetLink = R"({"url":"https://hub.example/set?t=1","expiresAt":"2026-01-02T00:00:00Z"})";
// Two kinds of secret in one reply: the hash is marked and should not be printed, while credential
// is the new key itself, which PrintingCommands lists as shown on purpose.
const std::string kMintedKey =
    R"({"key":{"id":"k1","spec":{"name":"ci","hash":"@S"}},"credential":"dvk_once"})";
// The secret is written out and not marked, because the commands that issue a key show it; the
// revealed table names this field for them.
const std::string kIssued = R"({"type":"apikey","secret":"sk_once","issuedAt":"2026-01-05T10:00:00Z"})";
// The keys of files are file names and not field names, and the marked text is a file's content.
const std::string kBundle = R"({"agentId":"a1","files":{"agent.env":"@S"},"withdrawalPending":false})";
// The connection alone; the three commands that print it have it wrapped in an answer with a
// sentence beside it.
const std::string kDnsConnection =
    R"({"name":"n","provider":"cloudflare","zones":["example.com"],"credential":"cf","publicView":"public"})";
const std::string kAuthority =
    R"({"name":"x","acme":"https://ca.example/dir","names":["a.example"],"orders":"site",)"
    R"("externalAccount":{"keyId":"i","key":"eab"}})";

using Adjust = std::function<void(PrintingCommand&)>;

// Makes the plainest adjustment: it sets the answer to the row's writes and leaves its reads, its
// named writes and its notes alone.
Adjust Answer(std::string answer) {
    // Holds its own copy of the text and copies it again into the row, so marking or replacing a
    // row's answer later does not change the table.
    return [answer](PrintingCommand& c) { c.answer = answer; };
}

// What the writers' rows need beyond the reads they share with the accepted-writes table: the
// answers their writes print from, and their stored records with the secrets they hold.
const std::map<std::string, Adjust, std::less<>>& WriterAdjustments() {
    // The issued key is shown once, on purpose: it stands in its answer as the text it is.
    const auto subscription = [](std::string answer, bool issues = false) {
        // Makes the adjustment for a subscription command. The answer goes to the row's writes in
        // general; with issues set, the request for the credential gets a reply of its own,
        // because creating takes two steps whose replies differ.
        return [answer, issues](PrintingCommand& c) {
            // The stored subscription may come from the shared table without its hashes. Where the
            // row reads gold, this puts the record with the marked hashes in its place, so the
            // secret can also reach the command through what it reads.
            for (auto& [target, body] : c.reads)
                if (target.ends_with("/api-subscriptions/gold")) body = kSubscriptionHolding;
            c.answer = answer;
            // This replaces the row's named writes and does not add to them. The creation itself
            // still gets the general answer, the subscription, and only the POST to credential
            // gets kIssued.
            if (issues)
                c.writes = {
                    {"POST /api/v1/environments/dev/projects/p/api-subscriptions/gold/credential", kIssued}};
        };
    };
    // For commands whose output isn't made from the reply. The row stays in the table with its
    // reason, so it still can be run; its answer is left as it was.
    const auto unprinted = [](const char* why) { return [why](PrintingCommand& c) { c.unprinted = why; }; };
    const auto bundle = [](PrintingCommand& c) {
        // The two agent commands that hand out a bundle share this adjustment, so both have the
        // same reply, the same exemption for file names and the same reason.
        c.answer = kBundle;
        // The bundle's files are written to the folder, never printed: their names are files'.
        c.asSent = {"files"};
        // A reason and not a flag, so whoever reads the row sees why its reply is not looked for
        // in the output.
        c.unprinted = "writes the site bundle into a folder and prints its lines, not the reply";
    };
    // The user written first, then its link.
    const auto created = [](PrintingCommand& c) {
        // The link is the general answer, and the POST that creates the user is named with the
        // user's record as its reply. Any write but that one therefore gets the link, which makes
        // the order of the two steps visible in the replies.
        c.answer = kResetLink;
        c.writes = {{"POST /api/v1/users", kUserHolding}};
    };
    // A deployment's write is answered with the deployment written: another's answer is no result.
    const auto deployment = [](const char* environment) {
        // The environment is a parameter because promote writes to another one than the rest: its
        // answer says prod, while deploy, rollback, stop, start and restart say dev.
        return Answer(std::string(R"({"kind":"deployment","project":"shop","environment":")") + environment +
                      R"(","name":"orders","integration":"orders","spec":{"version":"1.2.0"}})");
    };
    // A write of one record is answered with that record.
    const std::string project = R"({"kind":"project","id":"shop","spec":{"displayName":"S"}})";
    // Shared by create role, role create and role set, which all write the role ops.
    const std::string role = R"({"kind":"role","id":"ops","spec":{"verbs":["read"]}})";
    const auto environment = [](const char* name) {
        // The id has to be that of the environment written: test for the two commands that create
        // one, dev for env set.
        return Answer(std::string(R"({"kind":"environment","id":")") + name + R"(","spec":{"order":5}})");
    };
    const auto apiDeployment = [](const char* environment) {
        // The environment stands twice, as a field and as the first part of the id. For dev the id
        // becomes dev.p.orders.1, made of environment, project, API and version, so the two can't
        // drift apart.
        return Answer(std::string(R"({"kind":"api-deployment","id":")") + environment +
                      R"(.p.orders.1","project":"p","api":"orders","version":"1","environment":")" + environment +
                      R"(","spec":{"gateways":["a"],"definitionDigest":"sha256:fedcba9876543210ff"}})");
    };
    // Built on the first call and kept for good, which is why it can be handed out by reference;
    // the helpers above are copied into it by value and may go. The keys are the names of the
    // writing commands, and two spellings of one command, such as create project and project
    // create, need an entry each. A key that matches no row is simply not used.
    static const std::map<std::string, Adjust, std::less<>> adjustments = {
        {"create project", Answer(project)},
        {"project create", Answer(project)},
        {"project set", Answer(project)},
        {"create role", Answer(role)},
        {"role create", Answer(role)},
        {"role set", Answer(role)},
        {"create environment", environment("test")},
        {"env create", environment("test")},
        {"env set", environment("dev")},
        {"variable set", Answer(R"({"kind":"variable","project":"shop","name":"x","spec":{"value":"1"}})")},
        {"secret set",
         Answer(R"({"kind":"secret","project":"shop","environment":"dev","name":"x","spec":{"keyId":"k"}})")},
        {"notice set", Answer(R"({"kind":"notice","spec":{"text":"Maintenance tonight","level":"info"}})")},
        {"member add",
         Answer(R"({"kind":"member","project":"shop","name":"u1","spec":{"role":"viewer","source":"local"}})")},
        {"entitystore policy set",
         Answer(R"({"kind":"entity-store-policy","project":"shop","environment":"dev","name":"orders",)"
                R"("spec":{"maxBytes":1,"history":5}})")},
        {"api deploy", apiDeployment("dev")},
        {"api promote", apiDeployment("prod")},
        {"api rollback", apiDeployment("dev")},
        {"api set-gateways", apiDeployment("dev")},
        {"api set-rules", apiDeployment("dev")},
        {"provider set",
         Answer(R"({"kind":"provider","id":"corp","name":"corp","spec":{"kind":"oidc","clientId":"c2"}})")},
        {"deploy", deployment("dev")},
        {"promote", deployment("prod")},
        {"rollback", deployment("dev")},
        {"stop", deployment("dev")},
        {"start", deployment("dev")},
        {"restart", deployment("dev")},
        {"create version", Answer(kApplied)},
        {"version create", Answer(kApplied)},
        {"create channel", Answer(kApplied)},
        {"channel create", Answer(kApplied)},
        {"channel set", Answer(kApplied)},
        {"apply", Answer(kApplied)},
        {"run",
         [](PrintingCommand& c) {
             // The general answer for run is that of the apply step. The two other writes it makes
             // have replies of another shape and are named below.
             c.answer = kApplied;
             // The first of these asks which source files the hub lacks and gets an empty list.
             // The second changes the deployment and gets the deployment back, with version latest
             // and state started.
             c.writes = {
                 {"POST /api/v1/projects/shop/integrations/orders/source/missing", "[]"},
                 {"PATCH /api/v1/environments/dev/projects/shop/deployments/orders",
                  R"({"project":"shop","environment":"dev","name":"orders","spec":{"version":"latest",)"
                  R"("state":"started"}})"}};
         }},
        // What the endpoint answered is shown as it answered: its headers are its own.
        {"invoke",
         [](PrintingCommand& c) {
             // The endpoint's status, body and headers lie inside the hub's own reply, so the
             // command succeeds by the hub's 200 and prints the inner answer.
             c.answer = R"({"status":200,"body":"cG9uZw==","headers":{"X-Id":"7"}})";
             // Without this, X-Id would be taken for a field name of the hub's.
             c.asSent = {"headers"};
         }},
        // An event's headers are named as its publisher named them.
        {"events resend",
         [](PrintingCommand& c) {
             // The reply describes the event that was sent anew, with its own seq.
             c.answer = R"({"stream":"events","seq":48300,"subject":"s","time":"2024-01-02T00:00:00Z",)"
                        R"("headers":{"ce-type":"t"},"size":1})";
             // So ce-type keeps its spelling, where a field name of the hub's might be printed
             // another way.
             c.asSent = {"headers"};
         }},
        {"events purge", Answer(R"({"purged":2})")},
        {"deadletters resend", Answer(R"({"stream":"events","seq":345})")},
        {"certificates renew",
         Answer(
             R"({"name":"orders","kind":"client","state":"requesting","sentence":"Renewing.","privateKey":"@S"})")},
        {"certificates dns add", Answer(R"({"connection":)" + kDnsConnection + R"(,"sentence":"Fine."})")},
        {"certificates dns set", Answer(R"({"connection":)" + kDnsConnection + R"(,"sentence":"Fine."})")},
        {"certificates dns test", Answer(R"({"connection":)" + kDnsConnection + R"(,"sentence":"Fine."})")},
        {"certificates authority add", Answer(kAuthority)},
        {"certificates authority set", Answer(kAuthority)},
        {"certificates authority remove", unprinted("prints only its result line, made of what was sent")},
        {"forwarding audit-from", unprinted("prints only its result line, made of what was sent")},
        {"user reset-totp", unprinted("prints only its result line, made of what was sent")},
        {"project purge",
         Answer(R"({"project":"shop","state":"running","startedAt":"2026-01-01T00:00:00Z"})")},
        {"platform secret set", Answer(R"({"name":"smtp","spec":{"keyId":"k","value":"@S"}})")},
        {"settings set", Answer(kSettingsHolding)},
        {"gateway set", Answer(kGatewayHolding)},
        {"gateway create", Answer(kGatewayHolding)},
        {"create gateway", Answer(kGatewayHolding)},
        {"rename gateway", Answer(R"({"document":)" + kGatewayHolding + R"(,"references":[]})")},
        {"mapping add",
         Answer(R"({"uid":"m1","spec":{"provider":"corp","claim":"groups","value":"admins"}})")},
        {"user create", created},
        {"create user", created},
        {"user set", Answer(kUserHolding)},
        {"user disable", Answer(kUserHolding)},
        {"user enable", Answer(kUserHolding)},
        {"subscription disable", Answer(kSubscriptionHolding)},
        {"subscription enable", Answer(kSubscriptionHolding)},
        {"reader skip", Answer(kResets)},
        {"reader rewind", Answer(kResets)},
        {"user reset-password", Answer(kResetLink)},
        {"apikey create", Answer(kMintedKey)},
        {"create apikey", Answer(kMintedKey)},
        {"agent credentials", bundle},
        {"agent enrol", bundle},
        {"agent set-capabilities", Answer(kAgentHolding)},
        {"agent set-projects", Answer(kAgentHolding)},
        {"agent drain", Answer(kAgentHolding)},
        {"agent undrain", Answer(kAgentHolding)},
        {"agent revoke", Answer(kAgentHolding)},
        {"create subscription", subscription(kSubscriptionHolding, true)},
        {"subscription create", subscription(kSubscriptionHolding, true)},
        {"subscription set", subscription(kSubscriptionHolding)},
        {"subscription key", subscription(kIssued)},
        {"subscription rotate-key", subscription(kIssued)},
    };
    return adjustments;
}

// The rows of the commands that read. They don't go through WriterAdjustments, so a row that needs
// an answer or asSent sets it by name, as the renewal of a hostname does. A target without a
// method is a GET; the diff row's begins with PUT. A name can hold more than the command's words,
// such as an option or a note in brackets, to tell two rows of one command apart. Secrets are
// still marks here and are filled in by PrintingCommands.
std::vector<PrintingCommand> Readers() {
    // Two rows build on this path: describe deployment reads it as it stands, and get variables
    // --resolved reads it with /configuration added.
    const std::string deployment = "/api/v1/environments/dev/projects/shop/deployments/orders";
    // Two rows need care. The metrics row names the by=route summary twice, with the query in both
    // orders; SameReply takes these for one reply, so a replaced or failing reply reaches both.
    // The deadletters show row cuts the last character off kDeadLetter, adds a body and closes the
    // object again, so that text has to end with its brace and nothing after it.
    return {
        // Getting started.
        {"get projects",
         {"get", "projects"},
         {{"/api/v1/projects", R"({"items":[{"id":"shop","spec":{"displayName":"Shop"}}]})"}}},
        {"describe project",
         {"describe", "project", "shop"},
         {{"/api/v1/projects/shop", R"({"id":"shop","spec":{"displayName":"Shop"}})"},
          {"/api/v1/projects/shop/integrations", R"({"items":[]})"},
          {"/api/v1/deployments?project=shop", R"({"items":[]})"}}},
        {"get environments",
         {"get", "environments"},
         {{"/api/v1/environments", R"({"items":[{"id":"dev","spec":{"order":1,"isProduction":false}}]})"},
          {"/api/v1/gateways", R"({"items":[]})"}}},
        {"describe environment",
         {"describe", "environment", "dev"},
         {{"/api/v1/settings/install", kSettingsHolding},
          {"/api/v1/gateways", R"({"items":[]})"},
          {"/api/v1/environments/dev/deployments", R"({"items":[]})"},
          {"/api/v1/agents", kAgentsHolding},
          {"/api/v1/environments/dev/streams", R"({"items":[]})"}}},
        {"get integrations",
         {"get", "integrations", "--project", "shop"},
         {{"/api/v1/projects/shop/integrations", R"({"items":[)" + kIntegration + "]}"}}},
        {"describe integration",
         {"describe", "integration", "shop/orders"},
         {{"/api/v1/projects/shop/integrations/orders", kIntegration},
          {"/api/v1/projects/shop/integrations/orders/versions", R"({"items":[]})"},
          {"/api/v1/deployments?project=shop", R"({"items":[]})"}}},
        {"get channels",
         {"get", "channels", "--project", "shop"},
         {{"/api/v1/projects/shop/channels",
           R"({"items":[{"project":"shop","name":"orders","type":"event-channel","publishers":[],"readers":[]}]})"}}},
        {"get eventsources",
         {"get", "eventsources", "--project", "shop"},
         {{"/api/v1/projects/shop/integrations?type=event-source",
           R"({"items":[{"project":"shop","name":"in","spec":{"type":"event-source"}}]})"},
          {"/api/v1/projects/shop/integrations/in/status", R"({"items":[]})"}}},
        {"get eventsubscriptions",
         {"get", "eventsubscriptions", "--project", "shop"},
         {{"/api/v1/projects/shop/integrations?type=event-subscription",
           R"({"items":[{"project":"shop","name":"out","spec":{"type":"event-subscription"}}]})"},
          {"/api/v1/projects/shop/integrations/out/status", R"({"items":[]})"}}},
        {"get kamelets",
         {"get", "kamelets", "--project", "shop"},
         {{"/api/v1/projects/shop/kamelets/_usage",
           R"({"items":[{"name":"k","source":"project","usedBy":[]}]})"}}},
        {"describe kamelet",
         {"describe", "kamelet", "shop/k"},
         {{"/api/v1/projects/shop/kamelets/k",
           R"({"project":"shop","name":"k","spec":{"yaml":"kind: Kamelet\n"}})"}}},
        {"get versions",
         {"get", "versions", "shop/orders"},
         {{"/api/v1/projects/shop/integrations/orders/versions",
           R"({"items":[{"project":"shop","name":"1.2.0","integration":"orders","spec":{"camelVersion":"4.8"}}]})"}}},
        {"versions",
         {"versions", "shop/orders"},
         {{"/api/v1/projects/shop/integrations/orders/versions",
           R"({"items":[{"project":"shop","name":"1.2.0","integration":"orders","spec":{"camelVersion":"4.8"}}]})"}}},
        {"describe version",
         {"describe", "version", "shop/orders", "1.2.0"},
         {{"/api/v1/projects/shop/integrations/orders/versions/1.2.0",
           R"({"project":"shop","name":"1.2.0","integration":"orders","spec":{"camelVersion":"4.8"}})"}}},
        {"version compare",
         {"version", "compare", "shop/orders", "1.1.0", "1.2.0"},
         {{"/api/v1/projects/shop/integrations/orders/versions/1.1.0",
           R"({"project":"shop","name":"1.1.0","integration":"orders","spec":{"camelVersion":"4.8","files":[]}})"},
          {"/api/v1/projects/shop/integrations/orders/versions/1.2.0",
           R"({"project":"shop","name":"1.2.0","integration":"orders","spec":{"camelVersion":"4.8","files":[]}})"}}},
        {"get camel-lines",
         {"get", "camel-lines"},
         {{"/api/v1/camel-lines", R"({"lines":[{"version":"4.8","javaMin":17}],"default":"4.8"})"}}},
        {"get record",
         {"get", "record", "r1"},
         {{"/api/v1/records/r1", R"({"uid":"r1","kind":"integration","project":"shop","name":"orders"})"}}},
        // The counts are a map whose keys are kinds.
        {.name = "search",
         .words = {"search", "orders"},
         .reads =
             {{"/api/v1/search?q=orders",
               R"({"hits":[{"kind":"integration","project":"shop","name":"orders"}],"matched":{"integration":1}})"}},
         .asSent = {"matched"}},
        {"whoami",
         {"whoami"},
         {{"/api/v1/whoami", R"({"email":"a@b.example","grants":[],"platformAdmin":false})"}}},
        {"version", {"version"}, {}},
        {"status",
         {"status", "shop/orders"},
         {{"/api/v1/deployments?project=shop", R"({"items":[)" + kDeploymentRow + "]}"},
          {"/api/v1/projects/shop/integrations/orders", kIntegration},
          {"/api/v1/projects/shop/integrations/orders/status", R"({"items":[)" + kDeploymentRow + "]}"}}},
        {"diff",
         {"diff", "-f", "doc.yaml"},
         {{"PUT /api/v1/configuration?dryRun=true",
           R"([{"kind":"role","name":"ops","outcome":"unchanged"}])"}}},
        // Deploy and run.
        {"get deployments",
         {"get", "deployments", "--env", "dev", "--project", "shop"},
         {{"/api/v1/environments/dev/projects/shop/deployments", R"({"items":[)" + kDeploymentRow + "]}"}}},
        {"describe deployment",
         {"describe", "deployment", "shop/orders", "--env", "dev"},
         {{deployment, kDeploymentRow}, {"/api/v1/agents", kAgentsHolding}}},
        {"get fleet",
         {"get", "fleet", "--project", "shop"},
         {{"/api/v1/deployments?project=shop", R"({"items":[)" + kDeploymentRow + "]}"}}},
        {"activity",
         {"activity", "--env", "dev"},
         {{"/api/v1/activity?environment=dev",
           R"({"items":[{"at":"2026-01-01T00:00:00Z","actor":{"kind":"user","id":"u1"},"action":"update",)"
           R"("kind":"integration",)"
           R"("project":"shop","name":"orders","reason":"Rolled out"}]})"}}},
        {"problems",
         {"problems", "--env", "dev"},
         {{"/api/v1/summary/problems?environment=dev",
           R"([{"kind":"deployment","severity":"warning","title":"Slow","project":"shop"}])"}}},
        // A summary's figures and labels are maps: their keys are the figures' and labels' names.
        {.name = "metrics",
         .words = {"metrics", "shop/orders", "--env", "dev"},
         .reads =
             {{"/api/v1/metrics/summary?project=shop&integration=orders&environment=dev", kSummary},
              {"/api/v1/metrics/"
               "summary?project=shop&integration=orders&environment=dev&to=2026-01-01T01%3A00%3A00.0000000Z&"
               "by=counter",
               kSummary},
              {"/api/v1/metrics/"
               "summary?project=shop&integration=orders&environment=dev&to=2026-01-01T01%3A00%3A00.0000000Z&"
               "by=route",
               kSummary},
              // The table asks for the routes' figures with its filter first.
              {"/api/v1/metrics/"
               "summary?project=shop&integration=orders&environment=dev&by=route&to=2026-01-01T01%3A00%3A00."
               "0000000Z",
               kSummary},
              {"/api/v1/metrics/"
               "metadata?project=shop&integration=orders&environment=dev&to=2026-01-01T01%3A00%3A00.0000000Z",
               R"([{"name":"calls","unit":"count"}])"}},
         .asSent = {"values", "labels"}},
        {"traces",
         {"traces", "--env", "dev"},
         {{"/api/v1/traces?environment=dev",
           R"({"items":[{"traceId":"0af7651916cd43dd8448eb211c80319c","start":"2026-01-01T00:00:00Z",)"
           R"("durationMs":3,"spans":1,"service":"orders"}],"total":1})"}}},
        {"trace",
         {"trace", "0af7651916cd43dd8448eb211c80319c"},
         {{"/api/v1/traces/0af7651916cd43dd8448eb211c80319c",
           R"({"traceId":"0af7651916cd43dd8448eb211c80319c","spans":[{"spanId":"s1","name":"from",)"
           R"("start":"2026-01-01T00:00:00Z","durationMs":3}]})"}}},
        // Configuration.
        {"get variables",
         {"get", "variables", "shop"},
         {{"/api/v1/projects/shop/variables",
           R"({"items":[{"project":"shop","name":"x","spec":{"value":"1"}}]})"},
          {"/api/v1/projects/shop/integration-variables", R"({"items":[]})"}}},
        {"get variables --resolved",
         {"get", "variables", "shop", "--env", "dev", "--resolved", "--integration", "orders"},
         {{"/api/v1/projects/shop/integrations/orders", kIntegration},
          {deployment + "/configuration",
           R"({"environment":"dev","project":"shop","name":"orders","entries":[{"name":"X","value":"1",)"
           R"("secret":false,"source":"variable:dev"},{"name":"DB","value":"@S","secret":true,"source":"secret:dev"}]})"}}},
        {"describe variable",
         {"describe", "variable", "shop/x"},
         {{"/api/v1/projects/shop/variables/x", R"({"project":"shop","name":"x","spec":{"value":"1"}})"}}},
        {"get secrets",
         {"get", "secrets", "shop"},
         {{"/api/v1/projects/shop/secrets",
           R"({"items":[{"project":"shop","name":"db","spec":{"keyId":"k1","value":"@S"}}]})"},
          {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"}}},
        {"secret reveal",
         {"secret", "reveal", "shop/x", "--env", "dev"},
         {{"/api/v1/environments/dev/projects/shop/secrets/x/reveal",
           R"({"keyId":"k1","value":"shown-once"})"}}},
        // Events and data.
        {"events list",
         {"events", "list", "--env", "dev"},
         {{"/api/v1/environments/dev/events",
           R"({"items":[{"stream":"events","seq":5,"subject":"s","time":"2026-01-01T00:00:00Z","size":2}]})"}}},
        {"events show",
         {"events", "show", "--env", "dev", "--stream", "events", "--seq", "5"},
         {{"/api/v1/environments/dev/streams/events/events/5",
           R"({"stream":"events","seq":5,"subject":"s","time":"2026-01-01T00:00:00Z","size":2,"body":")" +
               kEventBody + R"("})"}}},
        {"get streams",
         {"get", "streams", "--env", "dev"},
         {{"/api/v1/environments/dev/streams",
           R"({"items":[{"stream":"events","owner":{"kind":"channel","project":"shop"},"messages":1,"bytes":2}]})"}}},
        {"deadletters list",
         {"deadletters", "list", "--env", "dev"},
         {{"/api/v1/environments/dev/dead-letters", R"({"items":[)" + kDeadLetter + "]}"}}},
        {"deadletters show",
         {"deadletters", "show", "--env", "dev", "--seq", "7"},
         {{"/api/v1/environments/dev/dead-letters/7",
           kDeadLetter.substr(0, kDeadLetter.size() - 1) + R"(,"body":")" + kEventBody + R"("})"}}},
        {"get readers",
         {"get", "readers", "--env", "dev"},
         {{"/api/v1/environments/dev/readers",
           R"({"items":[{"id":"r1","environment":"dev","project":"shop","integration":"orders","pending":1}]})"}}},
        {"get entity-store-policies",
         {"get", "entity-store-policies", "--env", "dev"},
         {{"/api/v1/environments/dev/entity-store",
           R"({"items":[{"project":"shop","type":"orders","policy":{"maxBytes":1},"bytes":1,"entities":1}]})"}}},
        {"describe entity-store-policy",
         {"describe", "entity-store-policy", "shop/orders", "--env", "dev"},
         {{"/api/v1/environments/dev/projects/shop/entity-store/orders/policy",
           R"({"project":"shop","environment":"dev","name":"orders","spec":{"maxBytes":1}})"},
          {"/api/v1/environments/dev/projects/shop/entity-store", R"({"items":[]})"}}},
        {"entities list",
         {"entities", "list", "shop/orders", "--env", "dev"},
         {{"/api/v1/environments/dev/projects/shop/entities/orders",
           R"({"items":[{"id":"e1","data":{"n":1},"updatedAt":"2026-01-01T00:00:00Z"}]})"}}},
        {.name = "entities get",
         .words = {"entities", "get", "shop/orders", "e1", "--env", "dev"},
         .reads =
             {{"/api/v1/environments/dev/projects/shop/entities/orders/e1",
               R"({"id":"e1","data":{"n":1,"name":"widget","tags":["a","b"]},"updatedAt":"2026-01-01T00:00:00Z"})"}},
         .asSent = {"data"}},
        // APIs.
        {"get apis",
         {"get", "apis", "--project", "shop"},
         {{"/api/v1/projects/shop/apis",
           R"({"items":[{"project":"shop","name":"orders","spec":{"prefix":"orders"}}]})"}}},
        {"describe api",
         {"describe", "api", "shop/orders"},
         {{"/api/v1/projects/shop/apis/orders",
           R"({"project":"shop","name":"orders","spec":{"prefix":"orders"}})"},
          {"/api/v1/projects/shop/apis/orders/versions", R"({"items":[]})"}}},
        {"get apiversions",
         {"get", "apiversions", "shop/orders"},
         {{"/api/v1/projects/shop/apis/orders/versions",
           R"({"items":[{"project":"shop","api":"orders","name":"1","spec":{"type":"proxy"}}]})"}}},
        {"describe apiversion",
         {"describe", "apiversion", "shop/orders@1"},
         {{"/api/v1/projects/shop/apis/orders/versions/1",
           R"({"project":"shop","api":"orders","name":"1","spec":{"type":"proxy"}})"}}},
        {"get api-deployments",
         {"get", "api-deployments", "--project", "p", "--env", "dev"},
         {{"/api/v1/environments", R"({"items":[{"id":"dev","spec":{}}]})"},
          {"/api/v1/environments/dev/projects/p/api-deployments", R"({"items":[)" + kApiDeployment + "]}"}}},
        {"get subscriptions",
         {"get", "subscriptions", "--project", "p", "--env", "dev"},
         {{"/api/v1/environments/dev/projects/p/api-subscriptions",
           R"({"items":[{"project":"p","environment":"dev","name":"gold","spec":{"type":"apikey","owner":"o",)"
           R"("credential":{"apiKeyHash":"@S"}}}]})"}}},
        {"get gateways",
         {"get", "gateways"},
         {{"/api/v1/gateways", "{\"items\":[" + kGatewayHolding + "]}"}}},
        {"describe gateway", {"describe", "gateway", "edge"}, {{"/api/v1/gateways/edge", kGatewayHolding}}},
        {"gateway diff",
         {"gateway", "diff", "a", "b"},
         {{"/api/v1/gateways/a/diff/b",
           R"([{"field":"hostnames","left":"a.example","right":"b.example"}])"}}},
        {"get apim-instances",
         {"get", "apim-instances"},
         {{"/api/v1/apim/instances", R"({"items":[{"name":"i1","agentId":"a1","online":true}]})"}}},
        // Agents.
        {"get agents", {"get", "agents"}, {{"/api/v1/agents", kAgentsHolding}}},
        {"describe agent",
         {"describe", "agent", "a1"},
         {{"/api/v1/agents", kAgentsHolding}, {"/api/v1/agents/a1", kAgentHolding}}},
        {"agent desired",
         {"agent", "desired", "a1"},
         {{"/api/v1/agents", kAgentsHolding},
          {"/api/v1/agents/a1/desired", R"({"desired":{"revision":3}})"}}},
        {"agent status",
         {"agent", "status", "a1"},
         {{"/api/v1/agents", kAgentsHolding}, {"/api/v1/agents/a1/status", R"({"cacheBytes":1})"}}},
        {"agent diff",
         {"agent", "diff", "a1"},
         {{"/api/v1/agents", kAgentsHolding},
          {"/api/v1/agents/a1/diff",
           R"({"rows":[{"project":"shop","name":"orders","outcome":"in-sync"}]})"}}},
        // Access.
        {"get users", {"get", "users"}, {{"/api/v1/users", "{\"items\":[" + kUserHolding + "]}"}}},
        {"describe user",
         {"describe", "user", "a@b.example"},
         {{"/api/v1/users/_emails?email=a%40b.example", kUsers}, {"/api/v1/users/u1", kUserHolding}}},
        {"get apikeys",
         {"get", "apikeys"},
         {{"/api/v1/api-keys", R"({"items":[{"id":"k1","spec":{"name":"ci","hash":"@S"}}]})"}}},
        {"describe apikey",
         {"describe", "apikey", "k1"},
         {{"/api/v1/api-keys/k1", R"({"id":"k1","spec":{"name":"ci","hash":"@S"}})"}}},
        {"get members",
         {"get", "members", "shop"},
         {{"/api/v1/projects/shop/members",
           R"({"items":[{"project":"shop","name":"u1","spec":{"role":"viewer","source":"local"}}]})"},
          {"/api/v1/users/_emails", kUsers}}},
        {"member list",
         {"member", "list", "shop"},
         {{"/api/v1/projects/shop/members",
           R"({"items":[{"project":"shop","name":"u1","spec":{"role":"viewer","source":"local"}}]})"},
          {"/api/v1/users/_emails", kUsers}}},
        {"get roles",
         {"get", "roles"},
         {{"/api/v1/roles", R"({"items":[{"id":"ops","spec":{"verbs":["read"]}}]})"}}},
        {"describe role",
         {"describe", "role", "ops"},
         {{"/api/v1/roles/ops", R"({"id":"ops","spec":{"verbs":["read"]}})"}}},
        {"get providers",
         {"get", "providers"},
         {{"/api/v1/providers", R"({"items":[{"name":"corp","spec":{"kind":"oidc","clientId":"c"}}]})"}}},
        {"describe provider",
         {"describe", "provider", "corp"},
         {{"/api/v1/providers/corp", R"({"name":"corp","spec":{"kind":"oidc","clientId":"c"}})"}}},
        {"get mappings",
         {"get", "mappings"},
         {{"/api/v1/mappings",
           R"({"items":[{"uid":"m1","spec":{"provider":"corp","claim":"groups","value":"admins"}}]})"}}},
        // Administration.
        {"get settings", {"get", "settings"}, {{"/api/v1/settings/install", kSettingsHolding}}},
        {"settings get", {"settings", "get"}, {{"/api/v1/settings/install", kSettingsHolding}}},
        {"get forwarding",
         {"get", "forwarding"},
         {{"/api/v1/forwarding",
           R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":"@S"}})"}}},
        {"forwarding get",
         {"forwarding", "get"},
         {{"/api/v1/forwarding",
           R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":"@S"}})"}}},
        // The platform's part of the collector configuration is printed as comment lines; the
        // collector's own text is printed byte for byte into a pipe, to be applied again.
        {"get forwarding --effective",
         {"get", "forwarding", "--effective"},
         {{"/api/v1/forwarding?effective=true",
           R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":"@S"},)"
           R"("status":{"platformYaml":"exporters:\n  otlp: {}\n"}})"}}},
        {"forwarding get --effective",
         {"forwarding", "get", "--effective"},
         {{"/api/v1/forwarding?effective=true",
           R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":"@S"},)"
           R"("status":{"platformYaml":"exporters:\n  otlp: {}\n"}})"}}},
        {"forwarding status",
         {"forwarding", "status"},
         {{"/api/v1/forwarding/status", R"({"state":"applied","revision":1})"}}},
        // The forwarders' last lines are the collector's own JSON log records, one a text.
        {"forwarding status --lines",
         {"forwarding", "status", "--lines"},
         {{"/api/v1/forwarding", R"({"kind":"telemetry-forwarding","spec":{"revision":1}})"},
          {"/api/v1/forwarding/status",
           R"({"collector":"0.98","forwarders":[{"name":"hub","status":{"revision":1,"state":"running",)"
           R"("lastLines":["{\"level\":\"info\",\"msg\":\"Everything is ready.\"}","retrying"]}}]})"}}},
        {"get notice", {"get", "notice"}, {{"/api/v1/notice", R"({"spec":{"text":"Hi","level":"info"}})"}}},
        {"notice get", {"notice", "get"}, {{"/api/v1/notice", R"({"spec":{"text":"Hi","level":"info"}})"}}},
        {"get certificates", {"get", "certificates"}, {{"/api/v1/certificates", kCertificates}}},
        // The renewal of a gateway's hostname; the accepted-writes rows renew a client certificate.
        {.name = "certificates renew (a hostname)",
         .words = {"certificates", "renew", "api.example.com"},
         .reads = {{"/api/v1/certificates", kCertificates}},
         .answer =
             R"({"hostname":"api.example.com","state":"requesting","sentence":"Renewing.","privateKey":"@S",)"
             R"("certificate":{"chain":"c","key":"@S"}})"},
        {"describe certificate",
         {"describe", "certificate", "api.example.com"},
         {{"/api/v1/certificates", kCertificates}}},
        {"certificates dns persist",
         {"certificates", "dns", "persist", "example.com"},
         {{"/api/v1/settings/install",
           R"({"spec":{"certificates":{"hubCertificates":[{"name":"a","key":"@S"}]}},)"
           R"("status":{"accountUri":"https://ca.example/acct/1","caaIdentity":"ca.example"}})"}}},
        {"platform authority get",
         {"platform", "authority", "get"},
         {{"/api/v1/settings/install/authority", AuthorityView()}}},
        {"platform breakglass",
         {"platform", "breakglass"},
         {{"/api/v1/break-glass",
           R"({"openedAt":"2026-01-01T00:00:00Z","until":"2026-01-01T01:00:00Z","cidrs":[]})"}}},
        {"platform health",
         {"platform", "health"},
         {{"/healthz", "{}"},
          {"/readyz", "{}"},
          {"/.well-known/openid-configuration", "{}"},
          {"/api/v1/platform/health",
           R"({"parts":[{"name":"hub","state":"ok"}],"notes":["Backups run nightly.","Disks are fine."]})"}}},
        {"platform metrics",
         {"platform", "metrics", "hub"},
         {{"/api/v1/platform/health", R"({"parts":[{"name":"hub","state":"ok"}]})"},
          {"/api/v1/platform/metrics?part=hub&figure=storage", kChart}}},
        {"platform secret list",
         {"platform", "secret", "list"},
         {{"/api/v1/platform/secrets", R"({"items":[{"name":"smtp","spec":{"keyId":"k","value":"@S"}}]})"}}},
        // Log lines, read as they were written.
        {"logs",
         {"logs", "shop/orders", "--env", "dev", "--since", "10m"},
         {{"/api/v1/logs", kLogPage}, {"/api/v1/agents", kAgentsHolding}}},
        {"logs --follow",
         {"logs", "shop/orders", "--env", "dev", "--follow"},
         {{"/api/v1/logs/tail", kLogEvents},
          {"/api/v1/agents", kAgentsHolding},
          {"/api/v1/projects/shop/integrations/orders", kIntegration}}},
        {"agent logs",
         {"agent", "logs", "edge", "--since", "10m"},
         {{"/api/v1/agents", kAgentsHolding}, {"/api/v1/logs", kLogPage}}},
        {"agent logs --follow",
         {"agent", "logs", "edge", "--follow"},
         {{"/api/v1/agents", kAgentsHolding}, {"/api/v1/logs/tail", kLogEvents}}},
        {"platform logs",
         {"platform", "logs", "backend", "--since", "10m"},
         {{"/api/v1/whoami", R"({"email":"a@b.example","grants":[],"platformAdmin":true})"},
          {"/api/v1/logs", kLogPage}}},
        {"audit show",
         {"audit", "show", "c1"},
         {{"/api/v1/audit?correlationId=c1&limit=1000",
           R"({"items":[{"at":"2026-01-05T09:59:00Z","actor":{"kind":"user","id":"u1"},"action":"update",)"
           R"("outcome":"ok","correlationId":"c1",)"
           R"("origin":{"repository":"https://git.example/shop","ref":"main","commit":"abc"}}]})"},
          {"/api/v1/logs", kLogPage}}},
        {"audit query",
         {"audit", "query"},
         {{"/api/v1/audit",
           R"({"items":[{"at":"2026-01-01T00:00:00Z","actor":{"kind":"user","id":"u1"},"action":"update",)"
           R"("outcome":"ok"}]})"}}},
    };
}

}  // namespace

// The steps depend on their order: the rows are gathered and adjusted first, and the marks are
// filled in last, because the adjustments bring in texts with marks of their own. It throws when a
// command in the revealed table has no row.
std::vector<PrintingCommand> PrintingCommands() {
    std::vector<PrintingCommand> all;
    // Takes the row by value, so an adjustment changes the copy that goes into the table and not
    // the shared one it was made from.
    const auto add = [&all](PrintingCommand row) {
        // A name without an adjustment is no error: the row goes in with the reads it came with
        // and the answer that PrintingCommand starts with.
        if (const auto found = WriterAdjustments().find(row.name); found != WriterAdjustments().end())
            found->second(row);
        all.push_back(std::move(row));
    };
    // The names, words and reads are those of the accepted-writes table, so a command added there
    // turns up here without a further step. What its writes answer comes from the adjustment of
    // the same name.
    for (const WritingCommand& writer : WritingCommands()) add({writer.name, writer.words, writer.reads});
    // A command that only asks with POST is answered as a writer is.
    for (const AskingRead& ask : AskingReads())
        if (ask.write.empty()) add({ask.name, ask.words, ask.reads});
    // The readers are moved and not passed through add, so an adjustment would not reach a reader
    // even if its name were the same.
    for (PrintingCommand& reader : Readers()) all.push_back(std::move(reader));
    // What each command shows on purpose.
    static const std::map<std::string, std::vector<std::string>, std::less<>> revealed = {
        {"secret reveal", {"value"}},
        {"apikey create", {"credential"}},
        {"create apikey", {"credential"}},
        {"user create", {"url"}},
        {"create user", {"url"}},
        {"user reset-password", {"url"}},
        {"create subscription", {"secret"}},
        {"subscription create", {"secret"}},
        {"subscription key", {"secret"}},
        {"subscription rotate-key", {"secret"}},
    };
    // Counts the rows that found an entry, to be compared with the size of the table after the
    // loop.
    std::size_t shown = 0;
    for (PrintingCommand& row : all) {
        // Looks up the row's full name, so each spelling of a command needs its own entry here as
        // well. The fields found are those whose text the command is meant to print.
        if (const auto found = revealed.find(row.name); found != revealed.end()) {
            row.revealed = found->second;
            ++shown;
        }
        // From here on the row holds the secret in its reads, its answer and its named writes. A
        // mark left in one of the three would be sent to the command as plain text, and looking
        // for the secret in the output would prove nothing.
        row.reads = Marked(std::move(row.reads));
        row.answer = S(std::move(row.answer));
        row.writes = Marked(std::move(row.writes));
    }
    // Guards the table against a renamed command. The table has ten entries, so if one of them no
    // longer matches a row, the count is nine and the tests stop here, where otherwise the entry
    // would go unused without a sign.
    if (shown != revealed.size()) throw std::logic_error("a command that shows a text on purpose has no row");
    return all;
}

const std::vector<testing::SharedRow<PrintingCommand>>& PrintingRows() {
    // The rows are built on the first call, and the reference stays good until the program ends,
    // so tests can take rows from it without a copy.
    static const std::vector<testing::SharedRow<PrintingCommand>> rows = testing::SharedRows(PrintingCommands());
    return rows;
}

// Tells whether two targets ask for the same thing: the part before the question mark has to be
// equal, and the query has to have the same pairs in whatever order. So /x?a=1&b=2 and /x?b=2&a=1
// are the same, while /x and /x?a=1 are not.
bool SameReply(const std::string& one, const std::string& other) {
    // Brings a target into a form that can be compared: the path with its method, if it has one,
    // and the sorted pairs of its query. Pairs are compared as text, so two encodings of one value
    // count as different.
    const auto asked = [](const std::string& target) {
        const std::size_t mark = target.find('?');
        std::vector<std::string> pairs;
        // Without a question mark there are no pairs, and the path below is the whole target,
        // since substr takes npos as up to the end.
        if (mark != std::string::npos) {
            // For /x?b=2&a=1 it starts at 3, takes b=2 up to the ampersand at 6, goes on at 7,
            // takes a=1 up to the end at 10, and stops with 11. A bare question mark at the end
            // gives one empty pair, so /x? differs from /x.
            for (std::size_t from = mark + 1; from <= target.size();) {
                // The last pair has no ampersand after it, and find gives npos. Held to the size,
                // the step below passes the end and the loop stops; npos plus one would wrap round
                // to 0 and start over.
                const std::size_t end = std::min(target.find('&', from), target.size());
                pairs.push_back(target.substr(from, end - from));
                from = end + 1;
            }
        }
        // Sorting makes the order of the pairs irrelevant but keeps repeated ones, so a=1 given
        // twice is not the same as given once.
        std::sort(pairs.begin(), pairs.end());
        // The method stays in the first part, so PUT /x and /x are different replies.
        return std::pair{target.substr(0, mark), pairs};
    };
    return asked(one) == asked(other);
}

PrintedRun RunPrinting(const PrintingCommand& c, const std::string& reply, const std::string* replaced,
                       const std::vector<std::string>& format, int status) {
    // The body of a failing reply, the same whichever reply is to fail; the status is sent with it
    // as the caller gave it.
    const std::string failure = R"({"code":"internal","detail":"It broke."})";
    // One world serves all the calls, and Fresh gives it a hub for this run. The calls share this
    // state, so they have to come one after another, and the hub's reference is for this run
    // alone.
    static RowWorld world;
    testing::TestHub& hub = world.Fresh();
    // Chooses what a write is answered with: its good reply, the caller's replacement or the
    // failure. A reply other than the one named is always the good one with 200, so a run disturbs
    // one reply at a time.
    const auto answered = [&](const std::string& target, const std::string& good) {
        if (!SameReply(target, reply)) return HubReply::Json(200, good);
        // Asked before the replacement, so when a caller gives both a status and a replacement,
        // the failure is sent.
        if (status != 200) return HubReply::Json(status, failure);
        return HubReply::Json(200, replaced ? *replaced : good);
    };
    // A copy, because the row is shared between tests and a replacement must not stay in it.
    HubReads reads = c.reads;
    for (auto& [target, body] : reads)
        if (replaced && SameReply(target, reply)) body = *replaced;
    // Registers the reads with their bodies already exchanged. A status other than 200 can't be
    // said in this form, so the loop below sees to failing reads.
    AnswerReads(hub, reads);
    // Does nothing in a run with status 200. Otherwise it registers the failure for the read the
    // caller named, and for its twin with the query in another order if the row has one.
    for (const auto& [target, body] : reads) {
        if (status == 200 || !SameReply(target, reply)) continue;
        // A target is split at its first space: PUT /api/v1/configuration?dryRun=true gives PUT
        // and the rest, and a target without a space is a GET as a whole.
        const std::size_t space = target.find(' ');
        const std::string method = space == std::string::npos ? "GET" : target.substr(0, space);
        // The handler is called long after this turn of the loop, so it takes the status and the
        // failure by value.
        hub.Always(method, space == std::string::npos ? target : target.substr(space + 1),
                   [status, failure](const testing::RecordedRequest&) { return HubReply::Json(status, failure); });
    }
    // Writes with a reply of their own. Here the method is not optional as it is for the reads:
    // each target has to begin with one and a space, since nothing else says which method is
    // meant.
    for (const auto& [target, body] : c.writes) {
        const std::size_t space = target.find(' ');
        // The reply is settled now, before the command runs, and the handler only hands out its
        // copy, as often as it is asked.
        const HubReply sent = answered(target, body);
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [sent](const testing::RecordedRequest&) { return sent; });
    }
    // The general answer goes by the empty name: a caller that passes "" as reply has this one
    // replaced or failing, and one that names a read or a write leaves it good.
    const HubReply answer = answered("", c.answer);
    // Covers the methods that write, for any target the row doesn't name, so a row need not spell
    // out the route when one answer will do.
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [answer](const testing::RecordedRequest&) { return answer; });
    // A read that the row doesn't name gets 404, so a command that starts to ask for something new
    // meets a missing record and not an empty good reply.
    hub.Otherwise("GET", [](const testing::RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    // The format's words go at the end, behind the row's own; an empty format runs the command as
    // the row has it.
    std::vector<std::string> words = c.words;
    words.insert(words.end(), format.begin(), format.end());
    const auto run = world.Run(words);
    // Puts <hub> where the hub's address stands, in both outputs, so texts can be compared from
    // run to run wherever the test hub listens.
    const auto placed = [url = hub.Url()](std::string text) {
        // The search goes on from the place just changed. That ends, because <hub> is no address
        // and can't match again.
        for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at))
            text.replace(at, url.size(), "<hub>");
        return text;
    };
    // The requests are read after the run, so they hold all that the command asked of this hub. A
    // failing exit code is handed back like any other and is for the caller to judge.
    return {run.ExitCode, placed(run.Out), placed(run.Error), hub.Requests()};
}

// Names the commands that have no row here, each with its reason. Most never talk to the hub; the
// others wait for a person, hand over to another program, or give out stored text as it is.
std::span<const LeftOut> LeftOutOfTheSweep() {
    // Has to be static: the span returned below owns nothing and points into this array.
    static const LeftOut kLeftOut[] = {
        {"completion", "prints a completion script; talks to no hub"},
        {"context delete", "changes the local contexts; talks to no hub"},
        {"context list", "prints the local contexts; talks to no hub"},
        {"context rename", "changes the local contexts; talks to no hub"},
        {"context set", "changes the local contexts; talks to no hub"},
        {"context show", "prints the local context; talks to no hub"},
        {"context use", "changes the local contexts; talks to no hub"},
        {"init", "scaffolds a local directory; talks to no hub"},
        {"validate", "checks local documents; talks to no hub"},
        {"logout", "forgets the local key; talks to no hub"},
        {"login", "signs in through the browser or a key typed at a hidden prompt, which a person answers"},
        {"dev run",
         "runs the Camel launcher here against the resolved configuration, secrets in its run files "
         "by design; the launcher's output is its own"},
        {"export", "prints the hub's export byte for byte, as the YAML documents apply reads back"},
        {"kamelets pull", "writes the project's kamelet files as stored, and prints their paths"},
    };
    return kLeftOut;
}

}  // namespace duvran::cli
