// The generic resource calls run whole against the test hub through commands built on them: lists
// that skip rows, creates that refuse a taken name, whole writes over the current revision with one
// retry after a conflict, and deletes that read first only for json and yaml.
#include "cli/kit/Api.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/JsonRows.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kThing = "api/v1/things/t";

int PrintWritten(Session& call, const ApiResponse& reply) {
    return call.Print(reply, [&call](const ApiResponse& written) {
        Written::Line(call, "thing", "t", "written",
                      std::vector<std::optional<std::string>>{Written::Revision(written.Revision)});
        return 0;
    });
}

// "things" commands, each one of the calls over "api/v1/things".
Client::TreeExtension ThingCommands() {
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto things = Verb::Named("things", "Things on the hub.");
        const auto add = [&](const char* name, std::function<int(Session&, const std::string&)> verb) {
            auto command = Verb::Named(std::string(name), "A call.");
            auto argument = Verb::Optional("name", "The thing.");
            command->Add(argument);
            command->Add(options.Common.Reason);
            things->Add(CommandActions::OnServer(
                command, options, shell, [argument, verb](Session& call, const cmdline::ParseResult& parse) {
                    return verb(call, parse.GetValue(*argument));
                }));
        };
        add("list", [](Session& call, const std::string&) {
            return Api::List(
                call, "api/v1/things", {"NAME", "TIER"},
                [](const json::Value& item) -> std::optional<std::vector<std::string>> {
                    if (JsonRows::Flag(item, "hidden")) return std::nullopt;
                    return std::vector<std::string>{JsonRows::Text(item, "name"),
                                                    JsonRows::Text(item, "tier")};
                },
                "No things.");
        });
        add("read", [](Session& call, const std::string& name) {
            return Api::Read(call, "api/v1/things/" + name, [&call](const json::Value& thing) {
                call.Shell.Out.WriteLine("tier " + JsonRows::Text(thing, "tier"));
            });
        });
        add("put", [](Session& call, const std::string& name) {
            return Api::Put(call, "api/v1/things/" + name, R"({"tier":"a"})", "thing", name, "\"3\"",
                            {"tier a"});
        });
        add("create", [](Session& call, const std::string& name) {
            return Api::Create(call, "api/v1/things/" + name, R"({"tier":"a"})", "thing", name, {"tier a"},
                               Api::ExistsRefusal("Thing '" + name + "'", "duvran thing set " + name));
        });
        add("put-whole", [](Session& call, const std::string&) {
            return PrintWritten(call, Api::PutWhole(call, kThing, std::string(R"({"tier":"b"})"), true));
        });
        add("change", [](Session& call, const std::string&) {
            const Api::ChangeOf change = [](const std::optional<std::string>& current) {
                return R"({"was":)" + current.value_or("null") + "}";
            };
            return PrintWritten(call, Api::PutWhole(call, kThing, change, true));
        });
        add("refuse", [](Session& call, const std::string&) {
            const Api::BodyOf refuse =
                [](const std::optional<std::string>&) -> std::variant<std::string, CliError> {
                return CliError(ExitCodes::kUsage, "Not now.");
            };
            return PrintWritten(call, Api::PutWhole(call, kThing, refuse, true, false));
        });
        add("delete", [](Session& call, const std::string& name) {
            WrittenAddress address;
            address.Name = name;
            return Api::Delete(call, "api/v1/things/" + name, "thing", name, address);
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
    const std::string leftOut = "warning: The hub listed 1 item that is not a JSON object: it is left out.\n";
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
    hub.On("GET", "/api/v1/things/a", HubReply::Json(200, R"({"tier":"x"})"));
    hub.On("GET", "/api/v1/things/b", HubReply::Json(200, R"(["not","one"])"));

    auto found = shell.Run({"things", "read", "a"}, ThingCommands());
    EXPECT_EQ(found.ExitCode, 0);
    EXPECT_EQ(shell.Out(), "tier x\n");
    // A reply that is no record is the unreadable reply, not an empty description.
    auto odd = shell.Run({"things", "read", "b"}, ThingCommands());
    EXPECT_EQ(odd.ExitCode, 6);
    EXPECT_EQ(shell.Out(), "tier x\n");
}

TEST(Api, APutSaysWhetherItCreatedOrUpdated) {
    for (int status : {200, 201}) {
        SCOPED_TRACE(status);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("PUT", "/api/v1/things/a", HubReply::Json(status, "{}").With("ETag", "\"4\""));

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
        ASSERT_EQ(Sent(hub), std::vector<std::string>{"PUT /api/v1/things/a"});
        EXPECT_EQ(hub.Requests().front().Header("If-Match"), std::nullopt);
    }
}

TEST(Api, NameExistsOnlyForAConflictWithoutACodeWhoseDocumentHasTheName) {
    struct Case {
        int status;
        const char* body;
        bool exists;
    };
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

TEST(Api, AWholeWriteGoesOverTheCurrentRevisionAndRetriesOnceAfterAConflict) {
    struct Case {
        const char* name;
        std::vector<HubReply> reads;
        std::vector<HubReply> writes;
        int exitCode;
        std::vector<std::optional<std::string>> ifMatch;  // of each PUT
    };
    const Case cases[] = {
        {"nothing there yet",
         {HubReply::Json(404, R"({"code":"not_found"})")},
         {HubReply::Json(201, "{}")},
         0,
         {std::nullopt}},
        {"a secret the key may not read",
         {HubReply::Json(403, R"({"code":"forbidden"})")},
         {HubReply::Json(200, "{}")},
         0,
         {std::nullopt}},
        {"written over the current revision",
         {HubReply::Json(200, "{}").With("ETag", "\"4\"")},
         {HubReply::Json(200, "{}").With("ETag", "\"5\"")},
         0,
         {"\"4\""}},
        {"a conflict with the newer revision",
         {HubReply::Json(200, "{}").With("ETag", "\"4\"")},
         {HubReply::Json(409, R"({"tier":"c"})").With("ETag", "\"6\""),
          HubReply::Json(200, "{}").With("ETag", "\"7\"")},
         0,
         {"\"4\"", "\"6\""}},
        {"a second conflict ends it",
         {HubReply::Json(200, "{}").With("ETag", "\"4\"")},
         {HubReply::Json(409, "{}").With("ETag", "\"6\""), HubReply::Json(409, "{}").With("ETag", "\"8\"")},
         5,
         {"\"4\"", "\"6\""}},
        {"a conflict without a revision ends it",
         {HubReply::Json(200, "{}").With("ETag", "\"4\"")},
         {HubReply::Json(409, "{}")},
         5,
         {"\"4\""}},
        {"a failed read ends it", {HubReply::Json(500, "{}")}, {}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        for (const auto& read : c.reads) hub.On("GET", "/api/v1/things/t", read);
        for (const auto& write : c.writes) hub.On("PUT", "/api/v1/things/t", write);

        auto run = shell.Run({"things", "put-whole"}, ThingCommands());

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        std::vector<std::optional<std::string>> ifMatch;
        for (const auto& request : hub.Requests()) {
            if (request.method != "PUT") continue;
            ifMatch.push_back(request.Header("If-Match"));
            EXPECT_EQ(request.body, R"({"tier":"b"})");
        }
        EXPECT_EQ(ifMatch, c.ifMatch);
        EXPECT_EQ(hub.Unused(), 0u);
    }
}

TEST(Api, AChangeIsMadeAgainFromTheDocumentTheConflictCarries) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/things/t", HubReply::Json(200, R"({"tier":"a"})").With("ETag", "\"4\""));
    hub.On("PUT", "/api/v1/things/t", HubReply::Json(409, R"({"tier":"c"})").With("ETag", "\"6\""));
    hub.On("PUT", "/api/v1/things/t", HubReply::Json(200, "{}").With("ETag", "\"7\""));

    auto run = shell.Run({"things", "change"}, ThingCommands());

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "thing t written (revision 7)\n");
    const auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].body, R"({"was":{"tier":"a"}})");
    EXPECT_EQ(requests[2].body, R"({"was":{"tier":"c"}})");
}

TEST(Api, ARefusedBodyIsPrintedAsAFailureAndNothingIsWritten) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/things/t", HubReply::Json(200, "{}"));

    auto run = shell.Run({"things", "refuse"}, ThingCommands());

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error, "error: Not now.\n");
    EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET /api/v1/things/t"});
}

TEST(Api, AWriteOverTheStoredDocumentNeedsOneThatReads) {
    // Each command sends the stored document back, changed, at the revision read: a body that isn't
    // a document must not stand for an empty one (an environment would lose its production mark).
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string route;
    };
    const Case cases[] = {
        {"env set", {"env", "set", "prod", "--order", "2"}, "/api/v1/environments/prod"},
        {"project set", {"project", "set", "shop"}, "/api/v1/projects/shop"},
        {"role set", {"role", "set", "ops", "--verbs", "read"}, "/api/v1/roles/ops"},
        {"api deploy",
         {"api", "deploy", "shop/orders@1", "--env", "dev", "--set", "K=V"},
         "/api/v1/environments/dev/projects/shop/api-deployments/orders/1"},
    };
    for (const Case& c : cases) {
        for (const std::string body : {"[]", "7", ""}) {
            SCOPED_TRACE(std::string(c.name) + " over '" + body + "'");
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "shop");
            hub.Always("GET", c.route, [body](const testing::RecordedRequest&) {
                return HubReply::Json(200, body).With("ETag", "\"7\"");
            });
            const auto run = shell.Run(c.words);
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_NE(run.Error.find("error: Unexpected reply from the server."), std::string::npos)
                << run.Error;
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
        hub.On("DELETE", "/api/v1/things/a", HubReply::Status(204));
        std::vector<std::string> arguments{"things", "delete", "a", "--reason", "gone"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());

        auto run = shell.Run(arguments, ThingCommands());

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), c.sent);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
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

    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
}

TEST(Api, ExistsRefusal) {
    EXPECT_EQ(Api::ExistsRefusal("Project 'sales'", "duvran project set sales"),
              CliError(5, "Project 'sales' already exists.", std::vector<std::string>{"Choose another name."},
                       std::vector<Fix>{{"To change it instead, run:", "duvran project set sales"}}));
}

}  // namespace
}  // namespace duvran::cli
