// Changing, switching and deleting a subscription against the test hub: what set writes back of the
// stored JSON, the type checks made before any write, the questions, and the reworded refusals.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/apis/SubscriptionCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Prepared replies and expected requests share this path, so it has to match what the words
// "p/gold --env dev" lead to: environment dev, project p, subscription gold.
constexpr const char* kRoute = "/api/v1/environments/dev/projects/p/api-subscriptions/gold";
constexpr const char* kProdRoute = "/api/v1/environments/prod/projects/p/api-subscriptions/gold";
// The member order and the number 1.50 matter here: the write is compared as text, so a spec that
// was parsed into doubles or sorted on its way back would show. The unknown member zz stands for
// whatever else the hub may store. The credential carries both a hash and a date, so that one can
// be seen to go from the JSON output while the other stays.
constexpr const char* kSpec =
    R"({"owner":"o","active":true,"apis":["a"],"type":"apikey","credential":)"
    R"({"apiKeyHash":"h","issuedAt":"2026-01-01T00:00:00+00:00"},"additionalHeaders":{"X":"1"},)"
    R"("rateLimit":{"permitLimit":600,"window":"1m"},"gateway":"g","gatewayUid":"gu","apiUids":["u"],)"
    R"("zz":1.50})";

// Puts the spec in as raw text, so the caller has to pass valid JSON, and its spacing, order and
// number spelling reach the command unchanged. The id and uid are what the record of a deletion
// repeats later.
std::string Document(const std::string& spec, const std::string& env = "dev") {
    return R"({"kind":"api-subscription","project":"p","environment":")" + env +
           R"(","name":"gold","id":"dev.p.gold","uid":"u-1","spec":)" + spec + "}";
}

// One hub and one shell for a single case. The tests build a new one inside each loop pass or
// block, so recorded requests and prepared replies don't carry over, and positions such as
// Requests()[2] count from the start of that case.
struct OnSubscriptions {
    TestHub hub;
    TestShell shell;

    // Without interactive the shell gets no terminals and `typed` is dropped, so a command that
    // has to ask can't. The context environment is what a command falls back on when its words
    // hold no --env.
    explicit OnSubscriptions(bool interactive = false, std::string typed = "",
                             std::optional<std::string> contextEnvironment = std::nullopt) {
        // Both environments answer however often they are read. Only the isProduction mark
        // differs, and it decides whether a command treats a write as one to production.
        Always("GET", "/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})");
        Always("GET", "/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})");
        if (interactive) shell.Terminals(true, true, false).Input(std::move(typed));
        StoreContexts(shell, {ContextOn("local", hub.Url(), std::nullopt, std::move(contextEnvironment))},
                      "local");
        KeysIn(shell, {{"local", "k"}});
        // A fixed now, midnight UTC on 1 March 2026, keeps results that depend on the time the
        // same on each run.
        shell.Clock().Set(Moment(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
    }
    // The reply function owns its body: the string is moved into the lambda, because the parameter
    // is gone by the time the hub calls it.
    void Always(std::string method, std::string route, std::string body) {
        hub.Always(std::move(method), std::move(route),
                   [body = std::move(body)](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // The stored subscription, read with its revision, and the write answered with `answer`.
    void Stored(const std::string& spec, const std::string& answer = Document(kSpec)) {
        // The revision is an ETag with its quotes as part of the value. A write that builds on
        // this read has to send the same text back in If-Match.
        hub.On("GET", kRoute, HubReply::Json(200, Document(spec)).With("ETag", "\"5\""));
        hub.On("PUT", kRoute, HubReply::Json(200, answer));
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // The notes in brackets say where each value came from, so this line fits only runs that name
    // the project in "p/gold" and the environment with --env. The address is read from the running
    // hub rather than written out.
    std::string Target(const std::string& env = "dev") const {
        return "Target: " + hub.Url() + ", project p (argument), environment " + env + " (--env)\n";
    }
    // Counts everything except GET as a write, so a PATCH or DELETE sent by mistake shows up as
    // well as a PUT. The requests are copied in the order in which the hub lists them.
    std::vector<RecordedRequest> Writes() const {
        std::vector<RecordedRequest> writes;
        for (const auto& request : hub.Requests())
            if (request.method != "GET") writes.push_back(request);
        return writes;
    }
};

// The options come last, after the words each case shares. Set({}) gives a command without any
// option, which is itself a case and also the base to which tests add a Words of their own.
Words Set(std::initializer_list<const char*> options) {
    Words words{"subscription", "set", "p/gold", "--env", "dev"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// Each of these can be judged from the words alone, so the exit code is 2 and the hub sees no
// request at all, not even a read of the subscription or of the environment.
TEST(SubscriptionChanges, SetRefusesWhatItCantReadAndSendsNothing) {
    // An empty --api counts as no option given, unlike "--api ,", which SetChangesEachGivenMember
    // uses to clear the list. In the header case the name before the colon is empty.
    const struct {
        const char* name;
        Words words;
        std::string error;
    } cases[] = {
        {"no option", Set({}),
         "error: No fields given: use an option such as --api, --owner or --rate-limit.\n"},
        {"empty api", Set({"--api", ""}),
         "error: No fields given: use an option such as --api, --owner or --rate-limit.\n"},
        {"rate limit", Set({"--rate-limit", "600"}),
         "error: '600' isn't a rate limit. Write the calls, a slash and the window, such as 600/1m.\n"},
        {"header", Set({"-H", ":x"}),
         "error: ':x' isn't a header: write it as \"Name: value\" or name=value.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// The whole path of one set: read the subscription, read the environment's mark, write the full
// spec back. The given header replaces the stored map instead of joining it, so {"X":"1"} becomes
// {"Y":"2"} and X is gone.
TEST(SubscriptionChanges, SetWritesTheStoredSpecBackWithOnlyTheGivenMembersChanged) {
    OnSubscriptions on;
    on.Stored(kSpec);
    const auto run = on.Run(Set({"-H", "Y: 2"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        on.Target() +
            "api-subscription dev/p/gold updated (gateway g, type apikey, APIs a, rate limit 600/1m)\n");
    // The order is part of the check, and the assertion stops the test if it fails, which keeps
    // the index 2 below within the list and on the PUT.
    ASSERT_EQ(Sent(on.hub), (Words{std::string("GET ") + kRoute, "GET /api/v1/environments/dev",
                                   std::string("PUT ") + kRoute}));
    const auto put = on.hub.Requests()[2];
    // Ties the write to the revision that was read, so the hub can refuse it if someone else
    // changed the subscription in between.
    EXPECT_EQ(put.Header("If-Match"), "\"5\"");
    // Compared with kSpec, two things differ: the headers, and gatewayUid, which isn't sent back.
    // apiUids, the stored hash, zz with its trailing zero and the member order all stay as they
    // were read.
    EXPECT_EQ(put.body,
              R"({"owner":"o","active":true,"apis":["a"],"type":"apikey","credential":)"
              R"({"apiKeyHash":"h","issuedAt":"2026-01-01T00:00:00+00:00"},"additionalHeaders":{"Y":"2"},)"
              R"("rateLimit":{"permitLimit":600,"window":"1m"},"gateway":"g","apiUids":["u"],"zz":1.50})");
}

// Each case starts from a spec with few members, so the body shows both what changed and where it
// was put. A member that exists is replaced in its place; one that doesn't is added at the end.
TEST(SubscriptionChanges, SetChangesEachGivenMember) {
    // In "new members appended", owner keeps its place after type, while apis, rateLimit and
    // expiresAt follow in that order. "b, c" is split and trimmed to ["b","c"], 10/1s becomes
    // permitLimit 10 with window "1s", and the bare date becomes midnight UTC. The trust cases
    // show that missing objects on the way, credential, oidc or certificate, are created and that
    // their existing members are kept.
    const struct {
        const char* name;
        Words options;
        std::string spec;
        std::string written;
    } cases[] = {
        {"no APIs", {"--api", ","}, R"({"apis":["a"],"type":"apikey"})", R"({"apis":[],"type":"apikey"})"},
        {"new members appended",
         {"--api", "b, c", "--owner", "team", "--rate-limit", "10/1s", "--expires", "2027-01-01"},
         R"({"type":"apikey","owner":"o"})",
         R"({"type":"apikey","owner":"team","apis":["b","c"],"rateLimit":{"permitLimit":10,"window":"1s"},)"
         R"("expiresAt":"2027-01-01T00:00:00+00:00"})"},
        {"issuer of an oidc credential without oidc",
         {"--oidc-issuer", "https://i"},
         R"({"type":"oidc","credential":{"issuedAt":"x"}})",
         R"({"type":"oidc","credential":{"issuedAt":"x","oidc":{"issuer":"https://i"}}})"},
        {"issuer alone keeps the audience",
         {"--oidc-issuer", "https://j"},
         R"({"type":"oidc","credential":{"oidc":{"issuer":"https://i","audience":"a"}}})",
         R"({"type":"oidc","credential":{"oidc":{"issuer":"https://j","audience":"a"}}})"},
        {"certificate without a credential",
         {"--certificate-name", "n"},
         R"({"type":"certificate"})",
         R"({"type":"certificate","credential":{"certificate":{"name":"n"}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.Stored(c.spec);
        // Set takes an initializer list, which can't be made from the Words of a case, so the
        // options are added to the bare command here.
        Words words = Set({});
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Asserted and not just expected, since the next line indexes the list.
        ASSERT_EQ(on.Writes().size(), 1u);
        EXPECT_EQ(on.Writes()[0].body, c.written);
    }
}

// The type is known only from the stored subscription, so these refusals come after a GET and end
// with 1, not with the 2 of words that are wrong in themselves. Stored prepares an answer to the
// PUT too, so a write sent in spite of the refusal would succeed and be seen in Writes.
TEST(SubscriptionChanges, SetRefusesTrustOfAnotherTypeAfterTheReadAndBeforeAnyWrite) {
    const struct {
        const char* name;
        Words options;
        std::string error;
    } cases[] = {
        {"oidc",
         {"--oidc-issuer", "https://i"},
         "error: Can't set the OIDC issuer or audience of subscription 'dev/p/gold': its type is 'apikey', "
         "not "
         "'oidc'.\n"},
        {"certificate",
         {"--certificate-name", "n"},
         "error: Can't set the certificate authority or name of subscription 'dev/p/gold': its type is "
         "'apikey', "
         "not 'certificate'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.Stored(kSpec);
        Words words = Set({});
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.Writes().empty());
    }
}

// With -o json standard output belongs to the JSON alone, so the target and the result line move
// to standard error. The answer to the PUT still holds the stored hash, which has to be removed
// before printing.
TEST(SubscriptionChanges, SetAsJsonPrintsTheAnswerWithoutHashes) {
    OnSubscriptions on;
    on.Stored(kSpec);
    const auto run = on.Run(Set({"--owner", "n", "-o", "json"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Error,
        on.Target() +
            "api-subscription dev/p/gold updated (gateway g, type apikey, APIs a, rate limit 600/1m)\n");
    EXPECT_EQ(run.Out.find("apiKeyHash"), std::string::npos) << run.Out;
    // Shows that only the hash is taken out of the credential and not the whole object.
    EXPECT_NE(run.Out.find("\"issuedAt\""), std::string::npos) << run.Out;
}

// Each failure has an exit code of its own that scripts can tell apart: 5 for a conflict, 4 for a
// missing subscription, 6 for a reply that can't be read.
TEST(SubscriptionChanges, SetFailures) {
    {
        SCOPED_TRACE("changed revision");
        OnSubscriptions on;
        on.hub.On("GET", kRoute, HubReply::Json(200, Document(kSpec)).With("ETag", "\"5\""));
        // The read succeeds and only the write is refused, as happens when the revision sent in
        // If-Match is no longer the current one.
        on.hub.On("PUT", kRoute, HubReply::Json(409, R"({"message":"changed"})"));
        EXPECT_EQ(on.Run(Set({"--owner", "n"})).ExitCode, 5);
    }
    {
        SCOPED_TRACE("missing");
        OnSubscriptions on;
        on.hub.On("GET", kRoute, HubReply::Json(404, R"({"message":"not found"})"));
        EXPECT_EQ(on.Run(Set({"--owner", "n"})).ExitCode, 4);
        EXPECT_TRUE(on.Writes().empty());
    }
    {
        // A read that answered is no missing subscription: a body that isn't one doesn't read.
        SCOPED_TRACE("no object");
        OnSubscriptions on;
        // An empty array is valid JSON but not an object, so this case gets past the parsing and
        // fails on the shape of the document.
        on.hub.On("GET", kRoute, HubReply::Json(200, "[]"));
        const auto run = on.Run(Set({"--owner", "n"}));
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
        EXPECT_TRUE(on.Writes().empty());
    }
}

// A switch needs no earlier read: it sends a PATCH with one member, so other members can't be
// overwritten with old values. The reply says active true in both passes, so the word "disabled"
// in the second comes from the command and not from the reply.
TEST(SubscriptionChanges, EnableAndDisableSendOnlyTheSwitch) {
    for (const bool enable : {true, false}) {
        SCOPED_TRACE(enable);
        OnSubscriptions on;
        on.hub.On("PATCH", kRoute, HubReply::Json(200, Document(kSpec)));
        const auto run = on.Run({"subscription", enable ? "enable" : "disable", "p/gold", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  on.Target() + "api-subscription dev/p/gold " + (enable ? "enabled" : "disabled") + "\n");
        ASSERT_EQ(on.Writes().size(), 1u);
        EXPECT_EQ(on.Writes()[0].method, "PATCH");
        EXPECT_EQ(on.Writes()[0].body, enable ? R"({"active":true})" : R"({"active":false})");
        // No revision was read, so there is none to send.
        EXPECT_EQ(on.Writes()[0].Header("If-Match"), std::nullopt);
    }
}

// The answer y lets the write go out, and the hub then refuses it with 403, which ends in 3. So
// one run shows both the question and the reworded refusal.
TEST(SubscriptionChanges, DisableInProductionAsksAndAForbiddenWriteNamesTheAccess) {
    OnSubscriptions on(true, "y\n");
    on.hub.On("PATCH", kProdRoute, HubReply::Json(403, R"({"code":"forbidden","message":"Not allowed."})"));
    const auto run = on.Run({"subscription", "disable", "p/gold", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_NE(run.Out.find("Disabling subscription 'prod/p/gold' refuses its caller's calls in production."),
              std::string::npos)
        << run.Out << run.Error;
    // Both streams are joined because the check is about the wording of the question, not about
    // where it is printed.
    EXPECT_NE((run.Out + run.Error).find("Disable it? [y/N] "), std::string::npos);
    EXPECT_NE(run.Error.find("Needs author access in environment 'prod' of project 'p' for every API the "
                             "subscription lists."),
              std::string::npos)
        << run.Error;
}

// Dev isn't production, yet a deletion asks there too. Declining is a choice and not a failure, so
// the exit code is 0, and the note on standard error says that nothing happened.
TEST(SubscriptionChanges, DeleteAsksEverywhere) {
    OnSubscriptions on(true, "n\n");
    const auto run = on.Run({"delete", "subscription", "p/gold", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const std::string all = run.Out + run.Error;
    EXPECT_NE(all.find("Deleting subscription 'dev/p/gold' refuses its caller's calls."), std::string::npos)
        << all;
    EXPECT_NE(all.find("Delete it? [y/N] "), std::string::npos);
    EXPECT_NE(run.Error.find("Nothing was changed.\n"), std::string::npos);
    EXPECT_TRUE(on.Writes().empty());
}

// --yes takes the place of the question, so the run needs no terminal.
TEST(SubscriptionChanges, DeleteAsJsonPrintsTheDeletedRecord) {
    OnSubscriptions on;
    on.hub.On("GET", kRoute, HubReply::Json(200, Document(kSpec)));
    on.hub.On("DELETE", kRoute, HubReply::Status(204));
    const auto run = on.Run({"delete", "subscription", "p/gold", "--env", "dev", "--yes", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, on.Target() + "api-subscription dev/p/gold deleted\n");
    // A 204 has no body, so the id and uid in this record can only come from the GET made before
    // the deletion.
    EXPECT_EQ(run.Out, Records::Indent(R"({"kind":"api-subscription","name":"gold","project":"p",)"
                                       R"("environment":"dev","outcome":"deleted","id":"dev.p.gold","uid":"u-1"})"));
    // The environment isn't read here: a deletion asks everywhere, so its question doesn't hang on
    // the production mark.
    EXPECT_EQ(Sent(on.hub), (Words{std::string("GET ") + kRoute, std::string("DELETE ") + kRoute}));
}

// Here prod comes from the context and not from the words. --yes doesn't make up for the missing
// --env, so nobody writes to production just because of the context they are in. The empty
// standard output shows that the refusal comes before the Target line.
TEST(SubscriptionChanges, DeleteInAProductionContextNeedsEnvBeforeTheTargetLine) {
    OnSubscriptions on(false, "", "prod");
    const auto run = on.Run({"delete", "subscription", "p/gold", "--yes"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Error.find("error: --env is required to write to production environment 'prod'.\n"),
              std::string::npos)
        << run.Error;
    // Checks writes only, because the command may read the environment to learn that it is
    // production.
    EXPECT_TRUE(on.Writes().empty());
}

}  // namespace
}  // namespace duvran::cli
