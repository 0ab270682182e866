// The record lookup run whole against the test hub: the address as a detail block, the names of
// agents and users read from their own documents, the reply as it came, and RecordRead's reading
// of the lookup's reply.
#include "cli/start/RecordCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/RecordRead.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

TEST(RecordCommands, GetRecordPrintsTheAddressWithTheNameOfItsKind) {
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::pair<std::string, HubReply>> reads;  // after the record
        std::string out;
    };
    // The padding follows the widest label shown: "Integration:" puts values at column 14, while
    // "Project:" puts them at column 10. A project record has no Project line, as it would repeat
    // its own name. For an agent or user the record's own name is never used: "ignored" gives way
    // to spec.name, and a user's name is spec.email. When that second document is refused or isn't
    // JSON, the Name line is left out and the command still succeeds.
    const Case cases[] = {
        {"an integration version",
         R"({"uid":"01JX","kind":"integration-version","id":"orders@1.2.0","project":"shop","name":"orders",)"
         R"("environment":"dev","integration":"orders","version":"1.2.0","extra":1})",
         {},
         "ID:           01JX\n"
         "Kind:         integration-version\n"
         "Name:         orders\n"
         "Project:      shop\n"
         "Integration:  orders\n"
         "Version:      1.2.0\n"
         "Environment:  dev\n"},
        {"an API version",
         R"({"uid":"01JX","kind":"api-version","project":"shop","api":"billing","version":"2"})",
         {},
         "ID:       01JX\n"
         "Kind:     api-version\n"
         "Project:  shop\n"
         "API:      billing\n"
         "Version:  2\n"},
        {"a project",
         R"({"uid":"01JX","kind":"project","project":"shop","name":"shop"})",
         {},
         "ID:    01JX\n"
         "Kind:  project\n"
         "Name:  shop\n"},
        {"an agent",
         R"({"uid":"01JX","kind":"agent","name":"ignored"})",
         {{"/api/v1/agents/01JX", HubReply::Json(200, R"({"uid":"01JX","spec":{"name":"edge-1"}})")}},
         "ID:    01JX\n"
         "Kind:  agent\n"
         "Name:  edge-1\n"},
        {"an agent the caller can't read",
         R"({"uid":"01JX","kind":"agent"})",
         {{"/api/v1/agents/01JX", HubReply::Json(403, R"({"code":"forbidden","detail":"No."})")}},
         "ID:    01JX\n"
         "Kind:  agent\n"},
        {"an agent document that isn't JSON",
         R"({"uid":"01JX","kind":"agent"})",
         {{"/api/v1/agents/01JX", HubReply::Text(200, "<html>")}},
         "ID:    01JX\n"
         "Kind:  agent\n"},
        {"a user",
         R"({"uid":"01JX","kind":"user"})",
         {{"/api/v1/users/01JX", HubReply::Json(200, R"({"spec":{"email":"ana@example.com"}})")}},
         "ID:    01JX\n"
         "Kind:  user\n"
         "Name:  ana@example.com\n"},
        {"a user without a uid reads no list", R"({"kind":"user","name":"x"})", {}, "Kind:  user\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/records/01JX", HubReply::Json(200, c.record));
        // The record is always asked for first, as its kind and uid decide whether a second
        // document is read. Comparing the whole list also catches a request too many, such as one
        // for the user without a uid.
        std::vector<std::string> sent{"GET /api/v1/records/01JX"};
        for (const auto& [route, reply] : c.reads) {
            hub.On("GET", route, reply);
            sent.push_back("GET " + route);
        }

        auto run = shell.Run({"get", "record", "01JX"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // Holds for the refused and the unreadable agent document too: a name that can't be had is
        // not reported as an error.
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(hub), sent);
    }
}

// With JSON output the fields keep their order and the unknown "x" stays, only indented by two
// spaces. The agent's document is still requested, but its name "edge-1" is not added to the
// output.
TEST(RecordCommands, GetRecordPrintsTheReplyAsItCame) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/records/01JA", HubReply::Json(200, R"({"uid":"01JA","kind":"agent","x":[1]})"));
    hub.On("GET", "/api/v1/agents/01JA", HubReply::Json(200, R"({"spec":{"name":"edge-1"}})"));

    auto run = shell.Run({"get", "record", "01JA", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "{\n  \"uid\": \"01JA\",\n  \"kind\": \"agent\",\n  \"x\": [\n    1\n  ]\n}\n");
    EXPECT_EQ(Sent(hub), (std::vector<std::string>{"GET /api/v1/records/01JA", "GET /api/v1/agents/01JA"}));
}

// The slash in the id must be sent as %2F, so that a/b stays one path segment and reaches this
// route. The 404 gives exit code 4, and the reply's detail becomes the error line, with nothing on
// standard output.
TEST(RecordCommands, AnUnknownIdIsNotFound) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/records/a%2Fb",
           HubReply::Json(404, R"({"code":"not_found","detail":"No record a/b."})"));

    auto run = shell.Run({"get", "record", "a/b"});

    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "error: No record a/b.\n");
}

TEST(RecordRead, TellsAMissingRecordFromAFailedLookup) {
    // Makes a response as a call would leave it: from status 400 up it carries an error, with exit
    // code 4 for 404 and 3 for the rest, so 403 gets 3.
    const auto reply = [](int status, std::string body) {
        ApiResponse response;
        response.Status = status;
        response.Body = std::move(body);
        if (status >= 400) response.Error = CliError(status == 404 ? 4 : 3, "refused");
        return response;
    };
    contracts::RecordAddress address;
    address.uid = "01JX";
    address.kind = "project";
    address.name = "shop";
    // The second member is true only for a 404. A 403 also has no address but leaves it false,
    // since a refusal does not show that the record is missing.
    EXPECT_EQ(RecordRead::Of(reply(404, ""), "01JX"), (RecordRead{std::nullopt, true}));
    EXPECT_EQ(RecordRead::Of(reply(403, ""), "01JX"), (RecordRead{std::nullopt, false}));
    // Property names match whatever their case, so "UID" fills uid, and the unknown "more" is
    // passed over.
    EXPECT_EQ(
        RecordRead::Of(reply(200, R"({"UID":"01JX","kind":"project","name":"shop","more":{}})"), "01JX"),
        (RecordRead{address, false}));
    // A JSON null is a reply without an address: it neither throws nor counts as a missing record.
    EXPECT_EQ(RecordRead::Of(reply(200, "null"), "01JX"), (RecordRead{std::nullopt, false}));
    // The record's address may leave its uid out: it is then the one asked for. One that says
    // another uid is another record's, and no answer to the lookup.
    address.uid.reset();
    EXPECT_EQ(RecordRead::Of(reply(200, R"({"kind":"project","name":"shop"})"), "01JX"),
              (RecordRead{address, false}));
    // The uid check ignores the case of the property name as well, so "Uid" with 01JY is caught
    // just like "uid". The array and the number are valid JSON but not objects, and they throw,
    // unlike null above.
    for (const char* other : {R"({"uid":"01JY","kind":"project","name":"shop"})",
                              R"({"Uid":"01JY","kind":"project","name":"shop"})", "[]", "7"}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(RecordRead::Of(reply(200, other), "01JX"), json::JsonError);
    }
}

}  // namespace
}  // namespace duvran::cli
