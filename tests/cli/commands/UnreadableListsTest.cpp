// List and record replies that do not read, run whole against the test hub across the command
// groups: a body that is no page (a proxy's page, a bare value, JSON nested past the reader's depth)
// or a page with a row that is no object is the unreadable reply, with nothing on standard output,
// never an empty list; a page whose "items" is missing or null stays the empty list.
#include <gtest/gtest.h>

#include "cli/commands/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

const std::string kUnreadable = "error: Unexpected reply from the server.\n";
const std::string kEmpty = R"({"items":[]})";

// A body nested 70 levels deep inside one row.
std::string Deep() {
    return R"({"items":[{"id":"a","spec":{"labels":)" + std::string(70, '[') + std::string(70, ']') + "}}]}";
}

// The route answers the reply every time it is asked.
void Answer(TestHub& hub, const std::string& route, const HubReply& reply) {
    hub.Always("GET", route, [reply](const RecordedRequest&) { return reply; });
}

TEST(UnreadableLists, ABodyThatIsNoPageFailsEveryListingWithNothingPrinted) {
    const HubReply page = HubReply::Text(200, "<html><body>Sign in</body></html>", "text/html");
    const HubReply text = HubReply::Text(200, "<html><body>Sign in</body></html>");
    struct Case {
        std::string name;
        Words words;
        std::string route;  // answered with the body that does not read
        HubReply reply;
        std::vector<std::string> fine;  // answered with an empty page
    };
    std::vector<Case> cases = {
        {"streams, a web page", {"get", "streams", "--env", "dev"}, "/api/v1/environments/dev/streams", page, {}},
        {"streams, text", {"get", "streams", "--env", "dev"}, "/api/v1/environments/dev/streams", text, {}},
        {"channels",
         {"get", "channels", "--env", "dev"},
         "/api/v1/projects/shop/channels",
         text,
         {"/api/v1/environments/dev/readers"}},
        {"readers as json",
         {"get", "readers", "--env", "dev", "-o", "json"},
         "/api/v1/environments/dev/readers",
         text,
         {}},
        {"integration secrets as json",
         {"get", "secrets", "--integration", "orders", "--env", "dev", "-o", "json"},
         "/api/v1/environments/dev/projects/shop/integrations/orders/secrets",
         text,
         {}},
    };
    for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{
             {"empty", ""}, {"null", "null"}, {"array", "[]"}, {"string", R"("x")"}, {"number", "7"},
             {"70 deep", Deep()}, {"a row that is a number", R"({"items":[{"id":"a"},7]})"},
             {"a null row", R"({"items":[{"id":"a"},null]})"}}) {
        for (const char* format : {"table", "json"}) {
            cases.push_back({"projects, " + name + ", " + format,
                             {"get", "projects", "-o", format},
                             "/api/v1/projects",
                             HubReply::Json(200, body),
                             {}});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        Answer(hub, c.route, c.reply);
        for (const std::string& route : c.fine) Answer(hub, route, HubReply::Json(200, kEmpty));

        const auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ(run.Out, "");
        // A web page is refused as such before anything reads it; every other body is unreadable.
        if (c.name != "streams, a web page") {
            EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
        }
        EXPECT_TRUE(hub.Unscripted().empty());
    }
}

TEST(UnreadableLists, APageWithoutItemsIsStillTheEmptyList) {
    for (const char* body : {R"({"items":null})", R"({"total":0})", R"({"items":[]})"}) {
        SCOPED_TRACE(body);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        Answer(hub, "/api/v1/projects", HubReply::Json(200, body));
        const auto run = shell.Run({"get", "projects"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "No projects found.\n");
    }
}

TEST(UnreadableLists, ADescriptionOfARecordThatDoesNotReadFails) {
    for (const std::string& body : {std::string("null"), std::string("[]"), std::string("7"),
                                    R"({"id":"shop","spec":)" + std::string(70, '[') + std::string(70, ']') + "}"}) {
        SCOPED_TRACE(body.substr(0, 20));
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        Answer(hub, "/api/v1/projects/shop", HubReply::Json(200, body));
        const auto run = shell.Run({"describe", "project", "shop"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ(run.Out.find("Project:"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
    }
}

TEST(UnreadableLists, AChangeIsNeverBuiltOnAStoredDocumentThatDidNotRead) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    Answer(hub, "/api/v1/projects/shop", HubReply::Text(200, "<html>Sign in</html>"));
    const auto run = shell.Run({"project", "set", "shop", "--description", "x"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
    EXPECT_EQ(Sent(hub), Words{"GET /api/v1/projects/shop"});
}

}  // namespace
}  // namespace duvran::cli
