// Served-at addresses: each kept gateway's plain hostnames at the origins of its entrances, the
// installation's settings and the agents read only when a gateway needs them, and every failed read
// quiet. Ports are told from entrance addresses within 1 to 65535, the scheme's own left out.
#include "cli/fleet/ApiServedAt.h"

#include <gtest/gtest.h>

#include "cli/fleet/ApiDeployments.h"
#include "cli/kit/ApiOnHub.h"
#include "cli/kit/Arguments.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// These four are written as method and path, the form in which Sent lists requests, so the cases
// can compare which reads were made and in what order.
constexpr const char* kApi = "GET /api/v1/projects/p/apis/orders";
constexpr const char* kGateways = "GET /api/v1/gateways?environment=dev";
constexpr const char* kSettings = "GET /api/v1/settings/install";
constexpr const char* kAgents = "GET /api/v1/agents";

// The addresses of p/orders@v2 in dev on the gateways of the argument, one line each.
int PrintUrls(Session& call, const std::string& gateways) {
    // The version here is v2, not the 1 of the deployment tests, so the expected addresses end in
    // '/v2'. Each line shows the address, the gateway and who serves it, which tells hub and site
    // gateways apart.
    const auto names = Arguments::Split(gateways);
    for (const ServedAt& address : ApiDeployments::Urls(call, "dev", {"p", "orders", "v2"}, names))
        call.Shell.Out.WriteLine(address.Url + " " + address.Gateway + " " + address.ServedBy);
    return 0;
}

// Wraps raw JSON members in the list shape of the hub's replies; several members need their own
// commas between them.
std::string Items(std::string items) {
    return R"({"items":[)" + items + "]}";
}

// Four agents, of which one port must remain for gateway 'edge' served by 'site'. The first gives
// 8080, its 'lan' entrance on 7070 not being the one asked for. The second serves 'edge' among
// others and repeats 8080. The third is revoked, so 9090 doesn't count, and the fourth serves
// 'Edge', another gateway, so 6060 doesn't either.
const char* const kSiteAgents =
    R"({"spec":{"gateways":["edge"],"entrances":[)"
    R"({"name":"site","address":"0.0.0.0:8080","kind":"http"},)"
    R"({"name":"lan","address":"0.0.0.0:7070","kind":"http"}]}},)"
    R"({"spec":{"gateways":["other","edge"],"entrances":[)"
    R"({"name":"site","address":"10.1.1.1:8080","kind":"http"}]}},)"
    R"({"spec":{"revokedAt":"2024-01-01T00:00:00Z","gateways":["edge"],"entrances":[)"
    R"({"name":"site","address":"0.0.0.0:9090","kind":"http"}]}},)"
    R"({"spec":{"gateways":["Edge"],"entrances":[)"
    R"({"name":"site","address":"0.0.0.0:6060"}]}})";

// Compares the requests as well as the addresses, since a needless read of settings or agents
// would leave the output unchanged.
TEST(ApiServedAt, Urls) {
    struct Case {
        const char* name;
        std::string prefix;  // the API spec's members
        std::string gateways;
        std::optional<HubReply> settings;
        std::optional<HubReply> agents;
        std::string names;
        std::string out;
        std::vector<std::string> sent;
    };
    // The second hostname is a wildcard and gives no address, as nobody could open it as written.
    const std::string hubGateway =
        R"({"id":"edge","spec":{"hostnames":["api.example.com","*.example.com"]}})";
    // Slashes around the prefix don't matter: '/orders/' and 'orders' both give '/orders/v2', and
    // no prefix gives '/v2'. The 'lan' entrance has two addresses on port 8443, which make one
    // address line, while 'wan' on 9443 isn't named by the gateway. Where the settings or agents
    // give no port, the hostname is still shown as plain https. The site gateway takes http from
    // the kind of its entrance.
    const Case cases[] = {
        {"a hub gateway without entrances",
         R"("prefix":"/orders/")",
         Items(hubGateway),
         std::nullopt,
         std::nullopt,
         "edge",
         "https://api.example.com/orders/v2 edge hub\n",
         {kApi, kGateways}},
        {"a prefix without slashes",
         R"("prefix":"orders")",
         Items(hubGateway),
         std::nullopt,
         std::nullopt,
         "edge",
         "https://api.example.com/orders/v2 edge hub\n",
         {kApi, kGateways}},
        {"no prefix",
         "",
         Items(hubGateway),
         std::nullopt,
         std::nullopt,
         "edge",
         "https://api.example.com/v2 edge hub\n",
         {kApi, kGateways}},
        {"a named entrance on one port twice",
         R"("prefix":"/orders/")",
         Items(R"({"id":"edge","spec":{"entrances":["lan"],"hostnames":["api.example.com"]}})"),
         HubReply::Json(200, R"({"spec":{"apimEntrances":[{"name":"wan","addresses":["1.2.3.4:9443"]},)"
                             R"({"name":"lan","addresses":["10.0.0.1:8443","[::1]:8443"]}]}})"),
         std::nullopt,
         "edge",
         "https://api.example.com:8443/orders/v2 edge hub\n",
         {kApi, kGateways, kSettings}},
        {"an entrance the settings lack",
         R"("prefix":"/orders/")",
         Items(R"({"id":"edge","spec":{"entrances":["dmz"],"hostnames":["api.example.com"]}})"),
         HubReply::Json(200, R"({"spec":{"apimEntrances":[{"name":"lan","addresses":["10.0.0.1:8443"]}]}})"),
         std::nullopt,
         "edge",
         "https://api.example.com/orders/v2 edge hub\n",
         {kApi, kGateways, kSettings}},
        {"settings that can't be read",
         R"("prefix":"/orders/")",
         Items(R"({"id":"edge","spec":{"entrances":["lan"],"hostnames":["api.example.com"]}})"),
         HubReply::Json(403, R"({"code":"forbidden"})"),
         std::nullopt,
         "edge",
         "https://api.example.com/orders/v2 edge hub\n",
         {kApi, kGateways, kSettings}},
        {"a site gateway on two agents and a revoked one",
         R"("prefix":"/orders/")",
         Items(R"({"id":"edge","spec":{"servedBy":"site","hostnames":["api.example.com"]}})"),
         std::nullopt,
         HubReply::Json(200, Items(kSiteAgents)),
         "edge",
         "http://api.example.com:8080/orders/v2 edge site\n",
         {kApi, kGateways, kAgents}},
        {"a site gateway whose agents can't be read",
         R"("prefix":"/orders/")",
         Items(R"({"id":"edge","spec":{"servedBy":"site","hostnames":["api.example.com"]}})"),
         std::nullopt,
         HubReply::Json(500, "{}"),
         "edge",
         "https://api.example.com/orders/v2 edge site\n",
         {kApi, kGateways, kAgents}},
        {"gateways in the list's order, not the deployment's",
         R"("prefix":"/orders/")",
         Items(
             R"({"id":"b","spec":{"hostnames":["b.example.com"]}},{"id":"x","spec":{"hostnames":["x.example.com"]}},)"
             R"({"id":"a","spec":{"servedBy":"hub","hostnames":["a.example.com","a2.example.com"]}})"),
         std::nullopt,
         std::nullopt,
         "a,b",
         "https://b.example.com/orders/v2 b hub\n"
         "https://a.example.com/orders/v2 a hub\n"
         "https://a2.example.com/orders/v2 a hub\n",
         {kApi, kGateways}},
        {"a gateway named in another case is another gateway",
         R"("prefix":"/orders/")",
         Items(hubGateway),
         std::nullopt,
         std::nullopt,
         "Edge",
         "",
         {kApi, kGateways}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        // The case's text is pasted between the braces of the spec, so an empty one leaves an
        // empty spec, the case without a prefix.
        hub.On("GET", "/api/v1/projects/p/apis/orders",
               HubReply::Json(200, R"({"name":"orders","spec":{)" + c.prefix + "}}"));
        hub.On("GET", "/api/v1/gateways?environment=dev", HubReply::Json(200, c.gateways));
        // Settings and agents get a reply just in the cases that expect them to be read.
        if (c.settings) hub.On("GET", "/api/v1/settings/install", *c.settings);
        if (c.agents) hub.On("GET", "/api/v1/agents", *c.agents);
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"call", c.names}, Calls(PrintUrls));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), c.sent);
    }
}

// The addresses are printed after a write that has already succeeded, so a read that fails here
// must leave both the exit code and the error output as they were.
TEST(ApiServedAt, AFailedReadGivesNoAddressAndSaysNothing) {
    struct Case {
        const char* name;
        HubReply api;
        HubReply gateways;
        std::vector<std::string> sent;
    };
    // The first case has a good gateway list ready, so its empty output comes from the API read
    // alone, and the list isn't even requested. In the second the API reply is an empty object,
    // which doesn't count as a failure: the reading goes on to the gateways and stops there.
    const Case cases[] = {
        {"the API",
         HubReply::Json(404, R"({"code":"not_found"})"),
         HubReply::Json(200, Items(R"({"id":"edge","spec":{"hostnames":["h"]}})")),
         {kApi}},
        {"the gateway list",
         HubReply::Json(200, "{}"),
         HubReply::Json(500, R"({"code":"internal"})"),
         {kApi, kGateways}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", "/api/v1/projects/p/apis/orders", c.api);
        hub.On("GET", "/api/v1/gateways?environment=dev", c.gateways);
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"call", "edge"}, Calls(PrintUrls));

        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), c.sent);
    }
}

TEST(ApiServedAt, PortOf) {
    struct Case {
        const char* address;
        std::optional<int> port;
    };
    // A bare number counts as a port, and in a bracketed address the colons inside the brackets
    // don't. The port must be digits alone, so a sign or a space is refused. 0 and 70000 lie
    // outside the range, 65535 is its last value, and a number too long for an integer gives no
    // port instead of a wrapped one.
    const Case cases[] = {
        {"8443", 8443},          {"10.0.0.1:8443", 8443},   {"[::1]:8443", 8443},
        {"h:abc", std::nullopt}, {"h:70000", std::nullopt}, {"h:0", std::nullopt},
        {"h:+80", std::nullopt}, {"h: 80", std::nullopt},   {"[::1]", std::nullopt},
        {"", std::nullopt},      {"h:65535", 65535},        {"h:99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GatewayEntrances::PortOf(c.address), c.port);
    }
}

TEST(ApiServedAt, AScheme_sOwnPortIsLeftOut) {
    GatewayEntrances entrances;
    // 'lan' has three ports, while 'bare' has no address list at all, which differs from having
    // one without a usable port.
    entrances.Hub = contracts::Elements(std::vector<contracts::ApimEntrance>{
        {"lan", std::vector<std::optional<std::string>>{"0.0.0.0:443", "0.0.0.0:80", "0.0.0.0:8443"}, false, {}},
        {"bare", std::nullopt, false, {}},
    });
    json::Value::Object spec;
    spec.Append("entrances",
                json::Value(json::Value::Array{json::Value::String("lan"), json::Value::String("bare")}));

    // Port 443 gives an empty suffix because it is the scheme's own, but 80 stays, since here the
    // scheme is https. 'bare' has no port and so gives the same origin as 443; the two merge and
    // three origins remain, in the order first met. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(entrances.OriginsOf("edge", json::Value(spec)),
              (std::vector<Origin>{{"https", ""}, {"https", ":80"}, {"https", ":8443"}}));
    EXPECT_EQ(GatewayEntrances::DefaultPort("http"), 80);
    EXPECT_EQ(GatewayEntrances::DefaultPort("https"), 443);
    // The raw origins still hold the port itself. 'public' isn't among the entrances set up above
    // and yet gives 443, whereas 'bare' is there without addresses and gives no port.
    EXPECT_EQ(entrances.AtHub("public"), (std::vector<RawOrigin>{{"https", 443}}));
    EXPECT_EQ(entrances.AtHub("bare"), (std::vector<RawOrigin>{{"https", std::nullopt}}));
    // With no agents known, a site entrance falls back to https without a port, which agrees with
    // the Urls case whose agents can't be read.
    EXPECT_EQ(GatewayEntrances{}.AtSites("edge", "site"), (std::vector<RawOrigin>{{"https", std::nullopt}}));
}

}  // namespace
}  // namespace duvran::cli
