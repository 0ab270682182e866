/*
 * Feeds activity items, written as JSON, through the reader and checks the English that
 * ActivityWords makes of them. The sentence tables go by where the words come from: the method and
 * route in "action", the two sides of "diff", the "outcome", and the one-word flow names. Those
 * tables pass through CheckSentences, which compares what ActivityWords::Of returns. The last
 * three tests call the other entry points directly: the target cell, the parsed target, and the
 * helpers that pick values out of a diff.
 */
#include "cli/output/ActivityWords.h"

#include <gtest/gtest.h>

#include <span>

#include "contracts/json/DuvranJson.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using contracts::ActivityItem;
using contracts::DuvranJson;
using contracts::RecordRef;

// Reading JSON, instead of filling the struct by hand, keeps differences the tests rely on: a side
// that is null against one that is missing, and 1.0 against 1.00.
ActivityItem ItemOf(std::string_view json) {
    return DuvranJson::Read<ActivityItem>(json, DuvranJson::Lenient);
}

// Each case is an item as the feed sends it and the sentence it reads as.
struct SentenceCase {
    const char* name;
    const char* item;
    const char* sentence;
};

// EXPECT_EQ does not stop the loop, so one run reports each failing case, and the trace names it.
void CheckSentences(std::span<const SentenceCase> cases) {
    for (const SentenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityWords::Of(ItemOf(c.item)), c.sentence);
    }
}

// Macros, because the compiler joins neighbouring string literals but not constants: "DELETE "
// followed by KAMELET becomes "DELETE /api/v1/projects/{project}/kamelets/{name}". The braces are
// part of the text, since an action carries the route's pattern and not the real names, which come
// from "target" and the item's own fields.
#define KAMELET "/api/v1/projects/{project}/kamelets/{name}"
#define ENV_SECRET "/api/v1/environments/{environment}/projects/{project}/secrets/{name}"
#define DEPLOYMENT "/api/v1/environments/{environment}/projects/{project}/deployments/{name}"
#define API_DEPLOYMENT "/api/v1/environments/{environment}/projects/{project}/api-deployments/{api}/{version}"
// The item's own environment, without comma or outer brace, so each use adds them. Some cases put
// the environment inside "target" instead, and that gives "in prod" as well.
#define IN_PROD R"("environment":"prod")"

// For a PUT the sides of the diff pick the verb. A null "before" with an "after" gives "Created",
// two objects give "Changed", and a "before" that is missing altogether gives "Set", so null and
// missing must not be merged. A project or environment target has its name repeated, as in
// "Created project p", while a kamelet's is left out. The word before the place follows the verb:
// "Deployed ... to prod", "Undeployed ... from prod", "Invoked ... in prod".
TEST(ActivityWords, RouteSentences) {
    // With no target, the noun can come from the last fixed piece of the route, made singular:
    // "entity-store-policies" becomes "entity store policy", while "status" keeps its s.
    // "/{a}/{b}" has no fixed piece and leaves the verb alone. Some routes have wording of their
    // own, but it is looked up under /api/v1: PATCH on an environment there reads "Renamed
    // environment", and under /v2 it falls back to "Changed environment".
    const SentenceCase cases[] = {
        {"bare table route", R"({"action":"DELETE )" KAMELET R"("})", "Deleted kamelet"},
        {"document route of a kamelet",
         R"({"action":"DELETE )" KAMELET R"(","target":{"kind":"kamelet","name":"k"},)" IN_PROD "}",
         "Deleted kamelet in prod"},
        {"bare route for any environment", R"({"action":"PUT )" ENV_SECRET R"("})",
         "Set secret for an environment"},
        {"bare route in one environment", R"({"action":"PUT )" ENV_SECRET R"(",)" IN_PROD "}",
         "Set secret in prod"},
        {"created project repeats its name",
         R"({"action":"PUT /api/v1/projects/{project}","target":{"kind":"project","name":"p"},"diff":{"before":null,"after":{}}})",
         "Created project p"},
        {"created kamelet does not",
         R"({"action":"PUT )" KAMELET
         R"(","target":{"kind":"kamelet","name":"k"},"diff":{"before":null,"after":{}}})",
         "Created kamelet"},
        {"changed PUT",
         R"({"action":"PUT )" KAMELET
         R"(","target":{"kind":"kamelet","name":"k"},"diff":{"before":{},"after":{}}})",
         "Changed kamelet"},
        {"PUT without before",
         R"({"action":"PUT )" KAMELET R"(","target":{"kind":"kamelet","name":"k"},"diff":{"after":{}}})",
         "Set kamelet"},
        {"environment target never names the place",
         R"({"action":"PATCH /api/v1/environments/{environment}","target":{"kind":"environment","name":"dev"}})",
         "Changed environment dev"},
        {"bare environment PATCH", R"({"action":"PATCH /api/v1/environments/{environment}"})",
         "Renamed environment"},
        {"route noun made singular", R"({"action":"GET /api/v1/environments/{environment}/dead-letters"})",
         "Read dead letter"},
        {"route noun ending in us", R"({"action":"GET /api/v1/environments/{environment}/status"})",
         "Read status"},
        {"route noun ending in ies", R"({"action":"GET /api/v1/projects/{project}/entity-store-policies"})",
         "Read entity store policy"},
        {"route noun without a fixed piece", R"({"action":"DELETE /{a}/{b}"})", "Deleted"},
        {"path outside api/v1 has no key", R"({"action":"PATCH /v2/environments/{environment}"})",
         "Changed environment"},
        {"created version",
         R"({"action":"POST /api/v1/projects/{project}/integrations/{name}/versions","target":{"kind":"integration-version","integration":"orders","version":"1.2.0"}})",
         "Created version 1.2.0"},
        {"created version bare",
         R"({"action":"POST /api/v1/projects/{project}/integrations/{name}/versions"})",
         "Created integration version"},
        {"created version without one",
         R"({"action":"POST /api/v1/projects/{project}/integrations/{name}/versions","target":{"kind":"integration"}})",
         "Created a version"},
        {"POST on the source counts as an upload",
         R"({"action":"POST /api/v1/projects/{project}/integrations/{name}/source","target":{"kind":"integration","name":"o"}})",
         "Uploaded source"},
        {"action route with a target",
         R"({"action":"POST /api/v1/agents/{id}/drain","target":{"kind":"agent","name":"a"}})",
         "Drained an agent"},
        {"action route placed",
         R"({"action":"POST /api/v1/environments/{environment}/dead-letters/_resend","target":{"kind":"event"},"environment":"dev"})",
         "Resent dead letters in dev"},
        {"bare logout", R"({"action":"POST /api/v1/auth/logout","outcome":"ok"})", "Signed out"},
        {"invoke",
         R"({"action":"POST )" DEPLOYMENT
         R"(/invoke","target":{"kind":"deployment","name":"n","environment":"prod"}})",
         "Invoked an endpoint in prod"},
        {"reveal",
         R"({"action":"POST /api/v1/projects/{project}/secrets/{name}/reveal","target":{"kind":"secret","name":"s"},)" IN_PROD
         "}",
         "Revealed a secret in prod"},
        {"member granted",
         R"({"action":"PUT /api/v1/projects/{project}/members/{userId}","target":{"kind":"member"},"project":"shop"})",
         "Granted access to shop"},
        {"member removed",
         R"({"action":"DELETE /api/v1/projects/{project}/members/{userId}","target":{"kind":"member"}})",
         "Removed access"},
        {"subscription credential",
         R"({"action":"POST /api/v1/environments/{environment}/projects/{project}/api-subscriptions/{name}/credential","target":{"kind":"api-subscription","name":"s","environment":"prod"}})",
         "Created a credential in prod"},
        {"API rollback",
         R"({"action":"POST )" API_DEPLOYMENT
         R"(/rollback","target":{"kind":"api-deployment","api":"orders","version":"2.0","environment":"prod"}})",
         "Rolled back API version 2.0 in prod"},
        {"API deployed",
         R"({"action":"PUT )" API_DEPLOYMENT
         R"(","target":{"kind":"api-deployment","api":"orders","version":"2.0","environment":"prod"},"diff":{"before":null,"after":{}}})",
         "Deployed API version 2.0 to prod"},
        {"API deployment changed",
         R"({"action":"PUT )" API_DEPLOYMENT
         R"(","target":{"kind":"api-deployment","api":"orders"},"diff":{"before":{},"after":{}}})",
         "Changed deployment of an API version"},
        {"API undeployed",
         R"({"action":"DELETE )" API_DEPLOYMENT
         R"(","target":{"kind":"api-deployment","api":"orders","version":"2.0","environment":"prod"}})",
         "Undeployed API version 2.0 from prod"},
        {"agent PUT goes on to the document route",
         R"({"action":"PUT /api/v1/agents/{id}","target":{"kind":"agent","name":"a"}})", "Set agent"},
        {"a kindless target reads like an unknown kind",
         R"({"action":"DELETE /api/v1/things/{id}","target":{"id":"7"}})", "Deleted"},
        {"no action", R"({"target":{"kind":"kamelet"}})", ""},
    };
    // A target shuts out the route's noun even when it has no kind: the DELETE on "things" reads
    // "Deleted" and not "Deleted thing". For a new integration version there are three wordings:
    // "Created version 1.2.0" when the target holds the version, "Created a version" when it does
    // not, and "Created integration version" with no target.
    CheckSentences(cases);
}

// The argument must be a string literal, because it is joined between two others:
// VERSION_SIDE("1.0") is {"spec":{"version":"1.0"}}. Other cases put their fields straight into
// the side, without "spec".
#define VERSION_SIDE(v) R"({"spec":{"version":")" v R"("}})"
// Has no outer braces, so a case opens with "{" and goes on with a comma and its diff.
#define SETTINGS R"("action":"PUT /api/v1/settings/install","target":{"kind":"settings"})"

// These sentences come from comparing fields of "before" and "after". For a deployment, versions
// 1.0 and 1.1 give "Changed version from 1.0 to 1.1", and a null "before" gives "Deployed 1.1".
// The state is matched without regard to case, so "STOPPED" counts, and a missing state after
// "stopped" reads as started. When nothing differs, as with the same "jvm" on both sides, the
// sentence falls back to "Changed deployment".
TEST(ActivityWords, ChangeSentences) {
    // Overrides are compared as written and not by value: 1.0 and 1.00 are the same number, yet
    // the sentence is "Changed overrides".
    const SentenceCase cases[] = {
        {"version changed",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment","name":"n","environment":"prod"},"diff":{"before":)" VERSION_SIDE(
             "1.0") R"(,"after":)" VERSION_SIDE("1.1") "}}",
         "Changed version from 1.0 to 1.1 in prod"},
        {"first version",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment","environment":"prod"},"diff":{"before":null,"after":)" VERSION_SIDE(
             "1.1") "}}",
         "Deployed 1.1 to prod"},
        {"stopped",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment","environment":"prod"},"diff":{"before":{"state":"started"},"after":{"state":"STOPPED"}}})",
         "Stopped in prod"},
        {"started",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment"},"diff":{"before":{"state":"stopped"},"after":{}}})",
         "Started"},
        {"restarted",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment"},"diff":{"before":{"restartNonce":1},"after":{"restartNonce":2}}})",
         "Restarted"},
        {"overrides by raw text",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment"},"diff":{"before":{"variableOverrides":{"a":1.0}},"after":{"variableOverrides":{"a":1.00}}}})",
         "Changed overrides"},
        {"nothing told apart",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment"},"diff":{"before":{"jvm":"x"},"after":{"jvm":"x"}}})",
         "Changed deployment"},
        {"no diff",
         R"({"action":"PATCH )" DEPLOYMENT R"(","target":{"kind":"deployment","environment":"prod"}})",
         "Changed deployment in prod"},
        {"undeployed",
         R"({"action":"DELETE )" DEPLOYMENT R"(","target":{"kind":"deployment","environment":"prod"}})",
         "Undeployed from prod"},
        {"agent capabilities and projects",
         R"({"action":"PATCH /api/v1/agents/{id}","target":{"kind":"agent"},"diff":{"before":{"capabilities":["a"],"projects":[]},"after":{"capabilities":["b"],"projects":["p"]}}})",
         "Changed capabilities and projects of an agent"},
        {"agent renamed",
         R"({"action":"PATCH /api/v1/agents/{id}","target":{"kind":"agent"},"diff":{"before":{"name":"a"},"after":{"name":"b"}}})",
         "Renamed an agent to b"},
        {"agent without sides", R"({"action":"PATCH /api/v1/agents/{id}","target":{"kind":"agent"}})",
         "Changed an agent"},
        {"allowed networks set",
         "{" SETTINGS
         R"(,"diff":{"before":{"allowedNetworks":["a"]},"after":{"allowedNetworks":["10.0.0.0/8","b","c"]}}})",
         "Set the hub's allowed networks to 10.0.0.0/8, b and c"},
        {"one allowed network",
         "{" SETTINGS R"(,"diff":{"before":{},"after":{"spec":{"allowedNetworks":["a"]}}}})",
         "Set the hub's allowed networks to a"},
        {"allowed networks removed",
         "{" SETTINGS R"(,"diff":{"before":{"allowedNetworks":["a"]},"after":{"allowedNetworks":[]}}})",
         "Removed the hub's allowed networks"},
        {"two-factor wins",
         "{" SETTINGS
         R"(,"diff":{"before":{"allowedNetworks":["a"]},"after":{"allowedNetworks":["b"],"twoFactorRequired":false}}})",
         "Turned off two-factor sign-in for platform administrators"},
        {"two-factor back on", "{" SETTINGS R"(,"diff":{"before":{"twoFactorRequired":false},"after":{}}})",
         "Turned on two-factor sign-in for platform administrators"},
        {"settings unchanged",
         "{" SETTINGS R"(,"diff":{"before":{"allowedNetworks":["a"]},"after":{"allowedNetworks":["a"]}}})",
         "Changed installation settings"},
    };
    // In the settings cases a missing twoFactorRequired counts as true, so going from missing to
    // false reads "Turned off" and from false to missing "Turned on". That change hides a change
    // of networks in the same item. For networks alone the new list is spelled out, an empty list
    // reads as removed, and an equal list leaves the general "Changed installation settings".
    CheckSentences(cases);
}

// A bad outcome puts a lead-in before the sentence and turns its verb from the past to the plain
// form: "refused" gives "Refused to", "error" gives "Failed to" and "denied" gives "Not allowed
// to". So "Deleted project p" becomes "Refused to delete project p". The past form can be two
// words, such as "Rolled back", or the whole sentence, such as "Restarted".
TEST(ActivityWords, OutcomeSentences) {
    // When no past form matches, just the first letter is lower-cased. "Settled" begins with
    // "Set", but no blank follows, so it is not taken for that verb. The first letter can be more
    // than one byte: C3 89 becomes C3 A9. That expected text is split after \xA9 because the "c"
    // of "clair" is a hex digit and would be read as part of the escape.
    const SentenceCase cases[] = {
        {"refused with a verb pair",
         R"({"action":"DELETE /api/v1/projects/{project}","target":{"kind":"project","name":"p"},"outcome":"refused"})",
         "Refused to delete project p"},
        {"failed undeploy",
         R"({"action":"DELETE )" DEPLOYMENT
         R"(","target":{"kind":"deployment","environment":"prod"},"outcome":"error"})",
         "Failed to undeploy from prod"},
        {"two-word past form",
         R"({"action":"POST )" API_DEPLOYMENT
         R"(/rollback","target":{"kind":"api-deployment"},"outcome":"denied"})",
         "Not allowed to roll back an API version"},
        {"whole sentence is the past form",
         R"({"action":"PATCH )" DEPLOYMENT
         R"(","target":{"kind":"deployment"},"outcome":"error","diff":{"before":{"restartNonce":1},"after":{}}})",
         "Failed to restart"},
        {"no pair lower-cases the first letter", R"({"action":"TotpReset","outcome":"refused"})",
         "Refused to reset authenticator app"},
        {"no pair, first letter beyond ASCII", R"({"action":"\u00c9clairMade","outcome":"refused"})",
         "Refused to \xC3\xA9"
         "clair made"},
        {"a past form needs the blank after it", R"({"action":"Settled","outcome":"error"})",
         "Failed to settled"},
        {"ok has no lead-in", R"({"action":"TotpReset","outcome":"ok"})", "Reset authenticator app"},
        {"no outcome has no lead-in", R"({"action":"TotpReset"})", "Reset authenticator app"},
        {"failed sign-in stays", R"({"action":"SignInFailed","outcome":"refused"})", "Sign-in refused"},
        {"account locked stays", R"({"action":"AccountLocked","outcome":"error"})",
         "Locked account after failed sign-ins"},
        {"wrong current password", R"({"action":"PasswordChanged","outcome":"denied"})",
         "Password not changed: wrong current password"},
        {"refused password change", R"({"action":"PasswordChanged","outcome":"refused"})",
         "Refused to change password"},
        {"sign-out failed", R"({"action":"POST /api/v1/auth/logout","outcome":"error"})", "Sign-out failed"},
        {"sign-out denied", R"({"action":"POST /api/v1/auth/logout","outcome":"denied"})",
         "Sign-out refused"},
        {"sign-in refused", R"({"action":"POST /api/v1/auth/login","outcome":"refused"})", "Sign-in refused"},
        {"password change", R"({"action":"POST /api/v1/auth/password","outcome":"error"})",
         "Password change failed"},
        {"set-password link", R"({"action":"POST /api/v1/auth/password/test","outcome":"denied"})",
         "Set-password link check refused"},
        {"empty sentence gets no lead-in", R"({"outcome":"error"})", ""},
    };
    // The sign-in, sign-out and password routes have whole sentences for a bad outcome and take no
    // lead-in. For PasswordChanged the outcomes part ways: "denied" says the current password was
    // wrong, while "refused" gets the usual "Refused to change password".
    CheckSentences(cases);
}

// A flow action is a single name instead of a method and a route. A count must be a JSON integer
// that fits a signed 64-bit number: "3" in quotes, 1.0 and 9223372036854775808, one past the
// largest, all give the uncounted "Purged events". A count of 1 takes the singular, and 1234 is
// written "1,234".
TEST(ActivityWords, FlowSentences) {
    // Dead letters are counted by the length of "before", [1,2,3] giving 3, or by "count" in
    // "after". The channel of a resent event is what follows the fifth piece of the subject:
    // "duvran.data.dev.ev.shop.orders.x" leaves "orders.x". DocumentApplied has no method, so the
    // sides decide: a null "before" is created, a null "after" is deleted, and no sides at all is
    // "Applied". Deployment, member and settings documents read like their routes.
    const SentenceCase cases[] = {
        {"one event purged", R"({"action":"EventsPurged","environment":"dev","diff":{"after":{"purged":1}}})",
         "Purged 1 event in dev"},
        {"count grouped", R"({"action":"EventsPurged","environment":"dev","diff":{"after":{"purged":1234}}})",
         "Purged 1,234 events in dev"},
        {"count as text is no count", R"({"action":"EventsPurged","diff":{"after":{"purged":"3"}}})",
         "Purged events"},
        {"count with a fraction is no count", R"({"action":"EventsPurged","diff":{"after":{"purged":1.0}}})",
         "Purged events"},
        {"count beyond 64 bits is no count",
         R"({"action":"EventsPurged","diff":{"after":{"purged":9223372036854775808}}})", "Purged events"},
        {"dead letters counted from before",
         R"({"action":"DeadLettersDiscarded","environment":"dev","diff":{"before":[1,2,3]}})",
         "Discarded 3 dead letters in dev"},
        {"dead letters counted from after", R"({"action":"DeadLettersResent","diff":{"after":{"count":1}}})",
         "Resent 1 dead letter"},
        {"dead letters uncounted", R"({"action":"DeadLettersDiscarded"})", "Discarded dead letters"},
        {"event resent to its channel",
         R"({"action":"EventResent","diff":{"after":{"subject":"duvran.data.dev.ev.shop.orders.x"}}})",
         "Resent an event to orders.x"},
        {"five-piece subject",
         R"({"action":"EventResent","diff":{"after":{"subject":"duvran.data.dev.ev.shop"}}})",
         "Resent an event"},
        {"stopped deployments counted",
         R"({"action":"AgentStoppedRemoved","diff":{"before":{"removedDeploymentsCount":1}}})",
         "Stopped 1 deployment removed while offline"},
        {"stopped deployments uncounted", R"({"action":"AgentStoppedRemoved"})",
         "Stopped deployments removed while offline"},
        {"document created",
         R"({"action":"DocumentApplied","target":{"kind":"kamelet","name":"k"},"environment":"dev","diff":{"before":null,"after":{}}})",
         "Created kamelet in dev"},
        {"document deleted",
         R"({"action":"DocumentApplied","target":{"kind":"role","name":"r"},"diff":{"before":{},"after":null}})",
         "Deleted role r"},
        {"document without sides", R"({"action":"DocumentApplied","target":{"kind":"kamelet"}})",
         "Applied kamelet"},
        {"deployment document removed",
         R"({"action":"DocumentApplied","target":{"kind":"deployment","environment":"prod"},"diff":{"before":{},"after":null}})",
         "Undeployed from prod"},
        {"member document",
         R"({"action":"DocumentApplied","target":{"kind":"member"},"project":"shop","diff":{"before":null,"after":{}}})",
         "Granted access to shop"},
        {"settings document",
         R"({"action":"DocumentApplied","target":{"kind":"settings"},"diff":{"before":{},"after":{"twoFactorRequired":false}}})",
         "Turned off two-factor sign-in for platform administrators"},
        {"document without target", R"({"action":"DocumentApplied"})", "Applied document"},
        {"document restored", R"({"action":"DocumentRestored","target":{"kind":"environment","name":"dev"}})",
         "Restored environment dev"},
        {"placed table flow", R"({"action":"SecretRevealed","environment":"dev"})",
         "Revealed a secret in dev"},
        {"unplaced table flow", R"({"action":"AgentDrained","environment":"dev"})", "Drained an agent"},
        {"allowed networks flow", R"({"action":"AllowedNetworksChanged"})",
         "Changed the hub's allowed networks"},
        {"unknown flow in words", R"({"action":"FooBarBaz"})", "Foo bar baz"},
        {"unknown flow beyond ASCII", R"({"action":"\u00e9clairMade"})",
         "\xC3\x89"
         "clair made"},
        {"empty flow", R"({"action":""})", ""},
    };
    // A flow name with no sentence of its own is split at its capitals: "FooBarBaz" reads "Foo bar
    // baz". Whether the place is added depends on the flow: SecretRevealed ends with "in dev", and
    // AgentDrained with the same environment does not.
    CheckSentences(cases);
}

// A cell is the kind's title, the name under its project, then version and place: "API deployment
// shop/orders 2.0 in prod". The kind decides which parts show, so a role leaves the project out
// and settings show the title alone. An integration variable that lacks its integration drops the
// project too.
TEST(ActivityWords, TargetCells) {
    struct Case {
        const char* name;
        const char* target;  // JSON of the reference; null for none
        std::optional<std::string> project;
        const char* cell;
    } cases[] = {
        {"deployment", R"({"kind":"deployment","name":"n","environment":"prod"})", "shop",
         "Deployment shop/n in prod"},
        {"deployment without project", R"({"kind":"deployment","name":"n","environment":"prod"})",
         std::nullopt, "Deployment n in prod"},
        {"integration variable",
         R"({"kind":"integration-variable","name":"X","integration":"orders","environment":"prod"})", "shop",
         "Integration variable shop/orders/X in prod"},
        {"integration variable without integration",
         R"({"kind":"integration-variable","name":"X","environment":"prod"})", "shop",
         "Integration variable X in prod"},
        {"API version", R"({"kind":"api-version","api":"orders","version":"2.0"})", "shop",
         "API version shop/orders 2.0"},
        {"API deployment", R"({"kind":"api-deployment","api":"orders","version":"2.0","environment":"prod"})",
         "shop", "API deployment shop/orders 2.0 in prod"},
        {"integration version", R"({"kind":"integration-version","integration":"o","version":"1"})", "shop",
         "Integration version shop/o 1"},
        {"project stands in for a missing name", R"({"kind":"kamelet"})", "shop", "Kamelet shop"},
        {"title only", R"({"kind":"settings","name":"install"})", "shop", "Installation settings"},
        {"project not shown", R"({"kind":"role","name":"r"})", "shop", "Role r"},
        {"id stands in for a name", R"({"kind":"agent","id":"a1"})", "shop", "Agent a1"},
        {"event by its id", R"({"kind":"event","id":"42"})", std::nullopt, "Event 42"},
        {"environment by its name", R"({"kind":"environment","name":"dev"})", std::nullopt,
         "Environment dev"},
        {"unknown kind", R"({"kind":"zz","id":"7"})", std::nullopt, "zz 7"},
        {"kind without title", R"({"kind":"entity","name":"e","id":"9"})", std::nullopt, "entity 9"},
        {"neither name nor id", R"({"kind":"user"})", "shop", "user "},
        {"no kind", R"({"id":"7"})", "shop", "7"},
        {"no reference", nullptr, "shop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RecordRef> ref;
        // A null target skips the read and leaves ref empty; TargetOf then gives an empty cell
        // even when there is a project.
        if (c.target) ref = DuvranJson::Read<RecordRef>(c.target, DuvranJson::Lenient);
        // What stands in for a missing name depends on the kind: a kamelet shows the project, an
        // agent its id. The untitled "entity" shows its raw kind and takes the id even though it
        // has a name, giving "entity 9". With neither name nor id, "user " keeps its trailing
        // blank.
        EXPECT_EQ(ActivityWords::TargetOf(ref, c.project), c.cell);
    }
}

// The parsed name can come from another field than "name": an integration version takes "i" from
// "integration" although "n" is there, and a client certificate takes it from "api". An item
// without a target gets the kind "text".
TEST(ActivityWords, ParsesTargets) {
    using Target = ActivityWords::Target;
    struct Case {
        const char* name;
        const char* item;
        // Fields not given here keep their defaults and are compared too, so the event case also
        // checks that Parse leaves out the id "1" and the project "p".
        Target target;
    } cases[] = {
        {"no target", "{}", {.kind = "text"}},
        {"unknown kind by id", R"({"target":{"kind":"zz","id":"7"}})", {.kind = "zz", .name = "7"}},
        {"no kind", R"({"target":{"name":"n","id":"7"}})", {.name = "n"}},
        {"event in the item's environment",
         R"({"target":{"kind":"event","id":"1"},"environment":"dev","project":"p"})",
         {.kind = "event", .environment = "dev"}},
        {"project by name",
         R"({"target":{"kind":"project","name":"p"},"project":"q"})",
         {.kind = "project", .project = "p"}},
        {"integration secret",
         R"({"target":{"kind":"integration-secret","name":"s","integration":"i","environment":"e"},"project":"p","environment":"x"})",
         {.kind = "integration-secret", .environment = "e", .project = "p", .integration = "i", .name = "s"}},
        {"integration version",
         R"({"target":{"kind":"integration-version","name":"n","integration":"i","version":"1"},"project":"p"})",
         {.kind = "integration-version", .project = "p", .name = "i", .version = "1"}},
        {"client certificate",
         R"({"target":{"kind":"client-certificate","api":"a","environment":"e"},"project":"p"})",
         {.kind = "client-certificate", .environment = "e", .project = "p", .name = "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target's own environment beats the item's: the integration secret keeps "e" against
        // "x", while an event without one gets the item's "dev". A project target fills the
        // project from its name, "p", even though the item says "q".
        EXPECT_EQ(Target::Parse(ItemOf(c.item)), c.target);
    }
}

TEST(ActivityWords, ReadsChangeSides) {
    const ActivityWords::Diff diff =
        json::Parse(R"({"before":{"spec":{"a":1.50,"s":"x","n":null,"o":{"b":[1, 2]}}},"after":null})");
    // A null side comes back from Side as nullptr, but Sides counts it as present and hands it
    // over as a JSON null. That keeps a null "after" apart from a missing one, for which Sides
    // gives no pair.
    EXPECT_EQ(ActivityWords::Side(diff, "after"), nullptr);
    auto sides = ActivityWords::Sides(diff);
    ASSERT_TRUE(sides);
    EXPECT_TRUE(sides->after.IsNull());
    EXPECT_TRUE(sides->before.IsObject());

    const json::Value* before = ActivityWords::Side(diff, "before");
    ASSERT_NE(before, nullptr);
    // "a" is found although it sits under "spec", because Side steps into that object. Numbers
    // keep the text they were written in, 1.50 and not 1.5, while a nested object is written out
    // without blanks, so [1, 2] becomes [1,2].
    EXPECT_EQ(ActivityWords::Text(before, "a"), "1.50");
    EXPECT_EQ(ActivityWords::Text(before, "s"), "x");
    // Raw keeps the quotes that Text takes off, so it can tell a string from a number with the
    // same characters.
    EXPECT_EQ(ActivityWords::Raw(before, "s"), "\"x\"");
    EXPECT_EQ(ActivityWords::Text(before, "o"), R"({"b":[1,2]})");
    EXPECT_EQ(ActivityWords::Text(before, "n"), std::nullopt);
    EXPECT_EQ(ActivityWords::Raw(before, "missing"), std::nullopt);
    // Text accepts a null side, so what Side returns can go straight in without a check.
    EXPECT_EQ(ActivityWords::Text(nullptr, "a"), std::nullopt);

    // A side whose "spec" is no object is read as it stands; a diff without both sides has no pair.
    const ActivityWords::Diff flat = json::Parse(R"({"before":{"spec":1,"a":2}})");
    EXPECT_EQ(ActivityWords::Text(ActivityWords::Side(flat, "before"), "a"), "2");
    EXPECT_FALSE(ActivityWords::Sides(flat));
    // A diff that is no object, or is not there at all, has no pair either, and neither counts as
    // an error.
    EXPECT_FALSE(ActivityWords::Sides(json::Parse("[1]")));
    EXPECT_FALSE(ActivityWords::Sides(std::nullopt));
}

}  // namespace
}  // namespace duvran::cli
