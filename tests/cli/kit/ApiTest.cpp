// The generic resource calls run whole against the test hub through commands built on them: lists
// that skip rows, creates that refuse a taken name, puts over a revision read, and deletes that read
// first only for json and yaml. (Whole writes over the stored record: StoredRecordTest.cpp.)
#include "cli/kit/Api.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/StoredRecord.h"
#include "cli/output/JsonRows.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// "things" commands, each one of the calls over "api/v1/things".
Client::TreeExtension ThingCommands() {
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto things = Verb::Named("things", "Things on the hub.");
        // Gives each subcommand the same shape, one optional name and --reason, so the verbs
        // differ only in the library call they make.
        const auto add = [&](const char* name, std::function<int(Session&, const std::string&)> verb) {
            auto command = Verb::Named(std::string(name), "A call.");
            auto argument = Verb::Optional("name", "The thing.", Verb::Place::Name);
            command->Add(argument);
            command->Add(options.Common.Reason);
            // The verb is copied into the action because the command runs after this helper has
            // returned.
            things->Add(CommandActions::OnServer(
                command, options, shell, [argument, verb](Session& call, const cmdline::ParseResult& parse) {
                    return verb(call, parse.GetValue(*argument));
                }));
        };
        add("list", [](Session& call, const std::string&) {
            return Api::List(
                call, "api/v1/things", {"NAME", "TIER"},
                [](const json::Value& item) -> std::optional<std::vector<std::string>> {
                    // Returning nullopt drops the item from the table without ending the listing;
                    // the other items still get their rows.
                    if (JsonRows::Flag(item, "hidden")) return std::nullopt;
                    return std::vector<std::string>{JsonRows::Text(item, "name"),
                                                    JsonRows::Text(item, "tier")};
                },
                "No things.", contracts::AsStored);
        });
        add("read", [](Session& call, const std::string& name) {
            return Api::Read(
                call, "api/v1/things/" + name, RecordShape::Of("thing", {.name = name}).WithoutSpec(),
                [&call](const json::Value& thing) {
                    call.Shell.Out.WriteLine("tier " + JsonRows::Text(thing, "tier"));
                },
                contracts::AsStored);
        });
        add("put", [](Session& call, const std::string& name) {
            // Stands in for an earlier GET, so the put can be tested with one request. The
            // revision keeps the quotes of an ETag, and StoredRecord hands it to Put, which sends
            // it as If-Match.
            ApiResponse read;
            read.Status = 200;
            read.Body = R"({"spec":{}})";
            read.Revision = "\"3\"";
            return Api::Put(call, "api/v1/things/" + name, RecordShape::Of("thing", {.name = name}), R"({"tier":"a"})",
                            contracts::AsStored, "thing",
                            name, StoredRecord::Of(read, RecordShape::Of("thing", {})).Revision(), {"tier a"});
        });
        // Takes no revision, unlike the put, but brings the refusal to print if the hub answers
        // that the name is taken.
        add("create", [](Session& call, const std::string& name) {
            return Api::Create(call, "api/v1/things/" + name, RecordShape::Of("thing", {.name = name}),
                               R"({"tier":"a"})", contracts::AsStored, "thing",
                               name, {"tier a"},
                               Api::ExistsRefusal("Thing '" + name + "'", "duvran thing set " + name));
        });
        add("delete", [](Session& call, const std::string& name) {
            WrittenAddress address;
            address.Name = name;
            return Api::Delete(call, "api/v1/things/" + name, "thing", name, address,
                               RecordShape::Of("thing", {.name = name}));
        });
        root.Add(things);
    };
}

TEST(Api, AListLeavesOutTheRowsItsRowFunctionSkips) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string page;
        std::string out;
        std::string error;
    };
    // Expected on the error stream only, so the table or JSON on the output stream stays whole.
    const std::string leftOut = "warning: The hub listed 1 item that is not a JSON object: it is left out.\n";
    // The rows show three outcomes: "b" is hidden and leaves no trace, "c" has no tier and gets a
    // dash, and the text "odd" is dropped with a warning. When no row is left, even the header is
    // missing and "No things." goes to the error stream.
    const Case cases[] = {
        {"some rows kept",
         {},
         R"({"items":[{"name":"a","tier":"x"},{"name":"b","hidden":true},{"name":"c"}]})",
         "NAME   TIER\na      x\nc      -\n",
         ""},
        {"every row skipped", {}, R"({"items":[{"name":"b","hidden":true}]})", "", "No things.\n"},
        {"names only", {"-q"}, R"({"items":[{"name":"a","tier":"x"}]})", "a\n", ""},
        // The listing goes on past a row that is no object, in every format, and says so.
        {"a row that is no object",
         {},
         R"({"items":[{"name":"a","tier":"x"},"odd",{"name":"c"}]})",
         "NAME   TIER\na      x\nc      -\n",
         leftOut},
        {"json, a row that is no object",
         {"-o", "json"},
         R"({"items":["odd",{"name":"a"}]})",
         "{\n  \"items\": [\n    {\n      \"name\": \"a\"\n    }\n  ]\n}\n",
         leftOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub and shell for each case keep replies and printed text from running over into
        // the next one.
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/things", HubReply::Json(200, c.page));
        std::vector<std::string> arguments{"things", "list"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        auto run = shell.Run(arguments, ThingCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(Api, AReadPrintsTheDocumentAndAFailureItsWords) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/things/a", HubReply::Json(200, R"({"name":"a","tier":"x"})"));
    hub.On("GET", "/api/v1/things/b", HubReply::Json(200, R"(["not","one"])"));

    auto found = shell.Run({"things", "read", "a"}, ThingCommands());
    EXPECT_EQ(found.ExitCode, 0);
    EXPECT_EQ(shell.Out(), "tier x\n");
    // A reply that is no record is the unreadable reply, not an empty description.
    auto odd = shell.Run({"things", "read", "b"}, ThingCommands());
    EXPECT_EQ(odd.ExitCode, 6);
    // shell.Out() holds the text of both runs, so finding the same single line again shows that
    // the second read printed nothing. Its body is sound JSON, but an array and not an object.
    EXPECT_EQ(shell.Out(), "tier x\n");
}

TEST(Api, APutSaysWhetherItCreatedOrUpdated) {
    // The hub's status alone picks the word: 201 gives "created" and 200 gives "updated", with the
    // same request and the same body.
    for (int status : {200, 201}) {
        SCOPED_TRACE(status);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // The new ETag "4" is the revision printed, while the request below must carry "3", the
        // revision that was read. Mixing them up would fail one of the two checks.
        hub.On("PUT", "/api/v1/things/a", HubReply::Json(status, R"({"name":"a"})").With("ETag", "\"4\""));

        auto run = shell.Run({"things", "put", "a", "--reason", "why"}, ThingCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, status == 201 ? "thing a created (tier a, revision 4)\n"
                                         : "thing a updated (tier a, revision 4)\n");
        const auto request = hub.Requests().front();
        EXPECT_EQ(request.Header("If-Match"), "\"3\"");
        EXPECT_EQ(request.Header("Duvran-Reason"), "why");
        EXPECT_EQ(request.body, R"({"tier":"a"})");
    }
}

TEST(Api, ACreateRefusesATakenNameInItsOwnWords) {
    struct Case {
        const char* name;
        HubReply reply;
        int exitCode;
        std::string out;
        std::string error;
    };
    // A create says "created" even for status 200, where a put would say "updated". Both 409 cases
    // exit with 5, but only a conflict whose document is named 'a' gets the words about a taken
    // name; a document named 'b' gets the general conflict message.
    const Case cases[] = {
        {"created", HubReply::Json(200, R"({"name":"a"})").With("ETag", "\"1\""), 0,
         "thing a created (tier a, revision 1)\n", ""},
        {"the name taken", HubReply::Json(409, R"({"name":"a","uid":"u"})"), 5, "",
         "error: Thing 'a' already exists.\n"
         "       Choose another name.\n"
         "       To change it instead, run:\n"
         "         duvran thing set a\n"},
        {"another thing's document", HubReply::Json(409, R"({"name":"b"})"), 5, "",
         "error: The document changed since it was read. Read it again and repeat the change.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("PUT", "/api/v1/things/a", c.reply);

        auto run = shell.Run({"things", "create", "a"}, ThingCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // One PUT and nothing else: the create doesn't look first whether the name is free, it
        // learns that from the hub's reply.
        ASSERT_EQ(Sent(hub), std::vector<std::string>{"PUT /api/v1/things/a"});
        // There is no revision to match, so the header has to be missing and not merely empty.
        EXPECT_EQ(hub.Requests().front().Header("If-Match"), std::nullopt);
    }
}

TEST(Api, NameExistsOnlyForAConflictWithoutACodeWhoseDocumentHasTheName) {
    struct Case {
        int status;
        const char* body;
        bool exists;
    };
    // The first row is the only one that counts as taken. Each other row breaks one condition: a
    // code is present, the name differs in case, the body is an array, the body is empty, or the
    // status isn't 409.
    const Case cases[] = {
        {409, R"({"name":"a"})", true},
        {409, R"({"name":"a","code":"revision_changed"})", false},
        {409, R"({"name":"A"})", false},
        {409, R"(["a"])", false},
        {409, "", false},
        {400, R"({"name":"a"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ApiResponse reply;
        reply.Status = c.status;
        reply.Body = c.body;
        EXPECT_EQ(Api::NameExists(reply, "a"), c.exists);
    }
}

TEST(Api, AWriteOverTheStoredDocumentNeedsOneThatReads) {
    // Each command sends the stored document back, changed, at the revision read: a body that isn't
    // a document must not stand for an empty one (an environment would lose its production mark).
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string route;
    };
    // These are the client's own commands, run without the "things" extension. The route is the
    // record each one reads before it writes: "shop/orders@1" with --env dev becomes environment
    // dev, project shop, deployment orders, version 1.
    const Case cases[] = {
        {"env set", {"env", "set", "prod", "--order", "2"}, "/api/v1/environments/prod"},
        {"project set", {"project", "set", "shop"}, "/api/v1/projects/shop"},
        {"role set", {"role", "set", "ops", "--verbs", "read"}, "/api/v1/roles/ops"},
        {"api deploy",
         {"api", "deploy", "shop/orders@1", "--env", "dev", "--set", "K=V"},
         "/api/v1/environments/dev/projects/shop/api-deployments/orders/1"},
    };
    for (const Case& c : cases) {
        // An array and a number parse as JSON but are no objects, and the empty text doesn't parse
        // at all. All three must end the same way.
        for (const std::string body : {"[]", "7", ""}) {
            SCOPED_TRACE(std::string(c.name) + " over '" + body + "'");
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "shop");
            // Answers however many reads a command makes, so the test doesn't depend on that
            // number. The body is captured by value for the stored handler.
            hub.Always("GET", c.route, [body](const testing::RecordedRequest&) {
                // The status and the ETag are good, which leaves the body as the one reason to
                // refuse.
                return HubReply::Json(200, body).With("ETag", "\"7\"");
            });
            const auto run = shell.Run(c.words);
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos)
                << run.Error;
            // No write may have left the client, whatever was read before the refusal.
            for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
        }
    }
}

TEST(Api, ADeleteReadsFirstOnlyForJsonAndYaml) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        HubReply read;
        std::vector<std::string> sent;
        std::string out;
        std::string error;
    };
    // The table case needs nothing from the record, so its 500 reply is never fetched. With json
    // the ID, uid and revision 12 come from the GET, and the confirmation moves to the error
    // stream to leave the output parseable. A failed GET doesn't stop the delete: the result only
    // lacks those three fields.
    const Case cases[] = {
        {"table", {}, HubReply::Status(500), {"DELETE /api/v1/things/a"}, "thing a deleted\n", ""},
        {"json",
         {"-o", "json"},
         HubReply::Json(200, R"({"id":"a","uid":"u-1","name":"a"})").With("ETag", "\"12\""),
         {"GET /api/v1/things/a", "DELETE /api/v1/things/a"},
         "{\n  \"kind\": \"thing\",\n  \"name\": \"a\",\n  \"outcome\": \"deleted\",\n  \"revision\": 12,\n"
         "  \"id\": \"a\",\n  \"uid\": \"u-1\"\n}\n",
         "thing a deleted\n"},
        {"json after a failed read",
         {"-o", "json"},
         HubReply::Json(404, R"({"code":"not_found"})"),
         {"GET /api/v1/things/a", "DELETE /api/v1/things/a"},
         "{\n  \"kind\": \"thing\",\n  \"name\": \"a\",\n  \"outcome\": \"deleted\"\n}\n",
         "thing a deleted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/things/a", c.read);
        // A 204 has no body, so what the json result says about the record has to be read before
        // the delete.
        hub.On("DELETE", "/api/v1/things/a", HubReply::Status(204));
        std::vector<std::string> arguments{"things", "delete", "a", "--reason", "gone"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        auto run = shell.Run(arguments, ThingCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Compares order as well as number: a GET sent after the DELETE would find the record
        // gone.
        EXPECT_EQ(Sent(hub), c.sent);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // The DELETE is the last request in each case, and it is the one that must carry the
        // reason.
        EXPECT_EQ(hub.Requests().back().Header("Duvran-Reason"), "gone");
    }
}

TEST(Api, AFailedDeleteIsPrintedWithItsExitCode) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("DELETE", "/api/v1/things/a",
           HubReply::Json(404, R"({"code":"not_found","detail":"No thing a."})"));

    auto run = shell.Run({"things", "delete", "a"}, ThingCommands());

    // The delete's own 404 sets the exit code, unlike a 404 from the read before it, which is
    // passed over.
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
}

TEST(Api, ExistsRefusal) {
    // The caller gives the subject with its quotes and the command to run; the function adds "
    // already exists.", the hint, the lead-in to the command and exit code 5.
    EXPECT_EQ(Api::ExistsRefusal("Project 'sales'", "duvran project set sales"),
              CliError(5, "Project 'sales' already exists.", std::vector<std::string>{"Choose another name."},
                       std::vector<Fix>{{"To change it instead, run:", "duvran project set sales"}}));
}

}  // namespace
}  // namespace duvran::cli
