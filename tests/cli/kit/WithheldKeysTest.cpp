// Private keys in what the commands pretty-print (an event's body, a dead letter's, an entity's data)
// and in a followed log, keys of every form and texts that only name a key's first line where they
// were once printed or hidden wrongly, and the members of a record that are no secrets though their
// names end like one's: whole runs against the test hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/json/Value.h"
#include "platform/json/Writer.h"
#include "platform/text/Base64.h"
#include "support/KeyForms.h"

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

// The body as a person reads it: each of the key's texts is the mark, what follows a key's end line in
// its text staying.
const std::string kShownBody =
    "{\n"
    "  \"tls\": {\n"
    "    \"key\": \"[private key withheld]\\n\",\n"
    "    \"kept\": \"yes\"\n"
    "  },\n"
    "  \"lines\": [\n"
    "    \"[private key withheld]\",\n"
    "    \"[private key withheld]\",\n"
    "    \"[private key withheld]\\r\",\n"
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

const std::string kKeyMarker = "KEYxMARKx9";

std::string Json(const std::string& text) {
    return json::Write(json::Value::String(text));
}

// A page of log lines, one JSON record each, with the messages given.
std::string LogPage(const std::vector<std::string>& messages) {
    std::string page;
    for (std::size_t at = 0; at < messages.size(); ++at)
        page += R"({"_id":"l)" + std::to_string(at) + R"(","_time":"2026-01-05T10:00:00Z","_msg":)" +
                Json(messages[at]) + "}\n";
    return page;
}

std::string Projects(const std::vector<std::pair<std::string, std::string>>& descriptions) {
    std::string items;
    for (const auto& [id, description] : descriptions)
        items += std::string(items.empty() ? "" : ",") + R"({"id":")" + id + R"(","spec":{"displayName":")" +
                 id + R"(","description":)" + Json(description) + "}}";
    return R"({"items":[)" + items + "]}";
}

std::string EventWithBody(const std::string& bodyJson) {
    return R"({"stream":"events","seq":5,"subject":"orders.created","time":"2026-01-01T00:00:00Z","size":2,"body":")" +
           text::Base64Encode(bodyJson) + R"("})";
}

// One whole run of the cases below, in a format.
struct KeyCase {
    std::string name;
    std::vector<std::string> words;
    // "route" with its reply; a route whose reply is a refusal says so with `refused`.
    std::vector<std::pair<std::string, std::string>> reads;
    // What every format prints, and what none does.
    std::vector<std::string> printed;
    std::vector<std::string> withheld;
    int refused = 0;
    // What json and yaml print besides, and what the table does.
    std::vector<std::string> printedAsRecords = {};
    std::vector<std::string> printedInTable = {};
};

// The cases a key was found wrongly by, or not at all, each a row: a text that names a key's first
// line hid the lines and records after it; keys of other forms than PEM were printed; the platform's
// part of `forwarding get --effective` printed its key into a pipe; a key whose begin line was cut
// between two texts, or whose begin line a body spelled behind escapes, was printed.
std::vector<KeyCase> KeyCases() {
    std::vector<KeyCase> cases;
    const std::vector<std::string> logs = {"logs", "shop/orders", "--env", "dev", "--since", "10m"};
    const std::string naming = "tls.key must begin with -----BEGIN PRIVATE KEY-----";
    std::vector<std::string> messages = {naming};
    for (int line = 0; line < 250; ++line) messages.push_back("connected to replica " + std::to_string(line));
    cases.push_back({"a log line that names a key's first line, and the 250 lines after it",
                     logs,
                     {{"/api/v1/logs", LogPage(messages)}, {"/api/v1/agents", R"({"items":[]})"}},
                     messages,
                     {"[private key withheld]"}});
    cases.push_back(
        {"a project's description that names a key's first line, and the projects after it",
         {"get", "projects"},
         {{"/api/v1/projects", Projects({{"a", naming}, {"b", "Billing team"}, {"c", "Shop team"}})}},
         {"Billing team", "Shop team"},
         {"[private key withheld]"}});
    for (const testing::KeyForm& form : testing::KeyForms(kKeyMarker)) {
        const std::string key = form.Whole();
        const std::string name = form.name;
        cases.push_back({name + " as a project's description",
                         {"get", "projects"},
                         {{"/api/v1/projects", Projects({{"a", key}, {"b", "Billing team"}})}},
                         {"Billing team"},
                         {kKeyMarker}});
        cases.push_back(
            {name + " as a log line",
             logs,
             {{"/api/v1/logs", LogPage({"loaded", key, "started"})}, {"/api/v1/agents", R"({"items":[]})"}},
             {"loaded", "started"},
             {kKeyMarker}});
        cases.push_back(
            {name + " in a refusal's detail",
             {"get", "projects"},
             {{"/api/v1/projects", R"({"code":"invalid","detail":)" + Json("Refused: " + key) + "}"}},
             {},
             {kKeyMarker},
             400});
        cases.push_back({name + " in an event's body",
                         {"events", "show", "--env", "dev", "--stream", "events", "--seq", "5"},
                         {{"/api/v1/environments/dev/streams/events/events/5",
                           EventWithBody(R"({"tls":{"key":)" + Json(key) + R"(},"kept":"yes"})")}},
                         {"orders.created"},
                         {kKeyMarker},
                         0,
                         {},
                         {"kept"}});
        const std::string effective =
            R"({"kind":"telemetry-forwarding","spec":{"revision":1,"collector":"receivers: {}\n"},"status":)"
            R"({"platformYaml":)" +
            Json("exporters:\n  otlp:\n    tls:\n      key: |\n" + form.Whole("\n", "        ") +
                 "processors: {}\n") +
            "}}";
        for (const char* verb : {"forwarding get", "get forwarding"}) {
            const std::string words = verb;
            cases.push_back(
                {name + " in the platform's part that " + words + " --effective prints",
                 {words.substr(0, words.find(' ')), words.substr(words.find(' ') + 1), "--effective"},
                 {{"/api/v1/forwarding?effective=true", effective}},
                 {"receivers: {}"},
                 {kKeyMarker},
                 0,
                 {},
                 {"# processors: {}", "# The platform's part"}});
        }
        const std::string cut = form.Whole();
        const std::size_t half = form.FirstLine().size() / 2;
        cases.push_back(
            {name + ", its begin line cut between two texts of a gateway's status",
             {"describe", "gateway", "edge"},
             {{"/api/v1/gateways/edge",
               R"({"id":"edge","spec":{"environment":"dev","hostnames":["api.example.com"]},)"
               R"("status":{"reach":"public","note":[)" +
                   Json(cut.substr(0, half)) + "," + Json(cut.substr(half)) + R"(,"after the key"]}})"}},
             {"edge"},
             {kKeyMarker},
             0,
             {"after the key", "api.example.com"}});
        // The body's JSON spells the marker's first letter behind an escape.
        std::string escaped = R"({"tls":{"key":)" + Json(key) + R"(},"kept":"yes"})";
        for (const auto& [plain, written] :
             {std::pair<std::string, std::string>{"BEGIN", "\\u0042EGIN"}, {"PuTTY", "\\u0050uTTY"}}) {
            for (std::size_t at = escaped.find(plain); at != std::string::npos;
                 at = escaped.find(plain, at + 1))
                escaped.replace(at, plain.size(), written);
        }
        cases.push_back({name + " behind escapes in an event's body",
                         {"events", "show", "--env", "dev", "--stream", "events", "--seq", "5"},
                         {{"/api/v1/environments/dev/streams/events/events/5", EventWithBody(escaped)}},
                         {"orders.created"},
                         {kKeyMarker, text::Base64Encode(escaped)}});
    }
    return cases;
}

TEST(WithheldKeys, EachCaseAKeyWasFoundWronglyByPrintsWhatItMustAndNoKey) {
    for (const KeyCase& c : KeyCases()) {
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(c.name + ", as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            for (const auto& [route, reply] : c.reads) {
                const int status = c.refused != 0 ? c.refused : 200;
                hub.Always("GET", route, [status, reply](const testing::RecordedRequest&) {
                    return HubReply::Json(status, reply);
                });
            }
            std::vector<std::string> words = c.words;
            if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            if (c.refused == 0) {
                EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Error;
            } else {
                EXPECT_NE(run.ExitCode, 0) << run.Out << run.Error;
            }
            std::vector<std::string> printed = c.printed;
            const auto& besides = std::string_view(format) == "table" ? c.printedInTable : c.printedAsRecords;
            printed.insert(printed.end(), besides.begin(), besides.end());
            for (const std::string& text : printed)
                EXPECT_NE(run.Out.find(text), std::string::npos) << text << " is missing:\n"
                                                                 << run.Out << run.Error;
            for (const std::string& text : c.withheld) {
                EXPECT_EQ(run.Out.find(text), std::string::npos) << run.Out;
                EXPECT_EQ(run.Error.find(text), std::string::npos) << run.Error;
            }
        }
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
