// The gateway views run whole against the test hub: the list, the detail with the instances that
// serve the gateway and its certificates, the comparison, the deletion, and the APIM instance table.
#include "cli/apis/GatewayCommands.h"

#include <gtest/gtest.h>

#include "cli/apis/ApimInstanceCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kInstances = "/api/v1/apim/instances";

// Gives each case its own hub and shell, so replies and recorded requests don't mix. Both members
// are built before the constructor body ties them together. The hub is declared first, so it is
// destroyed last and outlives the shell that was tied to it; keep that order.
struct OnGatewayHub {
    OnGatewayHub() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    TestHub hub;
    TestShell shell;
};

// The empty lists come first, then a filled one. The sentence about an empty list goes to the
// error stream, which leaves the output empty for a script that reads it.
TEST(GatewayCommands, ListFiltersByTheEnvironmentAndFillsGaps) {
    {
        OnGatewayHub on;
        // The environment must reach the hub as a query, and it comes back in the sentence.
        // Without --env neither has it, as the next case shows.
        on.hub.On("GET", "/api/v1/gateways?environment=prod", HubReply::Json(200, R"({"items":[]})"));
        const auto run = on.Run({"get", "gateways", "--env", "prod"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "No gateways found in environment prod.\n");
    }
    {
        OnGatewayHub on;
        on.hub.On("GET", "/api/v1/gateways", HubReply::Json(200, R"({"items":[]})"));
        const auto run = on.Run({"get", "gateways"});
        EXPECT_EQ(run.Error, "No gateways found.\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/gateways"});
    }
    {
        OnGatewayHub on;
        on.hub.On("GET", "/api/v1/gateways", HubReply::Json(200, R"({"items":[]})"));
        const auto run = on.Run({"get", "gateways", "-q"});
        // Joining both streams lets one check prove that -q silences the sentence as well.
        EXPECT_EQ(run.Out + run.Error, "");
    }
    OnGatewayHub on;
    // Each gateway lacks what the other has. Edge has no hostnames, server, default or status and
    // falls back to "-", hub, no, none and zero counts. Web has no environment, and with hostnames
    // but no stated reach it reads private.
    on.hub.On(
        "GET", "/api/v1/gateways",
        HubReply::Json(200, R"({"items":[{"id":"edge","spec":{"environment":"dev"}},)"
                            R"({"id":"web","spec":{"hostnames":["a","b"],"servedBy":"site","default":true},)"
                            R"("status":{"apis":["x","y"],"subscriptions":["s"]}}]})"));
    const auto run = on.Run({"get", "gateways"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME   ENVIRONMENT   HOSTNAMES   SERVED BY   DEFAULT   REACHABLE   APIS   SUBSCRIPTIONS\n"
              "edge   dev           -           hub         no        none        0      0\n"
              "web    -             a, b        site        yes       private     2      1\n");
}

TEST(GatewayCommands, DetailNamesTheServingInstancesAndCertificates) {
    OnGatewayHub on;
    // The deleted project u9 is known only by its uid and is listed after the living ones. For h1
    // the expiry "bad" is no date and must print as "-", while the expiry of h2 is cut to its day.
    // The sentence of h1 goes below the table.
    on.hub.On(
        "GET", "/api/v1/gateways/g",
        HubReply::Json(
            200,
            R"({"id":"g","uid":"u1","spec":{"environment":"dev","projects":["a","b"]},)"
            R"("status":{"deleted":{"project":["u9"]},"certificates":[)"
            R"({"hostname":"h1","state":"waiting-for-dns","sourceLabel":"public","expires":"bad",)"
            R"("sentence":"Waiting."},{"hostname":"h2","state":"valid","expires":"2026-05-01T10:00:00Z"}]}})"));
    // Instance b lists a table for "G" with another uid before its own, so taking the first entry
    // or ignoring case would show revision 1 instead of 7. Instance a doesn't say it is online and
    // counts as offline, and d serves only another gateway and must not appear.
    on.hub.On(
        "GET", kInstances,
        HubReply::Json(
            200,
            R"({"items":[)"
            R"({"name":"b","online":true,"behind":[{"gateway":"g"}],"status":{"tables":[)"
            R"({"gateway":"G","gatewayUid":"x","revision":1},{"gateway":"g","gatewayUid":"u1","revision":7,"refused":"r"}],)"
            R"("certificates":[{"hostname":"h1","fingerprint":"fb1"},{"hostname":"h2","fingerprint":"fb2"}]}},)"
            R"({"name":"a","status":{"tables":[{"gateway":"g","gatewayUid":"u1","revision":7}],)"
            R"("certificates":[{"hostname":"h2","fingerprint":"fa2"},{"hostname":"h1","fingerprint":"fa1"}]}},)"
            R"({"name":"C","online":true,"status":{"tables":[{"gateway":"g","gatewayUid":"u1","revision":7}]}},)"
            R"({"name":"d","online":true,"status":{"tables":[{"gateway":"other","gatewayUid":"o","revision":7}]}}]})"));
    const auto run = on.Run({"describe", "gateway", "g"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Projects:            a, b, (deleted project u9)\n"), std::string::npos)
        << run.Out;
    // The names are sorted by character code, which puts the capital C before a and b. The remarks
    // for one instance share a single pair of brackets.
    EXPECT_NE(run.Out.find("C (revision 7), a (revision 7, offline), b (revision 7, behind, refused: r)\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\nCERTIFICATES\nHOSTNAME   STATE             SOURCE   EXPIRES\n"
                           "h1         Waiting for DNS   public   -\n"
                           "h2         Valid             -        2026-05-01\n\nWaiting.\n"),
              std::string::npos)
        << run.Out;
    // Rows are ordered by hostname and then by instance, although b reports before a and a lists
    // h2 first. C reports no certificates and gets no row.
    EXPECT_NE(run.Out.find("\nSERVED CERTIFICATES\nINSTANCE   HOSTNAME   FINGERPRINT\n"
                           "a          h1         fa1\nb          h1         fb1\n"
                           "a          h2         fa2\nb          h2         fb2\n"),
              std::string::npos)
        << run.Out;
}

TEST(GatewayCommands, DetailWithoutReportsStillPrints) {
    OnGatewayHub on;
    on.hub.On("GET", "/api/v1/gateways/g", HubReply::Json(200, R"({"id":"g","spec":{}})"));
    // The instance list is an addition to the detail: when it fails, the gateway itself must still
    // print and the run must end with 0.
    on.hub.On("GET", kInstances, HubReply::Status(500));
    const auto run = on.Run({"describe", "gateway", "g"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("Projects:"), std::string::npos);
    EXPECT_NE(run.Out.find(" any\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find(" none\n"), std::string::npos) << run.Out;
    // The search is case-sensitive and aims at the heading of the served certificates, which is
    // left out when no instance reported.
    EXPECT_EQ(run.Out.find("SERVED"), std::string::npos);

    OnGatewayHub json;
    json.hub.On("GET", "/api/v1/gateways/g",
                HubReply::Json(200, R"({"id":"g","spec":{"serverCertificates":[{"name":"p","key":"SECRET"}]}})"));
    const auto printed = json.Run({"describe", "gateway", "g", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0);
    EXPECT_EQ(printed.Out.find("SECRET"), std::string::npos);
    // The JSON form is made from the gateway document alone, so the instances are not asked for.
    EXPECT_EQ(Sent(json.hub), Words{"GET /api/v1/gateways/g"});
}

// A reply that is not one gateway document is never printed as it came: it holds a key in any
// shape, so it is the unreadable reply, whatever the format.
TEST(GatewayCommands, DescribeOfAReplyThatIsNoDocumentPrintsNoKey) {
    const std::string document = R"({"id":"g","spec":{"serverCertificates":[{"name":"p","key":"SECRET"}]}})";
    // All three shapes are valid JSON whose top level is not an object, so a successful parse
    // alone does not make them a gateway document.
    for (const std::string& reply :
         {"[" + document + "]", std::string(R"("SECRET")"), "[[" + document + "]]"}) {
        for (const char* format : {"json", "yaml"}) {
            SCOPED_TRACE(reply + " as " + format);
            OnGatewayHub on;
            on.hub.On("GET", "/api/v1/gateways/g", HubReply::Json(200, reply));
            const auto run = on.Run({"describe", "gateway", "g", "-o", format});
            EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Error.find("SECRET"), std::string::npos) << run.Error;
            // Only the first line is compared, so further lines may follow it. If there is no line
            // break, find gives npos and substr takes the whole text.
            EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')), "error: Unexpected reply from the server.");
        }
    }
}

TEST(GatewayCommands, DiffSaysNoDifferencesOrTablesThem) {
    OnGatewayHub on;
    on.hub.On("GET", "/api/v1/gateways/a/diff/b", HubReply::Json(200, "[]"));
    EXPECT_EQ(on.Run({"gateway", "diff", "a", "b"}).Out, "No differences between a and b.\n");
    OnGatewayHub other;
    // The column heads are the two ids in capitals, and the empty right side is printed as "-".
    other.hub.On("GET", "/api/v1/gateways/a/diff/b",
                 HubReply::Json(200, R"([{"field":"networks","left":"internet","right":""}])"));
    EXPECT_EQ(other.Run({"gateway", "diff", "a", "b"}).Out,
              "FIELD      A          B\nnetworks   internet   -\n");
    // A comparison that does not read is never "no differences".
    for (const char* body : {R"({"items":[]})", "[7]", "<html>Sign in</html>"}) {
        // The bodies are an object in place of the list, a list whose item is no object, and text
        // that is not JSON at all.
        SCOPED_TRACE(body);
        OnGatewayHub odd;
        odd.hub.On("GET", "/api/v1/gateways/a/diff/b", HubReply::Text(200, body));
        const auto run = odd.Run({"gateway", "diff", "a", "b"});
        // A script must be able to tell an unreadable comparison from an empty one, hence a
        // failing exit code and nothing on the output.
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, "");
    }
}

TEST(GatewayCommands, DeleteAsksFirst) {
    {
        OnGatewayHub on;
        // Without --yes the command must stop with 2 before anything reaches the hub, which the
        // empty request list proves.
        const auto run = on.Run({"delete", "gateway", "x"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(Sent(on.hub).empty());
    }
    OnGatewayHub on;
    on.hub.On("DELETE", "/api/v1/gateways/x", HubReply::Status(204));
    const auto run = on.Run({"delete", "gateway", "x", "--yes", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The target line names the hub in use, so the reader sees where the deletion took place.
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + "\ngateway x deleted\n");
    // The reason travels as a header of the request, and back() picks the last one sent, the
    // deletion.
    EXPECT_EQ(on.hub.Requests().back().Header("Duvran-Reason"), "gone");
}

TEST(GatewayCommands, ApimInstanceTable) {
    OnGatewayHub on;
    // The first instance has an id but no name and reads "no agent record" at a site; the second
    // has a name but no id and reads as hub. A refused field counts even when its text is empty,
    // so three tables give "3, 1 refused". An entry under behind names its revisions or, when it
    // carries a hostname, the old certificate.
    on.hub.On(
        "GET", kInstances,
        HubReply::Json(
            200, R"({"items":[{"agentId":"a1","online":true,"status":{"buildVersion":"1.2",)"
                 R"("entrances":[{"name":"public"},{"name":"corp"}],"limitsCountedAlone":true,)"
                 R"("tables":[{"gatewayUid":"1","refused":""},{"gatewayUid":"2"},{"gatewayUid":"3"}]},)"
                 R"("behind":[{"gateway":"g","revision":4,"current":6},{"gateway":"g","hostname":"h"}]},)"
                 R"({"name":"hub-1"}]})"));
    const auto run = on.Run({"get", "apim-instances"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME              ID   WHERE   VERSION   ONLINE   ENTRANCES      TABLES         BEHIND"
              "                                                COUNTING ALONE\n"
              "no agent record   a1   site    1.2       yes      public, corp   3, 1 refused   "
              "g (revision 4, current 6), g (old certificate of h)   yes\n"
              "hub-1             -    hub     -         no       -              0              -"
              "                                                     no\n");
    OnGatewayHub none;
    none.hub.On("GET", kInstances, HubReply::Json(200, R"({"items":[]})"));
    // As with the gateways, an empty list is told on the error stream instead of printing a bare
    // heading.
    EXPECT_EQ(none.Run({"get", "apim-instances"}).Error, "No APIM instances reported.\n");
}

}  // namespace
}  // namespace duvran::cli
