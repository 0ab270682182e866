// List and record replies that do not read, run whole against the test hub across the command
// groups: a body that is no page (a proxy's page, a bare value, JSON nested past the reader's depth)
// is the unreadable reply, with nothing on standard output, never an empty list; a page whose "items"
// is missing or null stays the empty list. A row that is no object fails a listing of records, and is
// left out with a warning by a listing that goes on past it.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Each test scripts GET replies on a fresh hub, points a fresh shell at it, runs one command line
// and checks the exit code and both output streams. The replies must be scripted before the run,
// because the command reads them while it runs. Exit 6 with kUnreadable at the start of standard
// error marks a reply that could not be used. Exit 0 marks a listing that went on, with its
// warnings or notice on standard error. Failures are compared by their first line, and successful
// runs by their whole error text.
const std::string kUnreadable = "error: Unexpected reply from the server.\n";
// Also answers the second routes that some commands read, such as the readers behind a channel
// listing, so that only the route under test decides the result.
const std::string kEmpty = R"({"items":[]})";

// A body nested 70 levels deep inside one row.
std::string Deep() {
    // The brackets balance, so only depth can make this text fail. The page, its items, the row
    // and its spec are four levels, and the 70 arrays under "labels" bring the innermost to level
    // 74.
    return R"({"items":[{"id":"a","spec":{"labels":)" + std::string(70, '[') + std::string(70, ']') + "}}]}";
}

// The route answers the reply every time it is asked.
void Answer(TestHub& hub, const std::string& route, const HubReply& reply) {
    // The reply is captured by value, because the handler runs later, during the command, when a
    // temporary passed by the caller is already gone.
    hub.Always("GET", route, [reply](const RecordedRequest&) { return reply; });
}

// Five cases are written out, and six bodies in two formats add twelve more, so 17 runs must end
// alike.
TEST(UnreadableLists, ABodyThatIsNoPageFailsEveryListingWithNothingPrinted) {
    // The two replies share one body and differ only in how their content type is given. That
    // separates the refusal of a web page by its type from the failure to read the text as a page.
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
    // These bodies go out as JSON replies, so the content type can't be what refuses them. The
    // nested one starts as a proper page and fails only further in.
    const std::vector<std::pair<std::string, std::string>> bodies = {{"empty", ""},   {"null", "null"},
                                                                     {"array", "[]"}, {"string", R"("x")"},
                                                                     {"number", "7"}, {"70 deep", Deep()}};
    for (const auto& [name, body] : bodies) {
        // Both formats run because a body such as null or [] is JSON in itself: with "-o json" it
        // must not be passed through to standard output either.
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
        // Compared whole, so a table header or an opening brace printed before the failure would
        // also fail the test.
        EXPECT_EQ(run.Out, "");
        // A web page is refused as such before anything reads it; every other body is unreadable.
        if (c.name != "streams, a web page") {
            // Only the first line is compared, which leaves the advice that follows it free to
            // change.
            EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
        }
        // Shows that the command asked for nothing beyond the scripted routes, so the failure
        // comes from the reply under test.
        EXPECT_TRUE(hub.Unscripted().empty());
    }
}

// The odd rows are numbers, strings, a boolean and an array, placed before, between and after good
// rows, so skipping one must not end the listing.
TEST(UnreadableLists, ARowThatIsNoObjectIsLeftOutWithAWarningWhereTheListingGoesOn) {
    // The singular and plural warnings are worded differently throughout, so each needs its own
    // full text.
    const std::string one = "warning: The hub listed 1 item that is not a JSON object: it is left out.\n";
    const std::string two = "warning: The hub listed 2 items that are not JSON objects: they are left out.\n";
    const std::string environments = "/api/v1/environments";
    struct Case {
        std::string name;
        Words words;
        std::vector<std::pair<std::string, std::string>> pages;  // route and body
        std::vector<std::string> printed;                        // lines standard output holds
        std::string error;
    };
    // A warning counts the rows left out of one list: 7 and "x" among the projects give the text
    // for two items. The API deployments lose one row in each of two lists, which gives the text
    // for one item twice, not one warning for two.
    const std::vector<Case> cases = {
        {"projects",
         {"get", "projects"},
         {{"/api/v1/projects", R"({"items":[{"id":"a"},7,"x",{"id":"b"}]})"}},
         {"NAME   DISPLAY NAME   DESCRIPTION   LABELS", "a      -              -             -",
          "b      -              -             -"},
         two},
        {"projects as json",
         {"get", "projects", "-o", "json"},
         {{"/api/v1/projects", R"({"items":[{"id":"a"},"odd"]})"}},
         {"{\n  \"items\": [\n    {\n      \"id\": \"a\"\n    }\n  ]\n}"},
         one},
        {"environments",
         {"get", "environments"},
         {{"/api/v1/gateways", kEmpty}, {environments, R"({"items":[[],{"id":"dev","spec":{"order":1}}]})"}},
         {"dev    1       no           -               -               -              -          -        -"},
         one},
        {"event sources",
         {"get", "eventsources"},
         {{"/api/v1/projects/shop/integrations?type=event-source",
           R"({"items":[{"name":"web","spec":{}},7]})"},
          {"/api/v1/projects/shop/integrations/web/status", kEmpty}},
         {"web    -      -                -"},
         one},
        {"API deployments, in the environments and the deployments",
         {"get", "api-deployments"},
         {{environments, R"({"items":[{"id":"dev"},true]})"},
          {"/api/v1/environments/dev/projects/shop/api-deployments",
           R"({"items":["x",{"environment":"dev","api":"orders","version":"1.0","spec":{}}]})"}},
         {"dev           shop/orders@1.0   -            -          -             -          -"},
         one + one},
        {"the instances of a gateway",
         {"describe", "gateway", "g"},
         {{"/api/v1/gateways/g", R"({"id":"g","uid":"u1","spec":{}})"},
          {"/api/v1/apim/instances",
           R"({"items":[7,{"name":"a","online":true,"status":{"tables":[{"gateway":"g","gatewayUid":"u1","revision":1}]}}]})"}},
         {"Instances:           a (revision 1)"},
         one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        for (const auto& [route, body] : c.pages) Answer(hub, route, HubReply::Json(200, body));

        const auto run = shell.Run(c.words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The newline added to each expected text pins the end of the row, so trailing blanks or
        // an extra column would fail. The start of the line is not pinned.
        for (const std::string& line : c.printed)
            EXPECT_NE(run.Out.find(line + "\n"), std::string::npos) << run.Out;
        // Exact equality shows that each warning is printed once and that nothing else reaches
        // standard error.
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(hub.Unscripted().empty());
    }

    // A listing of records has no row to skip: the page does not read, and nothing is printed.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    Answer(hub, "/api/v1/environments/dev/streams",
           HubReply::Json(200, R"({"items":[{"stream":"events"},7]})"));
    // The first row is a good record and only the second is a bare number, so this shows that one
    // odd row refuses the whole page.
    const auto run = shell.Run({"get", "streams", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    // The good row that came before the odd one must not be printed either.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
}

TEST(UnreadableLists, APageWithoutItemsIsStillTheEmptyList) {
    // A null "items", a missing one and an empty one must all give the same result. The body with
    // "total" shows that other members don't make the page unreadable.
    for (const char* body : {R"({"items":null})", R"({"total":0})", R"({"items":[]})"}) {
        SCOPED_TRACE(body);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        Answer(hub, "/api/v1/projects", HubReply::Json(200, body));
        const auto run = shell.Run({"get", "projects"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        // The notice goes to standard error and standard output stays empty, so a reader of the
        // output sees no text that could pass for a row.
        EXPECT_EQ(run.Error, "No projects found.\n");
    }
}

TEST(UnreadableLists, ADescriptionOfARecordThatDoesNotReadFails) {
    // The first three are spelled as std::string because a braced list in a range-for needs a
    // single type, and the last is a std::string sum. That last one carries the right id, so only
    // its depth makes it fail.
    for (const std::string& body : {std::string("null"), std::string("[]"), std::string("7"),
                                    R"({"id":"shop","spec":)" + std::string(70, '[') + std::string(70, ']') + "}"}) {
        // Cuts the nested body short, which keeps the trace of a failure readable.
        SCOPED_TRACE(body.substr(0, 20));
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        Answer(hub, "/api/v1/projects/shop", HubReply::Json(200, body));
        const auto run = shell.Run({"describe", "project", "shop"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        // The heading must be missing too: a record that fails to read is not shown as a project
        // with blank fields.
        EXPECT_EQ(run.Out.find("Project:"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
    }
}

TEST(UnreadableLists, AChangeIsNeverBuiltOnAStoredDocumentThatDidNotRead) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // The page goes out as plain text, so it gets past the refusal of web pages and fails where
    // the stored project is read.
    Answer(hub, "/api/v1/projects/shop", HubReply::Text(200, "<html>Sign in</html>"));
    const auto run = shell.Run({"project", "set", "shop", "--description", "x"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_EQ(run.Error.substr(0, kUnreadable.size()), kUnreadable) << run.Error;
    // The read is the only request, so no write followed it. A change made from a document that
    // didn't read could replace stored fields the command never saw.
    EXPECT_EQ(Sent(hub), Words{"GET /api/v1/projects/shop"});
}

}  // namespace
}  // namespace duvran::cli
