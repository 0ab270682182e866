// Reads that fail, run whole against the test hub across the command groups: a read the hub refuses,
// or answers with a body that does not read (none, null, a value of another kind, text, or an object
// without what the read is about), is that failure, never an empty answer with exit code 0. And a
// listing printed as JSON or YAML whose later page fails leaves one whole document, then the failure.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"
#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;
using Bodies = std::vector<std::string>;

const std::string kUnreadable = "error: Unexpected reply from the server.\n";
const std::string kRefusal = R"({"code":"forbidden","detail":"Not yours."})";

// What does not read where one record is the answer, where a page of a list is, and where a list is.
const Bodies kNoRecord = {"", "null", "[]", "7", "not json"};
const Bodies kNoPage = {"", "null", "[]", "not json"};
const Bodies kNoList = {"", "null", "{}", "not json"};

Bodies With(Bodies bodies, std::initializer_list<std::string> more) {
    bodies.insert(bodies.end(), more);
    return bodies;
}

TEST(FailedReads, AReadThatFailsOrDoesNotReadIsNeverAnEmptyAnswer) {
    const std::string environments = R"({"items":[{"id":"dev","spec":{"order":1}}]})";
    const std::string letters = "/api/v1/environments/dev/dead-letters";
    struct Case {
        std::string name;
        Words words;
        std::string route;  // answered with the refusal, then with each body that does not read
        Bodies bodies;
        std::vector<std::pair<std::string, std::string>> fine = {};  // other reads: route and body
        std::string empty = "";       // the empty answer that must never be printed
        std::string method = "GET";
    };
    const std::vector<Case> cases = {
        {"api deployments, the environments",
         {"get", "api-deployments"},
         "/api/v1/environments",
         kNoPage,
         {},
         "No API deployments"},
        {"api deployments, the environment shown",
         {"get", "api-deployments", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/api-deployments",
         kNoPage,
         {{"/api/v1/environments", environments}},
         "No API deployments"},
        {"api deployments of an API",
         {"get", "api-deployments", "--api", "orders"},
         "/api/v1/projects/shop/apis/orders/deployments",
         kNoPage,
         {{"/api/v1/environments", environments}},
         "No API deployments"},
        // A reply that lists no lines ({}) lists none: AcceptedRepliesTest.cpp holds it.
        {"camel lines", {"get", "camel-lines"}, "/api/v1/camel-lines", kNoRecord},
        {"camel lines as json", {"get", "camel-lines", "-o", "json"}, "/api/v1/camel-lines", kNoRecord},
        {"describe integration",
         {"describe", "integration", "orders"},
         "/api/v1/projects/shop/integrations/orders",
         With(kNoRecord, {"{}", R"({"name":"other","spec":{}})"})},
        {"describe integration as json",
         {"describe", "integration", "orders", "-o", "json"},
         "/api/v1/projects/shop/integrations/orders",
         With(kNoRecord, {"{}"})},
        {"get record", {"get", "record", "01JX"}, "/api/v1/records/01JX", With(kNoRecord, {"{}"})},
        {"get record as json",
         {"get", "record", "01JX", "-o", "json"},
         "/api/v1/records/01JX",
         With(kNoRecord, {"{}"})},
        {"resend every dead letter",
         {"deadletters", "resend", "--env", "dev", "--all", "-y"},
         letters + "/_resend?dryRun=true",
         kNoList,
         {},
         "No dead letters match.",
         "POST"},
        {"discard every dead letter",
         {"deadletters", "discard", "--env", "dev", "--all", "-y"},
         letters + "/_discard?dryRun=true",
         kNoList,
         {},
         "No dead letters match.",
         "POST"},
        {"project purge, the purge under way",
         {"project", "purge", "shop", "--yes"},
         "/api/v1/projects/shop/telemetry/purge",
         With(kNoRecord,
              {"{}", R"({"project":"other","state":"running","startedAt":"2026-01-01T00:00:00Z"})"}),
         {},
         "still running"},
        {"describe gateway", {"describe", "gateway", "g"}, "/api/v1/gateways/g", kNoRecord},
        {"describe gateway as json",
         {"describe", "gateway", "g", "-o", "json"},
         "/api/v1/gateways/g",
         kNoRecord},
        {"gateway diff",
         {"gateway", "diff", "a", "b"},
         "/api/v1/gateways/a/diff/b",
         kNoList,
         {},
         "No differences"},
        {"settings as json", {"get", "settings", "-o", "json"}, "/api/v1/settings/install", kNoRecord},
        {"notice",
         {"notice", "get"},
         "/api/v1/notice",
         kNoRecord,
         {{"/api/v1/version", R"({"productVersion":"2026.2.3"})"}}},
        {"problems", {"problems", "--env", "prod"}, "/api/v1/summary/problems", kNoList, {}, "No problems"},
        {"stored events",
         {"events", "list", "--env", "dev"},
         "/api/v1/environments/dev/events",
         kNoPage,
         {},
         "No stored events"},
        {"dead letters", {"deadletters", "list", "--env", "dev"}, letters, kNoPage, {}, "No dead letters"},
        {"activity", {"activity"}, "/api/v1/activity", kNoPage, {}, "No changes"},
        {"traces", {"traces", "--env", "prod"}, "/api/v1/traces", kNoPage, {}, "No traces"},
        {"the OpenAPI document of an API version",
         {"describe", "apiversion", "orders@1.0", "--openapi"},
         "/api/v1/projects/shop/apis/orders/versions/1.0/openapi",
         kNoRecord},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, HubReply>> replies = {{"refused", HubReply::Json(403, kRefusal)}};
        for (const std::string& body : c.bodies) {
            replies.emplace_back("'" + body + "'", body == "not json" ? HubReply::Text(200, body)
                                                                      : HubReply::Json(200, body));
        }
        for (const auto& [what, reply] : replies) {
            SCOPED_TRACE(c.name + ", " + what);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "shop");
            hub.Always(c.method, c.route, [reply](const RecordedRequest&) { return reply; });
            for (const auto& [route, body] : c.fine)
                hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });

            const auto run = shell.Run(c.words);

            if (what == "refused") {
                EXPECT_EQ(run.ExitCode, 3) << run.Error;
                EXPECT_NE(run.Error.find("Not yours."), std::string::npos) << run.Error;
            } else {
                EXPECT_EQ(run.ExitCode, 6) << run.Error;
                EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
            }
            // At most the line that names the server the command works on.
            EXPECT_TRUE(run.Out.empty() || (run.Out.starts_with("Target: ") &&
                                            run.Out.find('\n') == run.Out.size() - 1))
                << run.Out;
            if (!c.empty.empty()) {
                EXPECT_EQ(run.Error.find(c.empty), std::string::npos) << run.Error;
            }
            // Nothing is written on a read that did not read.
            for (const auto& request : hub.Requests()) {
                EXPECT_TRUE(request.method == "GET" || request.target.find("dryRun=true") != std::string::npos)
                    << request.method << " " << request.target;
            }
        }
    }
}

// A listing whose second page fails: the rows of the first stand as one whole document, which
// parses, and the failure follows on standard error.
TEST(FailedReads, AListingWhoseLaterPageFailsLeavesOneWholeDocument) {
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/projects",
               HubReply::Json(200, R"({"items":[{"id":"a"},{"id":"b"}]})")
                   .With("Link", "</api/v1/projects?after=b>; rel=next"));
        hub.On("GET", "/api/v1/projects?after=b", HubReply::Json(503, R"({"code":"unavailable"})"));

        const auto run = shell.Run({"get", "projects", "-o", format});

        EXPECT_NE(run.ExitCode, 0);
        EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
        if (std::string(format) == "json") {
            const json::Value document = json::Parse(run.Out);
            ASSERT_TRUE(document.IsObject()) << run.Out;
            const json::Value* items = document.AsObject().Find("items");
            ASSERT_TRUE(items != nullptr && items->IsArray()) << run.Out;
            EXPECT_EQ(items->AsArray().size(), 2u) << run.Out;
        } else {
            const yaml::LoadResult loaded = yaml::Load(run.Out);
            ASSERT_TRUE(loaded.Ok() && loaded.documents.size() == 1u) << run.Out;
            const yaml::Document& document = loaded.documents.front();
            ASSERT_TRUE(document[document.Root()].IsMapping()) << run.Out;
            const yaml::NodeId items = document.Member(document.Root(), "items");
            ASSERT_TRUE(items != yaml::kNoNode && document[items].IsSequence()) << run.Out;
            EXPECT_EQ(document.Items(items).size(), 2u) << run.Out;
        }
    }
}

}  // namespace
}  // namespace duvran::cli
