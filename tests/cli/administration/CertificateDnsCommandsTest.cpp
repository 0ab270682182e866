// The DNS connection commands run whole against the test hub: the stored connection read before a
// write, the provider settings sent only for their provider, the tested result, the removal after
// its dry run, and the record that lets a zone do without a connection.
#include "cli/administration/CertificateDnsCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The tests add "/test" or "?dryRun=true" to this route. They wrap it in std::string first,
// because two character pointers can't be joined with +.
constexpr const char* kRoute = "/api/v1/settings/install/certificates/dns/n";
// The name and publicView are what the hub tells about a connection. A set sends neither back,
// which the expected bodies below check.
constexpr const char* kStored =
    R"({"name":"n","provider":"cloudflare","zones":["old.example"],"credential":"cf-token","publicView":"public"})";

// Each instance pairs a new hub with a new shell, so the requests seen belong to one case alone.
struct OnDnsHub {
    OnDnsHub() { OnHub(shell, hub); }
    // The words are taken by value because the common start of the command is put in front of
    // them: {"set", "n"} runs as "certificates dns set n".
    RunResult Run(Words words) {
        words.insert(words.begin(), {"certificates", "dns"});
        return shell.Run(words);
    }
    // Gives the body of the first PUT, or an empty text when there was none. Comparing it with an
    // expected body therefore also fails when nothing was written.
    std::string Put() const {
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") return request.body;
        return "";
    }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    TestHub hub;
    TestShell shell;
};

// A set reads the stored connection, lays the given options over it and sends the whole result.
// What no option names keeps its stored value, such as the credential cf-token in each case here.
TEST(CertificateDnsCommands, SetSendsTheStoredConnectionWithWhatTheOptionsChange) {
    struct Case {
        std::string name;
        Words options;
        std::string body;
    };
    // "a,b" and "c" become the zones a, b and c, which replace old.example rather than join it,
    // and an empty --secret keeps cf-token. Settings go out only for the provider in force: azure
    // gets its object with the parts not given as empty texts, and --key-name is dropped. "Azure"
    // isn't "azure", so its tenant isn't sent either.
    const Case cases[] = {
        {"zones split and repeated",
         {"--zone", "a,b", "--zone", "c", "--secret", ""},
         R"({"provider":"cloudflare","zones":["a","b","c"],"credential":"cf-token"})"},
        {"azure over cloudflare",
         {"--provider", "azure", "--azure-tenant", "t", "--key-name", "ignored"},
         R"({"provider":"azure","zones":["old.example"],"credential":"cf-token","azure":{"tenant":"t","client":"",)"
         R"("objectId":"","subscription":"","resourceGroup":""}})"},
        {"the provider's case counts",
         {"--provider", "Azure", "--azure-tenant", "t"},
         R"({"provider":"Azure","zones":["old.example"],"credential":"cf-token"})"},
        {"rfc2136",
         {"--provider", "rfc2136", "--key-name", "k"},
         R"({"provider":"rfc2136","zones":["old.example"],"credential":"cf-token","rfc2136":{"server":"","keyName":"k"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDnsHub on;
        on.hub.On("GET", kRoute, HubReply::Json(200, kStored));
        // The reply's view differs from the stored "public", so the printed line proves that the
        // result is read from the PUT's reply.
        on.hub.On("PUT", kRoute,
                  HubReply::Json(
                      200, R"({"connection":{"name":"n","publicView":"internal-only"},"sentence":"Ok."})"));
        Words words{"set", "n"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The bodies are compared as text, so the order of the fields counts and an extra field
        // fails the test.
        EXPECT_EQ(on.Put(), c.body);
        EXPECT_EQ(run.Out, on.Target() + "DNS connection n changed (public view internal only)\nOk.\n");
    }
}

// The hub answers 200 even though the test failed. The failure shows in the missing publicView,
// which the command turns into "test failed" and exit code 1, so that a script can tell it from a
// passed test.
TEST(CertificateDnsCommands, AFailedTestExitsOne) {
    OnDnsHub on;
    on.hub.On("POST", std::string(kRoute) + "/test",
              HubReply::Json(200, R"({"connection":{"name":"n"},"sentence":"The zone isn't reachable."})"));
    const auto run = on.Run({"test", "n"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out,
              on.Target() + "DNS connection n tested (public view test failed)\nThe zone isn't reachable.\n");
}

// On add and set --server names the rfc2136 name server: given for any other provider it can't be
// the hub the user meant, so nothing is sent to the context's hub.
TEST(CertificateDnsCommands, AServerForAnotherProviderIsRefused) {
    // One text serves the three cases because the provider is cloudflare in each, given in two and
    // read from the stored connection in the third.
    const std::string refusal =
        "error: --server on this command is the name server of an rfc2136 connection, and provider "
        "'cloudflare' has none. Nothing was sent.\n"
        "       To choose the hub for this command, set DUVRAN_SERVER or use --context.\n";
    struct Case {
        std::string name;
        Words words;
        Words sent;
    };
    // With --provider on the command line the refusal needs no request. Without it, set must first
    // read the stored provider, which costs one GET. The empty --server in that case shows that
    // giving the option counts, whatever its value.
    const Case cases[] = {
        {"add, the provider given",
         {"add", "new", "--provider", "cloudflare", "--zone", "example.com", "--secret", "t", "--server",
          "https://hub-b.example"},
         {}},
        {"set, the provider given",
         {"set", "n", "--provider", "cloudflare", "--server", "https://hub-b.example"},
         {}},
        {"set, the provider stored", {"set", "n", "--server", ""}, {std::string("GET ") + kRoute}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDnsHub on;
        on.hub.On("GET", kRoute, HubReply::Json(200, kStored));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, refusal);
        EXPECT_EQ(Sent(on.hub), c.sent);
    }

    // The same option is accepted once the provider is rfc2136: its value lands in the
    // connection's server field. The PUT still reaches the test hub, so the option didn't change
    // where the command sends. The key name wasn't given and goes out empty.
    OnDnsHub on;
    on.hub.On("GET", kRoute, HubReply::Json(200, kStored));
    on.hub.On("PUT", kRoute, HubReply::Json(200, R"({"connection":{"name":"n","publicView":"public"}})"));
    const auto run = on.Run({"set", "n", "--provider", "rfc2136", "--server", "ns1.example:53"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Put(), R"({"provider":"rfc2136","zones":["old.example"],"credential":"cf-token",)"
                        R"("rfc2136":{"server":"ns1.example:53","keyName":""}})");
}

// A line feed of the hub's sentence is written out: the sentence stays one line under the result.
TEST(CertificateDnsCommands, TheSentenceStaysOneLine) {
    OnDnsHub on;
    // In the JSON the \n is an escape that becomes a real line feed when it is read. The second
    // half of the sentence imitates a result line. The raw string needs the delimiter x because
    // its text contains a bracket followed by a quote, which would end a plain one.
    on.hub.On("POST", std::string(kRoute) + "/test",
              HubReply::Json(200, R"({"connection":{"name":"n","publicView":"public"},)"
                                  R"x("sentence":"Ok.\nDNS connection n tested (public view public)"})x"));
    const auto run = on.Run({"test", "n"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "DNS connection n tested (public view public)\n"
                           "Ok.\\nDNS connection n tested (public view public)\n");
}

// Each refusal comes after the stored connection was read and before a write. The exit codes
// differ by reason: 1 for a name already taken, 2 for missing options, 4 for a connection that
// doesn't exist.
TEST(CertificateDnsCommands, RefusalsWriteNothing) {
    struct Case {
        std::string name;
        Words words;
        // Decides whether the connection exists: 200 returns the stored one, 404 an empty object.
        int storedStatus;
        int exitCode;
        // Left empty when the text isn't checked, as for the set of a missing connection.
        std::string error;
    };
    // The zone " , " splits into blanks alone and counts as not given. That case also leaves out
    // the provider and the secret, and the example in the message is built with the name that was
    // typed.
    const Case cases[] = {
        {"add of an existing one",
         {"add", "n", "--provider", "p", "--zone", "z", "--secret", "s"},
         200,
         1,
         "error: DNS connection 'n' already exists.\n       To change it:\n         duvran certificates dns "
         "set n\n"},
        {"nothing to add",
         {"add", "n", "--zone", " , "},
         404,
         2,
         "error: --provider, --zone and --secret are required.\n       Example:\n         duvran "
         "certificates dns add "
         "n --provider cloudflare --zone example.com --secret n-token\n"},
        {"set of a missing one", {"set", "n", "--zone", "z"}, 404, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDnsHub on;
        on.hub.On("GET", kRoute, HubReply::Json(c.storedStatus, c.storedStatus == 200 ? kStored : "{}"));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        if (!c.error.empty()) {
            EXPECT_EQ(run.Error, c.error);
        }
        // The exact list rules out a PUT and a second read alike.
        EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kRoute});
    }
}

// Removal takes two DELETE requests: a dry run that returns the plan, then, after a yes, the real
// one bound to the revision the plan was made from.
TEST(CertificateDnsCommands, RemoveShowsThePlanAndRemovesAtItsRevision) {
    OnDnsHub on;
    // Without terminals the command couldn't ask, so they are switched on and the answer is
    // waiting in the input.
    on.shell.Terminals(true, true, true).Input("y\n");
    // The ETag of this reply has to come back as If-Match in the second request. The hub can then
    // refuse the removal if the connection changed while the question stood open.
    on.hub.On("DELETE", std::string(kRoute) + "?dryRun=true",
              HubReply::Json(200, R"({"connection":"n","credential":"n-token","names":[)"
                                  R"({"usedBy":"gateway edge","sentence":"Renews through HTTP."},)"
                                  R"({"usedBy":"hub","sentence":"Can't renew."}]})")
                  .With("ETag", "\"7\""));
    on.hub.On("DELETE", kRoute, HubReply::Json(200, "{}"));
    const auto run = on.Run({"remove", "n"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The typed answer isn't part of the output, so the result follows the question on the same
    // line. The secret is only named with the command that deletes it: the removal itself leaves
    // it in place.
    EXPECT_EQ(run.Out, on.Target() +
                           "Certificates proved through DNS connection 'n':\n"
                           "  gateway edge  Renews through HTTP.\n"
                           "  hub           Can't renew.\n"
                           "Platform secret 'n-token' stays. Remove it when nothing else uses it:\n"
                           "  duvran platform secret delete n-token\n"
                           "Remove it? [y/N] DNS connection n removed\n");
    const auto requests = on.hub.Requests();
    ASSERT_EQ(requests.size(), 2U);
    // The dry run has no revision to name yet. The real request must carry "7" with its quotes,
    // exactly as the ETag came.
    EXPECT_FALSE(requests[0].Header("If-Match"));
    EXPECT_EQ(requests[1].target, kRoute);
    EXPECT_EQ(requests[1].Header("If-Match"), "\"7\"");
}

// With --yes nothing is asked and no terminal is needed. With JSON the plan is the record on
// standard output, while the target and the result line move to standard error, so the output can
// be parsed.
TEST(CertificateDnsCommands, RemoveWithYesPrintsThePlanAsTheRecord) {
    OnDnsHub on;
    const std::string plan = R"({"connection":"n","credential":"n-token","names":[]})";
    on.hub.On("DELETE", std::string(kRoute) + "?dryRun=true", HubReply::Json(200, plan));
    on.hub.On("DELETE", kRoute, HubReply::Json(200, "{}"));
    const auto run = on.Run({"remove", "n", "--yes", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, on.Target() + "DNS connection n removed\n");
    EXPECT_NE(run.Out.find("n-token"), std::string::npos) << run.Out;
    // The text of a plan without names is checked by a direct call, because the run above is only
    // searched for the secret's name.
    EXPECT_EQ(CertificateDnsCommands::RemovalLines({"n", "s", std::nullopt})[0],
              "No certificate proved through DNS connection 'n'.");
}

// The record alone goes to standard output and its explanation to standard error, so the record
// can be passed on to another program.
TEST(CertificateDnsCommands, PersistPrintsTheRecordOfTheNormalisedZone) {
    struct Case {
        std::string name;
        std::string status;
        int exitCode;
        std::string out;
        std::string error;
    };
    // The record needs both the account and the CAA identity. When either is missing the command
    // prints no partial record: standard output stays empty, the exit code is 4 and the message
    // tells which one is lacking.
    const Case cases[] = {
        {"both known", R"({"accountUri":"https://ca/acct/1","caaIdentity":"ca.example"})", 0,
         "_validation-persist.example.com TXT \"ca.example; accounturi=https://ca/acct/1; "
         "policy=wildcard\"\n",
         "Add this record to example.com once. Certificates for example.com and every name under it then "
         "need no "
         "DNS connection, and until you remove the record, anyone with the installation's account key can "
         "get "
         "them. The key stays sealed in Duvran.\n"},
        {"no account", R"({"caaIdentity":"ca.example"})", 4, "",
         "error: No account at the public authority yet.\n       It's created with the first certificate "
         "order. "
         "Run this again after a certificate is issued.\n"},
        {"no CAA identity", R"({"accountUri":"u"})", 4, "",
         "error: The public authority's directory lists no CAA identity.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDnsHub on;
        // The case's status is spliced into the settings document, so the cases differ in that
        // part alone.
        on.hub.On("GET", "/api/v1/settings/install",
                  HubReply::Json(200, R"({"kind":"settings","spec":{},"status":)" + c.status + "}"));
        // The zone is given with blanks around it, mixed case and a final dot. It must come out as
        // example.com, in the record's name and in the explanation.
        const auto run = on.Run({"persist", " Example.COM. "});
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli
