// The subscription commands run whole against the test hub: the spec a create sends and the
// refusals made before anything is sent, the hub's refusals reworded, the credential printed once
// (or inside the JSON reply, without the stored hashes), and the questions asked in production and
// before a rotation.
#include "cli/apis/SubscriptionCommands.h"

#include <gtest/gtest.h>

#include <chrono>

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

// The credential has a route of its own below this one, which the tests form by adding
// "/credential".
constexpr const char* kRoute = "/api/v1/environments/dev/projects/p/api-subscriptions/gold";
constexpr const char* kProdRoute = "/api/v1/environments/prod/projects/p/api-subscriptions/gold";
// Used as a stored hash that must not turn up in the JSON output; the test looks for the whole
// text.
constexpr const char* kHash = "sha256:5e884898da28047151d0e56f8dc62927";
// The exact text of the PUT for a create with two APIs and a rate limit. The owner falls back to
// the subscription's name, and credential and additionalHeaders are sent as empty objects even
// though no option gave them.
constexpr const char* kCreateBody =
    R"({"owner":"gold","active":true,"apis":["orders","billing"],"type":"apikey","credential":{},)"
    R"("additionalHeaders":{},"rateLimit":{"permitLimit":600,"window":"1m"}})";

// The spec goes in as raw text, so it has to be valid JSON already.
std::string Document(const std::string& env, const std::string& spec) {
    return R"({"kind":"api-subscription","project":"p","environment":")" + env +
           R"(","name":"gold","spec":)" + spec + "}";
}

// The APIs and the rate limit are fixed, so a result line made from this reply names orders,
// billing and 600/1m whatever the command asked for. `credential` is raw JSON: "{}" means that no
// secret has been issued yet.
std::string Stored(const std::string& type, const std::string& credential, const std::string& env = "dev") {
    return Document(env, R"({"owner":"gold","active":true,"apis":["orders","billing"],"type":")" + type +
                             R"(","credential":)" + credential +
                             R"(,"rateLimit":{"permitLimit":600,"window":"1m"}})");
}

// The secret isn't escaped here. This lets a test pass a JSON escape, which only becomes a control
// character when the command parses the reply.
std::string Issued(const std::string& type, const std::string& secret) {
    return R"({"type":")" + type + R"(","secret":")" + secret +
           R"(","issuedAt":"2026-03-01T00:00:00+00:00"})";
}

// A hub and a shell for a single case. Tests that need a second run with a clean request list
// build a second one, because they check requests by their position.
struct OnSubscriptions {
    TestHub hub;
    TestShell shell;

    // Without interactive there is no terminal to ask on, and `typed` isn't used.
    explicit OnSubscriptions(bool interactive = false, std::string typed = "") {
        Always("GET", "/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})");
        Always("GET", "/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})");
        if (interactive) shell.Terminals(true, true, false).Input(std::move(typed));
        OnHub(shell, hub);
        // Durations count from this moment: 90d after 1 March 2026 is 30 May, with 30 days to 31
        // March, 30 more to 30 April and 30 more to 30 May.
        shell.Clock().Set(Moment(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
    }
    // For routes that may be read more than once in a run. The lambda keeps the body, since the
    // parameter doesn't outlive this call.
    void Always(std::string method, std::string route, std::string body) {
        hub.Always(std::move(method), std::move(route),
                   [body = std::move(body)](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // Fits only runs that give the project in "p/gold" and the environment with --env, since the
    // line names the source of each.
    std::string Target(const std::string& env = "dev") const {
        return "Target: " + hub.Url() + ", project p (argument), environment " + env + " (--env)\n";
    }
    // The PUT of a create answered with the stored document, then the credential.
    void Creates(const std::string& type, const std::string& secret = "k-123") {
        // The stored document comes back with an empty credential: the PUT creates the
        // subscription, and the secret exists only after the POST that follows.
        hub.On("PUT", kRoute, HubReply::Json(201, Stored(type, "{}")));
        hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued(type, secret)));
    }
};

// Leaves --type to the caller, because its absence is one of the refusals tested.
Words Create(std::initializer_list<const char*> options) {
    Words words{"subscription", "create", "p/gold", "--env", "dev"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// With two APIs the parts are separated by semicolons, because the comma already separates the
// APIs. With a single API the line uses commas throughout, as in
// TheResultLineShowsTheHubsGatewayAndWarnings.
const std::string kCreated =
    "api-subscription dev/p/gold created (type apikey; APIs orders, billing; rate limit 600/1m)\n";

// Both word orders, "subscription create" and "create subscription", have to give the same output
// and the same requests.
TEST(SubscriptionCommands, CreateSendsTheSpecAndPrintsTheKeyOnce) {
    for (const char* first : {"subscription", "create"}) {
        SCOPED_TRACE(first);
        OnSubscriptions on;
        on.Creates("apikey");
        Words words = Create({"--type", "apikey", "--api", "orders,billing", "--rate-limit", "600/1m"});
        // Only the first two words change places; the rest of the command is the same in both
        // passes.
        if (std::string_view(first) == "create") std::swap(words[0], words[1]);
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The key is the last thing printed, after the hint on how to rotate it, so it stands at
        // the end of the output where it is easy to find and copy.
        EXPECT_EQ(run.Out, on.Target() + kCreated +
                               "\nTo rotate the key later:\n"
                               "  duvran subscription rotate-key p/gold --env dev\n"
                               "\nAPI key (shown once): k-123\n");
        EXPECT_EQ(run.Error, "");
        // The production mark is read before anything is written, and the credential is requested
        // only once the subscription exists. The indexes 1 and 2 below rely on this order.
        ASSERT_EQ(Sent(on.hub), (Words{"GET /api/v1/environments/dev", std::string("PUT ") + kRoute,
                                       std::string("POST ") + kRoute + "/credential"}));
        EXPECT_EQ(on.hub.Requests()[1].body, kCreateBody);
        // Without a username there is nothing to tell the hub, but the POST still carries an empty
        // JSON object.
        EXPECT_EQ(on.hub.Requests()[2].body, "{}");
    }
}

// A secret comes from the hub and is printed to a terminal, so control characters in it have to be
// made visible instead of being carried out.
TEST(SubscriptionCommands, ASecretIsMadeTerminalSafe) {
    OnSubscriptions on;
    // The C++ literal holds a backslash followed by u001b, which is a JSON escape. Parsing the
    // reply turns it into one escape byte, and printing turns that into the four characters \x1b.
    on.Creates("apikey", "k\\u001b[2J");
    const auto run = on.Run(Create({"--type", "apikey"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("API key (shown once): k\\x1b[2J\n"), std::string::npos) << run.Out;
    // Looks for the raw byte anywhere in the output, not only next to the key.
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
}

// The subscription and the credential come from two replies but have to be printed as one JSON
// object, so a script can parse standard output in one go.
TEST(SubscriptionCommands, CreateAsJsonPrintsOneObjectWithoutHashes) {
    OnSubscriptions on;
    const std::string stored = Stored("apikey", R"({"apiKeyHash":")" + std::string(kHash) + R"("})");
    on.hub.On("PUT", kRoute, HubReply::Json(201, stored));
    on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued("apikey", "k-123")));
    const auto run = on.Run(Create({"--type", "apikey", "-o", "json"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The hub's reply had an apiKeyHash; the expected document has an empty credential in its
    // place. So the member is removed and the object around it stays.
    EXPECT_EQ(run.Out, Records::Indent(R"({"subscription":)" + Stored("apikey", "{}") + R"(,"credential":)" +
                                       Issued("apikey", "k-123") + "}"));
    EXPECT_EQ(run.Out.find(kHash), std::string::npos);
    // Only the target goes to standard error. The result line and the rotation hint are left out,
    // because the JSON says the same.
    EXPECT_EQ(run.Error, on.Target());
}

// These types have no secret of their own, so the run ends after the read of the environment and
// the PUT. No reply to a POST is prepared.
TEST(SubscriptionCommands, AnAnonymousOrOidcSubscriptionMintsNothing) {
    OnSubscriptions on;
    on.hub.On("PUT", kRoute, HubReply::Json(201, Stored("anonymous", "{}")));
    auto run = on.Run(Create({"--type", "anonymous", "--api", "orders,billing", "--rate-limit", "600/1m"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "api-subscription dev/p/gold created (type anonymous; APIs orders, billing; rate "
                           "limit 600/1m)\n");
    EXPECT_EQ(Sent(on.hub).size(), 2u);

    // A second hub starts with an empty request list, so index 1 below is this run's PUT.
    OnSubscriptions json;
    json.hub.On("PUT", kRoute, HubReply::Json(201, Stored("oidc", "{}")));
    run = json.Run(
        Create({"--type", "oidc", "--oidc-issuer", "https://i", "--oidc-audience", "a", "-o", "json"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Without an issued secret the object has no credential member at all, not an empty one.
    EXPECT_EQ(run.Out, Records::Indent(R"({"subscription":)" + Stored("oidc", "{}") + "}"));
    // Without --rate-limit the member is left out, while apis and additionalHeaders are sent
    // empty.
    EXPECT_EQ(json.hub.Requests()[1].body,
              R"({"owner":"gold","active":true,"apis":[],"type":"oidc",)"
              R"("credential":{"oidc":{"issuer":"https://i","audience":"a"}},"additionalHeaders":{}})");
}

// All of these can be decided from the words, so they end with 2 before the Target line is printed
// and before the environment is read.
TEST(SubscriptionCommands, CreateRefusalsSendNothing) {
    const std::string rateLimit =
        "error: '%' isn't a rate limit. Write the calls, a slash and the window, such as 600/1m.\n";
    // Puts the refused text in place of the single % in the message, so each rate limit case needs
    // only the value it tried.
    const auto limit = [&](const std::string& text) {
        std::string error = rateLimit;
        error.replace(error.find('%'), 1, text);
        return error;
    };
    // Some cases mark a limit. An empty --username still counts as given, and 'Basic' doesn't
    // count as 'basic'. A rate limit needs at least one call, so 0/1m is refused, and a window of
    // 500ms is too short. For oidc and certificate, half of the pair is as bad as none.
    const struct {
        const char* name;
        Words words;
        std::string error;
    } cases[] = {
        {"no type", Create({}),
         "error: --type is required: apikey, queryparameter, basic, oidc, anonymous or certificate.\n"},
        {"username", Create({"--type", "apikey", "--username", "u"}),
         "error: --username applies only to type 'basic', not 'apikey'.\n"},
        {"empty username", Create({"--type", "Basic", "--username", ""}),
         "error: --username applies only to type 'basic', not 'Basic'.\n"},
        {"calls only", Create({"--type", "apikey", "--rate-limit", "600"}), limit("600")},
        {"no calls", Create({"--type", "apikey", "--rate-limit", "0/1m"}), limit("0/1m")},
        {"short window", Create({"--type", "apikey", "--rate-limit", "600/500ms"}), limit("600/500ms")},
        {"not a number", Create({"--type", "apikey", "--rate-limit", "a/1m"}), limit("a/1m")},
        {"expiry", Create({"--type", "apikey", "--expires", "soon"}),
         "error: 'soon' isn't a duration or a date: write --expires as a duration such as 90d or a date such "
         "as 2026-12-15.\n"},
        {"oidc", Create({"--type", "oidc", "--oidc-issuer", "https://i"}),
         "error: --oidc-issuer <url> and --oidc-audience <audience> are required for type 'oidc'.\n"},
        {"certificate", Create({"--type", "certificate", "--certificate-name", "n"}),
         "error: --certificate-authority <authority> and --certificate-name <name> are required for type "
         "'certificate'.\n"},
        {"header", Create({"--type", "apikey", "-H", ":x"}),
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

// Header names are matched without regard to case: "X-A: 1" then "x-a=2" leaves one entry with the
// first spelling and the last value. In "a=b:c" the equals sign comes first and ends the name, so
// the value is "b:c". " orders, ,billing " loses its spaces and its empty entry. An issuer given
// for an apikey leaves no trace in the body.
TEST(SubscriptionCommands, CreateOptionsBecomeTheSpec) {
    const struct {
        const char* name;
        Words options;
        std::string body;
    } cases[] = {
        {"headers",
         {"-H", "X-A: 1", "-H", "x-a=2", "-H", "a=b:c"},
         R"({"owner":"gold","active":true,"apis":[],"type":"apikey","credential":{},)"
         R"("additionalHeaders":{"X-A":"2","a":"b:c"}})"},
        {"date",
         {"--expires", "2027-01-01", "--owner", "team"},
         R"({"owner":"team","active":true,"apis":[],"type":"apikey","credential":{},"additionalHeaders":{},)"
         R"("expiresAt":"2027-01-01T00:00:00+00:00"})"},
        {"duration",
         {"--expires", "90d", "--gateway", "edge"},
         R"({"owner":"gold","active":true,"apis":[],"type":"apikey","credential":{},"additionalHeaders":{},)"
         R"("expiresAt":"2026-05-30T00:00:00+00:00","gateway":"edge"})"},
        {"trust of another type",
         {"--oidc-issuer", "u", "--api", " orders, ,billing "},
         R"({"owner":"gold","active":true,"apis":["orders","billing"],"type":"apikey","credential":{},)"
         R"("additionalHeaders":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.Creates("apikey");
        Words words = Create({"--type", "apikey"});
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Stops here if the PUT was never sent, since the next line reads it at index 1, after the
        // read of the environment.
        ASSERT_GE(on.hub.Requests().size(), 2u);
        EXPECT_EQ(on.hub.Requests()[1].body, c.body);
    }
}

// The PUT is refused, so no result line follows the target. A conflict ends with 5 and points to
// `set`; a forbidden write ends with 3 and names the access it needs.
TEST(SubscriptionCommands, TheHubsRefusalsOfACreate) {
    const struct {
        const char* name;
        int status;
        std::string body;
        int exitCode;
        std::string error;  // a part of standard error
    } cases[] = {
        {"exists", 409, R"({"name":"gold"})", 5,
         "error: Subscription 'dev/p/gold' already exists.\n"
         "       Choose another name.\n"
         "       To change it instead, run:\n"
         "         duvran subscription set p/gold --env dev\n"},
        {"forbidden", 403, R"({"code":"forbidden","detail":"No."})", 3,
         "       Needs author access in environment 'dev' of project 'p' for every API the subscription "
         "lists.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.hub.On("PUT", kRoute, HubReply::Json(c.status, c.body));
        const auto run = on.Run(Create({"--type", "apikey"}));
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, on.Target());
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
        // The read of the environment and the refused PUT: no credential is requested for a
        // subscription that wasn't created.
        EXPECT_EQ(Sent(on.hub).size(), 2u);
    }
    // The note on author access depends on the code "forbidden" and not on the status: another 403
    // or a 404 mustn't get it, as it would send the user after the wrong cause. std::pair turns
    // both literals into const char*, so the two entries have the same type in spite of their
    // different lengths.
    for (const auto& [status, body] : {std::pair{403, R"({"code":"scope_denied"})"}, std::pair{404, "{}"}}) {
        SCOPED_TRACE(status);
        OnSubscriptions on;
        on.hub.On("PUT", kRoute, HubReply::Json(status, body));
        const auto run = on.Run(Create({"--type", "apikey"}));
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_EQ(run.Error.find("Needs author access"), std::string::npos) << run.Error;
    }
}

// The two writes aren't one step: if the POST fails, the subscription is still there. The output
// therefore keeps the created line, and the exit code and error are those of the failed POST.
TEST(SubscriptionCommands, ACreatedSubscriptionWhoseKeyFailsEndsWithThatFailure) {
    OnSubscriptions on;
    on.hub.On("PUT", kRoute, HubReply::Json(201, Stored("apikey", "{}")));
    on.hub.On("POST", std::string(kRoute) + "/credential",
              HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
    const auto run =
        on.Run(Create({"--type", "apikey", "--api", "orders,billing", "--rate-limit", "600/1m"}));
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, on.Target() + kCreated);
    EXPECT_NE(run.Error.find("Needs author access in environment 'dev'"), std::string::npos) << run.Error;
}

// The verb is key or rotate-key; both work on a subscription that exists already.
Words Key(const char* verb, std::initializer_list<const char*> options = {}) {
    Words words{"subscription", verb, "p/gold", "--env", "dev"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// Both refusals need the stored subscription, so each comes after one GET and before any POST. The
// first ends with 1 because of the state on the hub, the second with 2 because the option doesn't
// fit the type.
TEST(SubscriptionCommands, KeyRefusesAnIssuedCredentialAndAUsernameOfAnotherType) {
    OnSubscriptions on;
    on.Always("GET", kRoute, Stored("apikey", R"({"apiKeyHash":"h","issuedAt":"2026-01-01T00:00:00Z"})"));
    auto run = on.Run(Key("key"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, on.Target());
    EXPECT_EQ(run.Error,
              "error: Subscription 'dev/p/gold' already has a credential.\n"
              "       Replace it with:\n"
              "         duvran subscription rotate-key p/gold --env dev\n");
    EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kRoute});

    // The subscription has no credential yet, so only the username can be the reason for this
    // refusal.
    OnSubscriptions named;
    named.Always("GET", kRoute, Stored("apikey", "{}"));
    run = named.Run(Key("key", {"--username", "u"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: --username applies only to type 'basic', not 'apikey'.\n");
    EXPECT_EQ(Sent(named.hub), Words{std::string("GET ") + kRoute});
}

// The command doesn't decide by itself that oidc has no secret: it sends the POST and turns the
// hub's code credential_not_issued into this message. The exit code is 1, although a 409 on create
// gives 5. The type named in the message comes from the document read before.
TEST(SubscriptionCommands, KeyOfATypeWithoutSecretIsRefusedByTheHub) {
    OnSubscriptions on;
    on.Always("GET", kRoute, Stored("oidc", R"({"oidc":{"issuer":"https://i","audience":"a"}})"));
    on.hub.On("POST", std::string(kRoute) + "/credential",
              HubReply::Json(409, R"({"code":"credential_not_issued"})"));
    const auto run = on.Run(Key("key"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Error,
              "error: Subscription 'dev/p/gold' has no key or password: type 'oidc' doesn't use one.\n");
}

// The username shown is the one given, or else the stored basicUsername, or else the
// subscription's name. Only a given one is sent to the hub; in the other cases the request stays
// an empty object.
TEST(SubscriptionCommands, KeyPrintsAPasswordOrTheReply) {
    const struct {
        const char* name;
        std::string credential;
        Words options;
        std::string request;
        std::string out;
    } cases[] = {
        {"the name",
         "{}",
         {},
         "{}",
         "\nTo replace the password later:\n  duvran subscription rotate-key p/gold --env dev\n\n"
         "Password for username 'gold' (shown once): s\n"},
        {"the stored username",
         R"({"basicUsername":"svc"})",
         {},
         "{}",
         "\nTo replace the password later:\n  duvran subscription rotate-key p/gold --env dev\n\n"
         "Password for username 'svc' (shown once): s\n"},
        {"the given username",
         R"({"basicUsername":"svc"})",
         {"--username", "u"},
         R"({"username":"u"})",
         "\nTo replace the password later:\n  duvran subscription rotate-key p/gold --env dev\n\n"
         "Password for username 'u' (shown once): s\n"},
        {"json", "{}", {"-o", "json"}, "{}", Records::Indent(Issued("basic", "s"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.Always("GET", kRoute, Stored("basic", c.credential));
        on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued("basic", "s")));
        Words words = Key("key");
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // True for the cases that print text. With -o json standard output has to hold the reply
        // alone, so the Target line isn't expected there.
        const bool table = c.options.empty() || c.options[0] != "-o";
        EXPECT_EQ(run.Out, (table ? on.Target() : "") + c.out);
        // The POST has to be the last request, which makes back() on the next line the body to
        // check.
        ASSERT_EQ(Sent(on.hub).back(), std::string("POST ") + kRoute + "/credential");
        EXPECT_EQ(on.hub.Requests().back().body, c.request);
    }
}

// A 200 doesn't prove that a secret was issued. Without one the reply is treated as unreadable,
// with exit code 6, and neither the rotation hint nor an empty key is printed.
TEST(SubscriptionCommands, ACredentialReplyWithoutSecretIsAFailure) {
    OnSubscriptions on;
    on.Always("GET", kRoute, Stored("apikey", "{}"));
    on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, R"({"type":"apikey"})"));
    const auto run = on.Run(Key("key"));
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(run.Out, on.Target());
}

// Three runs of the same command: production without a terminal, production with a y, and dev
// without a terminal.
TEST(SubscriptionCommands, KeyAsksOnlyInProduction) {
    const std::string prod = "/api/v1/environments/prod/projects/p/api-subscriptions/gold";
    {
        OnSubscriptions on;
        on.Always("GET", prod, Stored("apikey", "{}", "prod"));
        const auto run = on.Run({"subscription", "key", "p/gold", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        // rfind with position 0 can match only at the start of the text, so this says that no
        // request line begins with POST.
        for (const auto& sent : Sent(on.hub)) EXPECT_EQ(sent.rfind("POST", 0), std::string::npos);
    }
    {
        OnSubscriptions on(true, "y\n");
        on.Always("GET", prod, Stored("apikey", "{}", "prod"));
        on.hub.On("POST", prod + "/credential", HubReply::Json(200, Issued("apikey", "k-1")));
        const auto run = on.Run({"subscription", "key", "p/gold", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Joined, since the check is about the words of the question and not about the stream they
        // are printed on.
        const std::string asked = run.Out + run.Error;
        EXPECT_NE(
            asked.find("The credential of subscription 'prod/p/gold' works in production and is printed "
                       "once."),
            std::string::npos)
            << asked;
        EXPECT_NE(asked.find("Create it? [y/N] "), std::string::npos) << asked;
        EXPECT_NE(run.Out.find("API key (shown once): k-1\n"), std::string::npos);
    }
    {
        // No terminal and no --yes, yet the run succeeds with nothing on standard error. A
        // question would have ended it with 2, as in the first block.
        OnSubscriptions on;
        on.Always("GET", kRoute, Stored("apikey", "{}"));
        on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued("apikey", "k-1")));
        const auto run = on.Run(Key("key"));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
    }
}

// The answer to whether to ask comes from the environment's isProduction mark, so that read is the
// only request in all three blocks.
TEST(SubscriptionCommands, CreateAsksInProductionAndStopsOnAnUnreadableMark) {
    {
        OnSubscriptions on;
        const auto run = on.Run({"subscription", "create", "p/gold", "--env", "prod", "--type", "apikey"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/environments/prod"});
    }
    {
        // Declining ends with 0, because the user got what they chose, and the PUT is never sent.
        OnSubscriptions on(true, "n\n");
        const auto run = on.Run({"subscription", "create", "p/gold", "--env", "prod", "--type", "apikey"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE((run.Out + run.Error)
                      .find("Creating subscription 'prod/p/gold' gives its caller production access to the "
                            "APIs it lists."),
                  std::string::npos);
        EXPECT_NE(run.Error.find("Nothing was changed."), std::string::npos);
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/environments/prod"});
    }
    {
        // The mark of stage can't be read, so the command can't tell whether it is production. It
        // stops with 3 instead of assuming that it isn't, and prints the same command with its
        // options and -y for a user who wants to go on.
        OnSubscriptions on;
        on.hub.On("GET", "/api/v1/environments/stage", HubReply::Json(403, R"({"code":"forbidden"})"));
        const auto run = on.Run({"subscription", "create", "p/gold", "--env", "stage", "--type", "apikey"});
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_NE(run.Error.find("To confirm, run:\n"
                                 "         duvran subscription create p/gold --env stage --type apikey -y\n"),
                  std::string::npos)
            << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/environments/stage"});
    }
}

// Rotating replaces a secret that callers may be using, so it asks in dev too, where key doesn't.
TEST(SubscriptionCommands, RotateKeyAsksEverywhereAndRevokesOnlyAnIssuedSecret) {
    {
        OnSubscriptions on;
        on.Always("GET", kRoute, Stored("apikey", "{}"));
        const auto run = on.Run(Key("rotate-key"));
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kRoute});
    }
    {
        // No credential was issued here, and the question still comes; the words "if there is one"
        // keep it true in both cases.
        OnSubscriptions on(true, "y\n");
        on.Always("GET", kRoute, Stored("apikey", "{}"));
        on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued("apikey", "k-2")));
        const auto run = on.Run(Key("rotate-key"));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string asked = run.Out + run.Error;
        EXPECT_NE(asked.find("Rotating revokes the current credential, if there is one."), std::string::npos);
        EXPECT_NE(asked.find("Replace it? [y/N] "), std::string::npos) << asked;
    }
    // The line printed after a rotation depends on the credential as it was read before the POST.
    // Only an issued one can be called revoked; without one the output is the same as after a
    // first key, with the hint for later rotations.
    const struct {
        const char* name;
        std::string credential;
        std::string out;
    } cases[] = {
        {"issued", R"({"apiKeyHash":"h","issuedAt":"2026-01-01T00:00:00Z"})",
         "The previous key is revoked.\n\nAPI key (shown once): k-2\n"},
        {"never issued", "{}",
         "\nTo rotate the key later:\n  duvran subscription rotate-key p/gold --env dev\n\n"
         "API key (shown once): k-2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnSubscriptions on;
        on.Always("GET", kRoute, Stored("apikey", c.credential));
        on.hub.On("POST", std::string(kRoute) + "/credential", HubReply::Json(200, Issued("apikey", "k-2")));
        // --yes answers the question in advance, so these runs need no terminal.
        const auto run = on.Run(Key("rotate-key", {"--yes"}));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + c.out);
    }
}

// The gateway is one the command never asked for, so it can only come from the reply. The reply
// names neither project nor environment, so those parts of dev/p/gold come from the command's own
// words. The warning holds a JSON escape for a control character, which has to be printed as
// visible text, like a secret.
TEST(SubscriptionCommands, TheResultLineShowsTheHubsGatewayAndWarnings) {
    OnSubscriptions on;
    on.hub.On(
        "PUT", kRoute,
        HubReply::Json(201, R"({"name":"gold","spec":{"type":"anonymous","apis":["orders"],)"
                            R"("gateway":"edge"},"status":{"warnings":["Gateway \u001b is draining."]}})"));
    const auto run = on.Run(Create({"--type", "anonymous", "--api", "orders"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target() +
                  "api-subscription dev/p/gold created (gateway edge, type anonymous, APIs orders, no "
                  "rate limit)\n"
                  "Gateway \\x1b is draining.\n");
}

// The command is printed for the user to paste into a shell. Plain names stay unquoted so it is
// easy to read, but a name with a semicolon and spaces mustn't appear bare, or the shell would run
// what follows as a second command. The second check leaves the style of quoting open.
TEST(SubscriptionCommands, TheRotateCommandQuotesWhatNeedsIt) {
    EXPECT_EQ(SubscriptionCommands::RotateCommand("p", "gold", "dev"),
              "duvran subscription rotate-key p/gold --env dev");
    EXPECT_NE(SubscriptionCommands::RotateCommand("p", "gold", "dev; rm -rf /"),
              "duvran subscription rotate-key p/gold --env dev; rm -rf /");
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// The hub has already issued the key and it is shown only once, so a bad date in the same reply
// mustn't make it vanish. The run prints the key and still ends with 6, because the reply as a
// whole couldn't be read.
TEST(SubscriptionCommands, AnIssuedKeyIsShownEvenWhenTheRestOfItsReplyDoesNotRead) {
    OnSubscriptions on;
    on.hub.On("PUT", kRoute, HubReply::Json(201, Stored("apikey", "{}")));
    on.hub.On("POST", std::string(kRoute) + "/credential",
              HubReply::Json(200, R"({"type":"apikey","secret":"k-123","issuedAt":"soon"})"));
    const auto run = on.Run(Create({"--type", "apikey"}));
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_NE(run.Out.find("\nAPI key (shown once): k-123\n"), std::string::npos) << run.Out;
    // The first 71 characters are the error line with its line break, 41, and the indented
    // sentence, 30. That sentence tells the user that the subscription and its key exist in spite
    // of the error.
    EXPECT_EQ(run.Error.substr(0, 71), "error: Unexpected reply from the server.\n       The change was applied.");
}

}  // namespace
}  // namespace duvran::cli
