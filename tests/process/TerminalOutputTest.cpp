// Hub text that commands print whole, through the built program: on a terminal nothing in it can
// steer the terminal (a title change, a clearing of the screen), while redirected it stays byte for
// byte.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Base64.h"
#include "process/RunningProgram.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::OnTheirOwn;
using testing::RunningProgram;
using testing::TempDir;
using testing::TestHub;

// Sets the window's title, clears the screen, then a right-to-left override and the line and
// paragraph separators, which some terminals and readers take for line ends.
constexpr std::string_view kHostile = "\x1b]0;owned\x07\x1b[2J\xE2\x80\xAE\xE2\x80\xA8\xE2\x80\xA9";

struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(TestHub&)> replies;
    std::string redirected;  // what standard output holds when it is a pipe
};

std::vector<Case> Cases() {
    const std::string hostile(kHostile);
    const std::string export_ = "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: a # " + hostile + "\n";
    const std::string line = "not json " + hostile;
    return {
        {"forwarding get",
         {"forwarding", "get"},
         [hostile](TestHub& hub) {
             hub.On("GET", "/api/v1/forwarding",
                    HubReply::Json(200,
                                   R"({"kind":"telemetry-forwarding","spec":{"collector":"receivers: {} # )" +
                                       std::string("\\u001b]0;owned\\u0007\\u001b[2J\\u202e\\u2028\\u2029") +
                                       R"("}})"));
         },
         ""},
        {"export without a folder",
         {"export"},
         [export_](TestHub& hub) {
             hub.On("GET", "/api/v1/configuration/export", HubReply::Text(200, export_));
         },
         export_},
        {"audit show as JSON, a line that is no JSON",
         {"audit", "show", "c1", "-o", "json"},
         [line](TestHub& hub) {
             hub.On("GET", "/api/v1/audit?correlationId=c1&limit=1000", HubReply::Json(200, R"({"items":[]})"));
             hub.On("GET", "/api/v1/logs?correlationId=c1&limit=5000&order=oldest&whole=true",
                    HubReply::Text(200, line + "\n"));
         },
         ""},
        {"certificates dns test, a sentence that holds a line feed",
         {"certificates", "dns", "test", "n"},
         [](TestHub& hub) {
             hub.On("POST", "/api/v1/settings/install/certificates/dns/n/test",
                    HubReply::Json(200, R"({"connection":{"name":"n","publicView":"public"},"sentence":"Ok.)"
                                        R"(\u001b]0;owned\u0007\u001b[2J\u202e\u2028\u2029)"
                                        R"(\nDNS connection n removed"})"));
         },
         ""},
    };
}

std::vector<std::string> Environment(const TempDir& home, const TestHub& hub) {
    return OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                             "NO_COLOR=1", "DUVRAN_ANIMATION=off"});
}

TEST(TerminalOutput, HubTextPrintedWholeIsTerminalSafeOnATerminal) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        c.replies(hub);
        TempDir home;
        testing::PseudoTerminal terminal;
        RunningProgram program(c.words, {.environment = Environment(home, hub), .outputTerminal = terminal.Terminal()});
        ASSERT_EQ(program.Wait(10s), 0) << program.Error();
        const std::string shown = terminal.Shown(1);
        EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
        for (const char* mark : {"\xE2\x80\xAE", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
            EXPECT_EQ(shown.find(mark), std::string::npos) << shown;
        }
        EXPECT_NE(shown.find("\\x1b]0;owned\\x07\\x1b[2J\\u202e\\u2028\\u2029"), std::string::npos) << shown;
        // A line feed of a hub sentence printed under a result starts no line of its own.
        EXPECT_EQ(shown.find("\nDNS connection n removed"), std::string::npos) << shown;
    }
}

// On a terminal a private key the hub sends is withheld wherever it stands (a cell, a refusal's
// words), but where a command shows it on purpose: there it is shown whole, made terminal-safe.
TEST(TerminalOutput, APrivateKeyIsShownOnlyWhereACommandShowsItOnPurpose) {
    const std::string key = R"(-----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN\n-----END PRIVATE KEY-----\n)";
    const std::string putty =
        R"(PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nComment: k\nPublic-Lines: 1\nAAAAC3Nz\n)"
        R"(Private-Lines: 1\nMIIEvQIBADAN\nPrivate-MAC: 8a7b6c5d\n)";
    const std::string ssh2 = R"(---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"k\"\nMIIEvQIBADAN\n)"
                             R"(---- END SSH2 ENCRYPTED PRIVATE KEY ----\n)";
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string route;
        int status;
        std::string reply;
        int code;
        const char* shown;  // on the terminal
    } cases[] = {
        {"a secret's description in its row",
         {"get", "secrets", "shop"},
         "/api/v1/projects/shop/secrets",
         200,
         R"({"items":[{"project":"shop","name":"db","spec":{"keyId":"k1","description":")" + key + R"("}}]})",
         0,
         "db"},
        {"a refusal's words",
         {"describe", "variable", "shop/x"},
         "/api/v1/projects/shop/variables/x",
         422,
         R"({"code":"invalid","detail":"Refused: )" + key + R"("})",
         1,
         ""},
        {"a key a log's writer wrote line by line",
         {"logs", "shop/orders", "--env", "dev", "--since", "10m"},
         "/api/v1/logs",
         200,
         R"({"_id":"1","_msg":"-----BEGIN PRIVATE KEY-----"})"
         "\n"
         R"({"_id":"2","_msg":"MIIEvQIBADAN"})"
         "\n"
         R"({"_id":"3","_msg":"-----END PRIVATE KEY-----"})"
         "\n"
         R"({"_id":"4","_msg":"Started orders"})"
         "\n",
         0,
         "Started orders"},
        {"an event's JSON body, pretty-printed",
         {"events", "show", "--env", "dev", "--stream", "events", "--seq", "5"},
         "/api/v1/environments/dev/streams/events/events/5",
         200,
         R"({"stream":"events","seq":5,"subject":"s","time":"2026-01-01T00:00:00Z","size":2,"body":")" +
             text::Base64Encode(R"({"tls":{"key":")" + key + R"(","kept":"yes"}})") + R"("})",
         0,
         "\"kept\": \"yes\""},
        {"a PuTTY key as a secret's description",
         {"get", "secrets", "shop"},
         "/api/v1/projects/shop/secrets",
         200,
         R"({"items":[{"project":"shop","name":"db","spec":{"keyId":"k1","description":")" + putty +
             R"("}}]})",
         0,
         "db"},
        {"an SSH2 key in a refusal's words",
         {"describe", "variable", "shop/x"},
         "/api/v1/projects/shop/variables/x",
         422,
         R"({"code":"invalid","detail":"Refused: )" + ssh2 + R"("})",
         1,
         ""},
        {"a key in the platform's part of the collector configuration",
         {"forwarding", "get", "--effective"},
         "/api/v1/forwarding",
         200,
         R"({"kind":"telemetry-forwarding","spec":{"revision":1},"status":{"platformYaml":"tls:\n  key: |\n    )" +
             key.substr(0, key.size() - 2) + R"(\n"}})",
         0,
         "# The platform's part"},
        {"a secret revealed",
         {"secret", "reveal", "shop/x", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/secrets/x/reveal",
         200,
         R"({"keyId":"k1","value":")" + key + R"("})",
         0,
         "-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADAN\\n-----END PRIVATE KEY-----\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", c.route, HubReply::Json(c.status, c.reply));
        hub.On("GET", "/api/v1/projects/shop/integration-secrets", HubReply::Json(200, R"({"items":[]})"));
        hub.On("GET", "/api/v1/environments/dev",
               HubReply::Json(200, R"({"kind":"environment","id":"dev","spec":{"isProduction":false}})"));
        TempDir home;
        testing::PseudoTerminal terminal;
        RunningProgram program(
            c.words, {.environment = Environment(home, hub), .outputTerminal = terminal.Terminal()});
        const std::string error = program.Error();
        ASSERT_EQ(program.Wait(10s), c.code) << error;
        const std::string shown = terminal.Shown(std::string_view(c.shown).size());
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        const bool revealed = std::string_view(c.shown).starts_with("-----BEGIN");
        EXPECT_EQ(shown.find("MIIE") != std::string::npos, revealed) << shown;
        EXPECT_EQ(error.find("MIIE"), std::string::npos) << error;
    }
}

// A line that only names a key's first line is no key: on a terminal it shows whole, and so do the
// lines after it.
TEST(TerminalOutput, ALineThatNamesAKeysFirstLineShowsWholeAndSoDoTheLinesAfterIt) {
    const std::string naming = "tls.key must begin with -----BEGIN PRIVATE KEY-----";
    TestHub hub;
    hub.On("GET", "/api/v1/logs",
           HubReply::Text(200, R"({"_id":"1","_msg":")" + naming +
                                   R"("})"
                                   "\n"
                                   R"({"_id":"2","_msg":"Retrying in 5s"})"
                                   "\n"
                                   R"({"_id":"3","_msg":"Started orders"})"
                                   "\n"));
    hub.On("GET", "/api/v1/agents", HubReply::Json(200, R"({"items":[]})"));
    TempDir home;
    testing::PseudoTerminal terminal;
    RunningProgram program({"logs", "shop/orders", "--env", "dev", "--since", "10m"},
                           {.environment = Environment(home, hub), .outputTerminal = terminal.Terminal()});
    ASSERT_EQ(program.Wait(10s), 0) << program.Error();
    const std::string shown = terminal.Shown(std::string_view("Started orders").size());
    for (const std::string& line : {naming, std::string("Retrying in 5s"), std::string("Started orders")})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(shown.find("[private key withheld]"), std::string::npos) << shown;
}

TEST(TerminalOutput, RedirectedTheBytesStayAsSent) {
    for (const Case& c : Cases()) {
        if (c.redirected.empty()) continue;
        SCOPED_TRACE(c.name);
        TestHub hub;
        c.replies(hub);
        TempDir home;
        RunningProgram program(c.words, {.environment = Environment(home, hub)});
        const std::string out = program.Output();
        ASSERT_EQ(program.Wait(10s), 0) << program.Error();
        EXPECT_EQ(out, c.redirected);
    }
}

}  // namespace
}  // namespace duvran
