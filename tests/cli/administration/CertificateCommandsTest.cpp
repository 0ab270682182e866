// The certificate commands run whole against the test hub: the renewal of a listed hostname or of
// an API's client certificate and its refusals, the list, and the detail blocks.
#include "cli/administration/CertificateCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The renewal by hostname, the list and describe read this one route. A test stores one reply here
// and the command does its own matching on it.
constexpr const char* kList = "/api/v1/certificates";
// The entries are picked to differ where the commands choose. Only api.example.com has a gateway.
// x.example is listed but of kind client. orders/stock appears twice, once per environment, so its
// name alone matches two entries. The prod entry carries the sentence "Hidden." next to its error,
// so that its absence from the output can be checked.
constexpr const char* kCertificates =
    R"({"certificates":[)"
    R"({"name":"api.example.com","kind":"hub","usedBy":"the hub","gateway":"edge","fingerprint":"f1"},)"
    R"({"name":"x.example","kind":"client","usedBy":"orders"},)"
    R"({"name":"orders/stock","kind":"client","environment":"dev","usedBy":"stock",)"
    R"("state":"valid","failedValidations":0,"nextAttempt":"2026-03-05T14:07:00Z",)"
    R"("sentence":"Valid.\nRenews in May."},)"
    R"({"name":"orders/stock","kind":"client","environment":"prod","usedBy":"stock",)"
    R"("state":"failed","lastError":"refused","sentence":"Hidden.",)"
    R"("nextAttempt":"2026-03-05T14:07:00Z"}]})";

// Each instance has its own hub and shell, joined before the first command runs. The hub is
// declared before the shell, so it is built first and destroyed last. Loops build a new instance
// per case because the hub keeps the requests it received.
struct OnCertificateHub {
    OnCertificateHub() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // A renewal prints this line ahead of its result. The list and describe print none, so their
    // expected output starts with the data.
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    TestHub hub;
    TestShell shell;
};

// Bad arguments end with exit code 2, before the certificate list or an environment is read.
TEST(CertificateCommands, RenewRefusesBeforeSending) {
    // The value of --client needs exactly one slash with text on both sides. "orders" has none,
    // "orders/" lacks the API, "/stock" lacks the project and "a/b/c" has one slash too many. The
    // message quotes the value as it was typed.
    const std::pair<Words, std::string> cases[] = {
        {{}, "error: A hostname or --client project/api is required.\n"},
        {{"a.example", "--client", "orders/stock"}, "error: Use a hostname or --client, not both.\n"},
        {{"--client", "orders"},
         "error: --client 'orders' must be written project/api, such as orders/stock.\n"},
        {{"--client", "orders/"},
         "error: --client 'orders/' must be written project/api, such as orders/stock.\n"},
        {{"--client", "/stock"},
         "error: --client '/stock' must be written project/api, such as orders/stock.\n"},
        {{"--client", "a/b/c"},
         "error: --client 'a/b/c' must be written project/api, such as orders/stock.\n"},
    };
    for (const auto& [more, error] : cases) {
        SCOPED_TRACE(error);
        OnCertificateHub on;
        Words words{"certificates", "renew"};
        words.insert(words.end(), more.begin(), more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, error);
        // This counts reads too: a command that fetched the list first and refused afterwards
        // would fail here.
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

// The hostname is matched without regard to case: API.example.com finds api.example.com, and the
// request carries the listed spelling. The gateway in the path, edge, comes from the same entry,
// so the list has to be read before the POST.
TEST(CertificateCommands, RenewFindsTheListedHostname) {
    OnCertificateHub on;
    on.hub.On("GET", kList, HubReply::Json(200, kCertificates));
    on.hub.On("POST", "/api/v1/gateways/edge/certificates/renew", HubReply::Json(200, "{}"));
    const auto run = on.Run({"certificates", "renew", "API.example.com", "--reason", "rotate"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/certificates",
                     "POST /api/v1/gateways/edge/certificates/renew?hostname=api.example.com"}));
    // The text given with --reason must not turn up in the body, which stays empty.
    EXPECT_EQ(on.hub.Requests().back().body, "");
    // The renewal's reply is an empty object, so "the hub" and the fingerprint f1 can only come
    // from the list read beforehand. That makes f1 the certificate being replaced, not the new
    // one.
    EXPECT_EQ(run.Out, on.Target() +
                           "certificate api.example.com requesting (used by the hub)\n"
                           "api.example.com: renewal started.\n"
                           "Replaces the certificate with SHA-256 fingerprint f1.\n");
}

// x.example is in the list, but as a client certificate, so being listed isn't enough for a
// renewal by hostname. The refusal is exit code 4, not the 2 of bad arguments.
TEST(CertificateCommands, RenewOfANameNoServedCertificateBears) {
    OnCertificateHub on;
    on.hub.On("GET", kList, HubReply::Json(200, kCertificates));
    const auto run = on.Run({"certificates", "renew", "x.example"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(
        run.Error,
        "error: 'x.example' isn't a gateway hostname or hub address.\n       To list the certificates, run:\n"
        "         duvran get certificates\n");
    // The list has to be read to find this out, but no renewal may follow.
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/certificates"});
}

TEST(CertificateCommands, RenewOfAClientCertificate) {
    OnCertificateHub on;
    const std::string route = "/api/v1/environments/dev/projects/orders/apis/stock/client-certificate/renew";
    // The environment's spec doesn't mark it as production, so the renewal goes ahead without a
    // question. The production test below shows the other branch.
    on.hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"kind":"environment","spec":{}})"));
    on.hub.On("POST", route, HubReply::Json(200, R"({"sentence":"A new certificate is on its way."})"));
    const auto run = on.Run({"certificates", "renew", "--client", "orders/stock", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Only the last request is compared, so the test leaves open which reads come before the POST.
    EXPECT_EQ(Sent(on.hub).back(), "POST " + route);
    EXPECT_NE(run.Out.find("client-certificate orders/stock renewing (environment dev)\n"
                           "A new certificate is on its way.\n"),
              std::string::npos)
        << run.Out;
}

// The command line names no environment: prod comes from the stored context alone. For a
// production environment that isn't enough, and the command refuses with exit code 2 where the
// same command with --env dev went ahead.
TEST(CertificateCommands, RenewOfAClientCertificateInAProductionEnvironmentOnlyFromTheContext) {
    TestHub hub;
    TestShell shell;
    // This test stores its own context and key in place of the fixture, because the context has to
    // carry the environment.
    StoreContexts(shell, {ContextOn("local", hub.Url(), std::nullopt, "prod")}, "local");
    KeysIn(shell, {{"local", "k"}});
    hub.On("GET", "/api/v1/environments/prod",
           HubReply::Json(200, R"({"id":"prod","spec":{"isProduction":true}})"));
    const auto run = shell.Run({"certificates", "renew", "--client", "orders/stock"});
    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    EXPECT_NE(run.Error.find("production"), std::string::npos) << run.Error;
    // Reading the environment is allowed, since that is how the command learns that it is
    // production. Only a write would break the rule.
    for (const auto& request : hub.Requests()) EXPECT_NE(request.method, "POST");
}

// Rows keep the order of the hub's reply, a missing field prints as "-", and the environment
// follows the name, which tells the two orders/stock rows apart. The widest name, "orders/stock
// prod", has 17 characters, so with a gap of three the next column starts after 20.
TEST(CertificateCommands, ListShowsOneRowPerCertificate) {
    OnCertificateHub on;
    on.hub.On("GET", kList, HubReply::Json(200, kCertificates));
    const auto run = on.Run({"get", "certificates"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME                USED BY   SOURCE   STATE    EXPIRES   RENEWS\n"
              "api.example.com     the hub   -        -        -         -\n"
              "x.example           orders    -        -        -         -\n"
              "orders/stock dev    stock     -        Valid    -         -\n"
              "orders/stock prod   stock     -        Failed   -         -\n");

    // An empty list is a success with no output at all, not even the heading row. This run also
    // uses the singular "certificate", which works like the plural.
    OnCertificateHub empty;
    empty.hub.On("GET", kList, HubReply::Json(200, R"({"certificates":[]})"));
    const auto none = empty.Run({"get", "certificate"});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_EQ(none.Out, "");
    EXPECT_EQ(none.Error, "");
}

TEST(CertificateCommands, DescribeShowsEachMatchingBlock) {
    // Values line up two spaces after the longest label of their own block: "Failed checks:" has
    // 14 characters, so they start after 16, and the second line of the summary is indented by as
    // much. The entry's nextAttempt isn't shown for a valid certificate.
    const std::string dev =
        "Certificate:    orders/stock dev\n"
        "Used by:        stock\n"
        "State:          Valid\n"
        "Failed checks:  0 in the last hour\n"
        "Summary:        Valid.\n"
        "                Renews in May.\n";
    // A failed certificate shows its error and the next try, and its sentence "Hidden." must stay
    // out. The longest label is now "Certificate:", so the values start after 14 characters.
    const std::string prod =
        "Certificate:  orders/stock prod\n"
        "Used by:      stock\n"
        "State:        Failed\n"
        "Last error:   refused\n"
        "Next try:     2026-03-05 14:07 UTC\n";
    // The name is matched without regard to case. Without --env both environments are printed with
    // an empty line between the blocks, and --env dev leaves one.
    const std::pair<Words, std::string> cases[] = {
        {{"describe", "certificate", "ORDERS/stock"}, dev + "\n" + prod},
        {{"describe", "certificates", "orders/stock", "--env", "dev"}, dev},
    };
    for (const auto& [words, out] : cases) {
        SCOPED_TRACE(words.size());
        OnCertificateHub on;
        on.hub.On("GET", kList, HubReply::Json(200, kCertificates));
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, out);
    }
}

TEST(CertificateCommands, DescribeOfNothingRefusesUnlessJsonIsAsked) {
    OnCertificateHub on;
    on.hub.On("GET", kList, HubReply::Json(200, kCertificates));
    const auto run = on.Run({"describe", "certificate", "x"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Error,
              "error: Certificate 'x' doesn't exist, or you can't read it.\n       List them with:\n"
              "         duvran get certificates\n");
    OnCertificateHub again;
    again.hub.On("GET", kList, HubReply::Json(200, kCertificates));
    // With JSON the same name is no error: exit code 0, and the output still holds orders/stock,
    // although x matches nothing.
    const auto json = again.Run({"describe", "certificate", "x", "-o", "json"});
    EXPECT_EQ(json.ExitCode, 0) << json.Error;
    EXPECT_NE(json.Out.find("orders/stock"), std::string::npos);
}

}  // namespace
}  // namespace duvran::cli
