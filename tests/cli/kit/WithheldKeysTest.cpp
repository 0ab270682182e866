// Private keys in what the commands pretty-print (an event's body, a dead letter's, an entity's data)
// and in a followed log, and the members of a record that are no secrets though their names end like
// one's: whole runs against the test hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/text/Base64.h"

namespace duvran::cli {
namespace {

using testing::HubChunk;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// A key as one text, and as the elements of a list, in the JSON of a body.
const std::string kBody =
    R"({"tls":{"key":"-----BEGIN PRIVATE KEY-----\nMIIEvQ\n-----END PRIVATE KEY-----\n","kept":"yes"},)"
    R"("lines":["-----BEGIN RSA PRIVATE KEY-----\r","  MIIEvQ\r","-----END RSA PRIVATE KEY-----\r","after"]})";

// The body as a person reads it: each of the key's texts is the mark, what follows a whole key's end
// line in its text staying.
const std::string kShownBody =
    "{\n"
    "  \"tls\": {\n"
    "    \"key\": \"[private key withheld]\\n\",\n"
    "    \"kept\": \"yes\"\n"
    "  },\n"
    "  \"lines\": [\n"
    "    \"[private key withheld]\",\n"
    "    \"[private key withheld]\",\n"
    "    \"[private key withheld]\",\n"
    "    \"after\"\n"
    "  ]\n"
    "}\n";

TEST(WithheldKeys, ABodyOrDataPrettyPrintedShowsTheMarkForEachOfItsKeysTexts) {
    const std::string encoded = text::Base64Encode(kBody);
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string route;
        std::string reply;
    } cases[] = {
        {"events show",
         {"events", "show", "--env", "dev", "--stream", "events", "--seq", "5"},
         "/api/v1/environments/dev/streams/events/events/5",
         R"({"stream":"events","seq":5,"subject":"s","time":"2026-01-01T00:00:00Z","size":2,"body":")" + encoded +
             R"("})"},
        {"deadletters show",
         {"deadletters", "show", "--env", "dev", "--seq", "7"},
         "/api/v1/environments/dev/dead-letters/7",
         kDeadLetter.substr(0, kDeadLetter.size() - 1) + R"(,"body":")" + encoded + R"("})"},
        {"entities get",
         {"entities", "get", "shop/orders", "e1", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/entities/orders/e1",
         R"({"id":"e1","data":)" + kBody + R"(,"updatedAt":"2026-01-01T00:00:00Z"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        AnswerReads(hub, {{c.route, c.reply}});
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with(kShownBody)) << run.Out;
        EXPECT_EQ(run.Out.find("MIIE"), std::string::npos) << run.Out;
        // Asked for as it was stored, the body is the user's own bytes.
        if (std::string_view(c.name) != "entities get") {
            std::vector<std::string> raw = c.words;
            raw.push_back("--raw");
            EXPECT_NE(shell.Run(raw).Out.find(kBody), std::string::npos);
        }
    }
}

// A key begun on the last lines of the page goes on in the lines the stream then follows with: the
// page and its tail are one log.
TEST(WithheldKeys, AKeyBegunOnAPageGoesOnInTheStreamThatFollowsIt) {
    const std::string tail = "/api/v1/logs/tail";
    for (const char* format : {"table", "json", "yaml"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/logs",
               HubReply::Text(200, R"({"_id":"1","_msg":"Loaded"})" "\n"
                                   R"({"_id":"2","_msg":"-----BEGIN EC PRIVATE KEY-----"})" "\n"));
        hub.On("GET", tail,
               HubReply::Chunked("text/event-stream",
                                 {HubChunk{{}, "data: {\"_id\":\"3\",\"_msg\":\"MIIEvQ\"}\n\n"},
                                  HubChunk{{}, "data: {\"_id\":\"4\",\"_msg\":\"-----END EC PRIVATE KEY-----\"}\n\n"},
                                  HubChunk{{}, "data: {\"_id\":\"5\",\"_msg\":\"Started\"}\n\n"}}));
        std::vector<std::string> words{"logs", "shop/orders", "--env", "dev", "--since", "10m", "--follow"};
        if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("MIIE"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("-----END"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("Loaded"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("Started"), std::string::npos) << run.Out;
    }
}

// What the record of a platform secret declares is printed, the flag of each use among it, however
// its name ends; the value never is.
TEST(WithheldKeys, APlatformSecretsListPrintsEveryMemberItsRecordDeclares) {
    const std::string reply =
        R"({"items":[{"kind":"platform-secret","name":"smtp","spec":{"keyId":"k1","value":"HIDDEN-VALUE"},)"
        R"("status":{"usedBy":[{"kind":"provider","name":"corp","setsValue":true},)"
        R"({"kind":"telemetry-forwarding","lines":[3],"setsValue":false,"maxValue":2}]}}]})";
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/platform/secrets", HubReply::Json(200, reply));
        const auto run = shell.Run({"platform", "secret", "list", "-o", format});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string json = std::string_view(format) == "json" ? "\"" : "";
        for (const char* member : {"setsValue", "maxValue", "lines", "keyId"})
            EXPECT_NE(run.Out.find(json + member + json + ":"), std::string::npos) << member << "\n" << run.Out;
        EXPECT_EQ(run.Out.find("HIDDEN-VALUE"), std::string::npos) << run.Out;
    }
}

}  // namespace
}  // namespace duvran::cli
