// Records printed as JSON or YAML whose reply is not shaped as the record around a secret: the
// secret's name still finds it, or the part that should hold it goes whole, so its text is printed
// nowhere, whatever the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kSecret = "SECRET-TEXT";

TEST(RedactedReplies, ASecretUnderAChangedShapeIsPrintedNowhere) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::map<std::string, std::string> replies;  // route, body
    };
    const std::string secret(kSecret);
    const Case cases[] = {
        {"settings: hub certificates an object",
         {"get", "settings"},
         {{"/api/v1/settings/install",
           R"({"kind":"settings","id":"install","spec":{"certificates":{"hubCertificates":{"a":{"name":"a",)"
           R"("KEY":")" +
               secret + R"("}}}}})"}}},
        {"settings: certificates a list",
         {"get", "settings"},
         {{"/api/v1/settings/install",
           R"({"kind":"settings","spec":{"certificates":[{"hubCertificates":[{"key":")" + secret +
               R"("}]}]}})"}}},
        {"settings: the whole reply a list",
         {"get", "settings"},
         {{"/api/v1/settings/install",
           R"([{"spec":{"certificates":{"hubCertificates":[{"key":")" + secret + R"("}]}}}])"}}},
        {"secrets: a spec that is a list",
         {"get", "secrets", "shop"},
         {{"/api/v1/projects/shop/secrets",
           R"({"items":[{"name":"a","spec":[{"value":")" + secret + R"("}]}]})"},
          {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"}}},
        {"secrets: items an object",
         {"get", "secrets", "shop"},
         {{"/api/v1/projects/shop/secrets",
           R"({"items":{"a":{"name":"a","spec":{"Value":")" + secret + R"("}}}})"},
          {"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"}}},
        {"settings: a private key as a bare text in a list nobody declares",
         {"get", "settings"},
         {{"/api/v1/settings/install",
           R"({"kind":"settings","spec":{"certificates":{"hubCertificates":[{"name":"a"}],"notes":[")" +
               secret + R"("]},"notes":[")" + secret + R"("]},"notes":[")" + secret + R"("]})"}}},
        {"resolved: the value and the flag in another case",
         {"get", "variables", "shop", "--env", "dev", "--resolved", "--integration", "orders"},
         {{"/api/v1/projects/shop/integrations/orders", R"({"project":"shop","name":"orders","spec":{}})"},
          {"/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
           R"({"entries":[{"name":"DB","Value":")" + secret + R"(","Secret":true},{"name":"PW","VALUE":")" +
               secret + R"(","secret":true,"SECRET":false}]})"}}},
        {"resolved: an entry one object level down",
         {"get", "variables", "shop", "--env", "dev", "--resolved", "--integration", "orders"},
         {{"/api/v1/projects/shop/integrations/orders", R"({"project":"shop","name":"orders","spec":{}})"},
          {"/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
           R"({"entries":[{"entry":{"name":"DB","value":")" + secret +
               R"(","secret":true}},)"
               R"({"name":"PW","value":{"text":")" +
               secret +
               R"("},"secret":true}],)"
               R"("configuration":{"entries":[{"name":"DB","value":")" +
               secret + R"(","secret":true}]}})"}}},
        {"resolved: a flag that is no plain false",
         {"get", "variables", "shop", "--env", "dev", "--resolved", "--integration", "orders"},
         {{"/api/v1/projects/shop/integrations/orders", R"({"project":"shop","name":"orders","spec":{}})"},
          {"/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
           R"({"entries":[{"name":"DB","value":")" + secret +
               R"(","secret":"true"},)"
               R"({"name":"PW","value":")" +
               secret + R"(","secret":null}]})"}}},
        {"forwarding: a spec that is a list",
         {"get", "forwarding"},
         {{"/api/v1/forwarding",
           R"({"kind":"telemetry-forwarding","spec":[{"copyToken":")" + secret + R"("}]})"}}},
        {"forwarding: the whole reply a list",
         {"forwarding", "get"},
         {{"/api/v1/forwarding", R"([{"spec":{"COPYTOKEN":")" + secret + R"("}}])"}}},
    };
    for (const Case& c : cases) {
        for (const char* format : {"json", "yaml"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            for (const auto& [route, body] : c.replies) hub.On("GET", route, HubReply::Json(200, body));
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            EXPECT_EQ(run.Out.find(kSecret), std::string::npos) << run.Out;
            EXPECT_EQ(run.Error.find(kSecret), std::string::npos) << run.Error;
            EXPECT_FALSE(hub.Requests().empty());
        }
    }
}

// Every command that prints a record holding a secret as JSON or YAML, each with the way down from the
// reply to the record that holds the secret, and the secret's member there.
struct Holder {
    const char* name;
    std::vector<std::string> words;
    std::string route;
    std::string reply;
    std::vector<std::string> path;  // members, or digits for a list's element
    std::string member;
    std::map<std::string, std::string> others = {};  // route, body
};

std::vector<Holder> Holders() {
    const std::string s(kSecret);
    return {
        {"get settings",
         {"get", "settings"},
         "/api/v1/settings/install",
         R"({"kind":"settings","id":"install","spec":{"certificates":{"hubCertificates":[{"name":"a","key":")" +
             s + R"("}]}}})",
         {"spec", "certificates", "hubCertificates", "0"},
         "key"},
        {"get forwarding",
         {"get", "forwarding"},
         "/api/v1/forwarding",
         R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":")" + s + R"("}})",
         {"spec"},
         "copyToken"},
        {"forwarding get",
         {"forwarding", "get"},
         "/api/v1/forwarding",
         R"({"kind":"telemetry-forwarding","spec":{"revision":1,"copyToken":")" + s + R"("}})",
         {"spec"},
         "copyToken"},
        {"get secrets",
         {"get", "secrets", "shop"},
         "/api/v1/projects/shop/secrets",
         R"({"items":[{"name":"a","spec":{"description":"d","value":")" + s + R"("}}]})",
         {"items", "0", "spec"},
         "value",
         {{"/api/v1/projects/shop/integration-secrets", R"({"items":[]})"}}},
        {"platform secret list",
         {"platform", "secret", "list"},
         "/api/v1/platform/secrets",
         R"({"items":[{"name":"smtp","spec":{"keyId":"k","value":")" + s + R"("}}]})",
         {"items", "0", "spec"},
         "value"},
        {"get agents",
         {"get", "agents"},
         "/api/v1/agents",
         R"({"items":[{"id":"a1","spec":{"name":"edge","ingestTokenHash":")" + s + R"("}}]})",
         {"items", "0", "spec"},
         "ingestTokenHash"},
        {"describe gateway",
         {"describe", "gateway", "g"},
         "/api/v1/gateways/g",
         R"({"id":"g","spec":{"environment":"dev","serverCertificates":[{"name":"a","key":")" + s +
             R"("}]}})",
         {"spec", "serverCertificates", "0"},
         "key"},
        {"describe apikey",
         {"describe", "apikey", "k1"},
         "/api/v1/api-keys/k1",
         R"({"id":"k1","spec":{"name":"ci","hash":")" + s + R"("}})",
         {"spec"},
         "hash"},
        {"get subscriptions",
         {"get", "subscriptions", "--project", "p", "--env", "test"},
         "/api/v1/environments/test/projects/p/api-subscriptions",
         R"({"items":[{"name":"gold","spec":{"type":"apiKey","credential":{"apiKeyHash":")" + s + R"("}}}]})",
         {"items", "0", "spec", "credential"},
         "apiKeyHash"},
    };
}

json::Value& At(json::Value& top, const std::vector<std::string>& path, std::size_t count) {
    json::Value* at = &top;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& step = path[i];
        at = std::isdigit(static_cast<unsigned char>(step[0])) ? &at->AsArray()[std::stoul(step)]
                                                               : at->AsObject().Find(step);
    }
    return *at;
}

// The record nearest above the holder: its parent, or the parent of the list it stands in.
json::Value::Object& Above(json::Value& top, const std::vector<std::string>& path) {
    std::size_t count = path.size() - 1;
    while (!At(top, path, count).IsObject()) --count;
    return At(top, path, count).AsObject();
}

using Drift = std::function<void(json::Value& top, const Holder& holder)>;

TEST(RedactedReplies, EveryRecordHoldingASecretKeepsItUnderEveryDrift) {
    const std::string secret(kSecret);
    const std::pair<const char*, Drift> drifts[] = {
        {"as the record", [](json::Value&, const Holder&) {}},
        {"an extra object level",
         [](json::Value& top, const Holder& h) {
             json::Value& holder = At(top, h.path, h.path.size());
             holder = json::Value(json::Object{{"wrapped", std::move(holder)}});
         }},
        {"the secret under an undeclared member",
         [](json::Value& top, const Holder& h) {
             json::Value& holder = At(top, h.path, h.path.size());
             json::Value moved = holder;
             holder.AsObject().Remove(h.member);
             Above(top, h.path).Set("annex", std::move(moved));
         }},
        {"the secret's name at another level",
         [&secret](json::Value& top, const Holder& h) {
             At(top, h.path, h.path.size()).AsObject().Remove(h.member);
             Above(top, h.path).Set(h.member, json::Value::String(secret));
         }},
        {"a list where an object stood",
         [](json::Value& top, const Holder& h) {
             json::Value& holder = At(top, h.path, h.path.size());
             holder = json::Value(json::Value::Array{std::move(holder)});
         }},
        {"a plain string where a record stood",
         [&secret](json::Value& top, const Holder& h) {
             At(top, h.path, h.path.size()) = json::Value::String(secret);
         }},
    };
    for (const Holder& h : Holders()) {
        for (const auto& [drift, change] : drifts) {
            json::Value reply = json::Parse(h.reply);
            change(reply, h);
            for (const char* format : {"json", "yaml"}) {
                SCOPED_TRACE(std::string(h.name) + ", " + drift + ", as " + format);
                TestHub hub;
                TestShell shell;
                OnHub(shell, hub);
                hub.On("GET", h.route, HubReply::Json(200, json::Write(reply)));
                for (const auto& [route, body] : h.others) hub.On("GET", route, HubReply::Json(200, body));
                std::vector<std::string> words = h.words;
                words.insert(words.end(), {"-o", format});
                const auto run = shell.Run(words);
                EXPECT_EQ(run.Out.find(kSecret), std::string::npos) << run.Out;
                EXPECT_EQ(run.Error.find(kSecret), std::string::npos) << run.Error;
                if (std::string_view(drift) == "as the record") {
                    EXPECT_EQ(run.ExitCode, 0) << run.Error;
                    EXPECT_NE(run.Out, "");
                }
            }
        }
    }
}

// A write the hub took whose answer is not the record at all: nothing of the answer is printed, and
// the run says the change was applied rather than failing bare.
TEST(RedactedReplies, AnAnswerToAWriteThatIsNoRecordPrintsNothingOfIt) {
    const std::string secret(kSecret);
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::function<void(TestHub&, TestShell&)> setUp;
        std::string write;  // "METHOD route" of the write
    };
    const Case cases[] = {
        {"platform secret set",
         {"platform", "secret", "set", "smtp", "--from-file", "v.txt"},
         [](TestHub& hub, TestShell& shell) {
             shell.WriteFile("v.txt", "v");
             hub.On("GET", "/api/v1/platform/secrets/smtp",
                    HubReply::Json(200, R"({"name":"smtp","spec":{"keyId":"k"}})").With("ETag", "\"1\""));
         },
         "PUT /api/v1/platform/secrets/smtp"},
        {"agent undrain",
         {"agent", "undrain", "edge"},
         [](TestHub& hub, TestShell&) {
             hub.On("GET", "/api/v1/agents",
                    HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge"}}]})"));
         },
         "POST /api/v1/agents/a1/undrain"},
        {"user enable",
         {"user", "enable", "a@b.example"},
         [](TestHub& hub, TestShell&) {
             hub.On("GET", "/api/v1/users/_emails?email=a%40b.example",
                    HubReply::Json(200, R"([{"id":"u1","email":"a@b.example"}])"));
         },
         "PATCH /api/v1/users/u1"},
    };
    for (const Case& c : cases) {
        for (const char* format : {"json", "yaml"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            c.setUp(hub, shell);
            const std::size_t space = c.write.find(' ');
            hub.On(c.write.substr(0, space), c.write.substr(space + 1),
                   HubReply::Json(200, R"([{"spec":{"value":")" + secret + R"(","passwordHash":")" + secret +
                                           R"(","ingestTokenHash":")" + secret + R"("}}])"));
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable) << run.Error;
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Error.find(kSecret), std::string::npos) << run.Error;
            EXPECT_NE(run.Error.find("error: Unexpected reply from the server.\n"), std::string::npos)
                << run.Error;
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
            const auto sent = Sent(hub);
            EXPECT_NE(std::find(sent.begin(), sent.end(), c.write), sent.end());
        }
    }
}

// Every format reads the reply as its record before it prints anything: a reply that the table
// refuses (a duration that is no duration text) is refused alike with json and yaml, as the
// unreadable reply (exit 6) with nothing on standard output; one that reads is printed as it came.
TEST(RedactedReplies, AReplyThatDoesNotReadIsRefusedInEveryFormat) {
    const auto run = [](const std::string& timeout, const char* format) {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/projects/shop/apis/orders/versions/1",
               HubReply::Json(200, R"({"project":"shop","api":"orders","name":"1","spec":{"type":"proxy",)"
                                   R"("connection":{"connectTimeout":)" +
                                       timeout + "}}}"));
        std::vector<std::string> words = {"describe", "apiversion", "shop/orders@1"};
        if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
        return shell.Run(words);
    };
    for (const char* timeout : {"90", R"("soon")", R"({"seconds":90})"}) {
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(std::string(timeout) + " as " + format);
            const auto refused = run(timeout, format);
            EXPECT_EQ(refused.ExitCode, ExitCodes::kUnavailable) << refused.Out << refused.Error;
            EXPECT_EQ(refused.Out, "");
            EXPECT_NE(refused.Error.find("error: Unexpected reply from the server.\n"), std::string::npos)
                << refused.Error;
        }
    }
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        const auto read = run(R"("1h30m")", format);
        EXPECT_EQ(read.ExitCode, 0) << read.Error;
        EXPECT_NE(read.Out.find("connectTimeout"), std::string::npos) << read.Out;
        EXPECT_NE(read.Out.find("1h30m"), std::string::npos) << read.Out;
    }
}

// What a write hands out once (a link, a secret) can't be shown again: with json and yaml it is
// printed, alone or beside the parts that read, whatever else of the answer does not read, and the
// run then says the change was applied (exit 6), as the table does.
TEST(RedactedReplies, WhatAWriteHandsOutOnceIsPrintedWhateverElseDoesNotRead) {
    const struct {
        const char* row;
        std::vector<std::pair<std::string, std::string>> answers;  // "METHOD route", body
        std::string shown;
    } cases[] = {
        // The user document lacks what a user row must hold, and the link's moment is no moment.
        {"user create",
         {{"POST /api/v1/users", R"({"id":"u1","spec":{"email":"a@b.example","passwordHash":"SECRET-TEXT"}})"},
          {"POST /api/v1/users/u1/password-reset", R"({"url":"https://hub.example/set?t=1","expiresAt":"soon"})"}},
         "https://hub.example/set?t=1"},
        {"subscription key",
         {{"POST /api/v1/environments/dev/projects/p/api-subscriptions/gold/credential",
           R"({"type":"apikey","secret":"sk_once","issuedAt":"later","hash":"SECRET-TEXT"})"}},
         "sk_once"},
    };
    for (const auto& c : cases) {
        const auto rows = WritingCommands();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const WritingCommand& each) { return std::string_view(each.name) == c.row; });
        ASSERT_NE(row, rows.end()) << c.row;
        for (const char* format : {"json", "yaml"}) {
            SCOPED_TRACE(std::string(c.row) + " as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            AnswerReads(hub, row->reads);
            for (const auto& [target, body] : c.answers) {
                const std::size_t space = target.find(' ');
                hub.On(target.substr(0, space), target.substr(space + 1), HubReply::Json(200, body));
            }
            std::vector<std::string> words = row->words;
            words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable) << run.Out << run.Error;
            EXPECT_NE(run.Out.find(c.shown), std::string::npos) << run.Out;
            EXPECT_EQ(run.Out.find(kSecret), std::string::npos) << run.Out;
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        }
    }
}

// A write whose answer is there to hand something out once (a key, a password, a link) and holds none
// of it handed out nothing: every format says the change was applied and that its answer does not
// read (exit 6), and json and yaml print nothing of the answer.
TEST(RedactedReplies, AnAnswerThatHandsOutNothingIsRefusedInEveryFormat) {
    const struct {
        const char* row;
        std::string answer;  // to the write that hands out
        std::string target;  // "METHOD route" of that write
    } cases[] = {
        {"apikey create", R"({"key":{"id":"k1","spec":{"name":"ci"}}})", "POST /api/v1/api-keys"},
        {"apikey create", R"({"key":{"id":"k1","spec":{"name":"ci"}},"credential":""})",
         "POST /api/v1/api-keys"},
        {"subscription key", R"({"type":"apikey","issuedAt":"2026-01-05T10:00:00Z"})",
         "POST /api/v1/environments/dev/projects/p/api-subscriptions/gold/credential"},
        {"user reset-password", R"({"expiresAt":"2026-01-02T00:00:00Z","url":null})",
         "POST /api/v1/users/u1/password-reset"},
    };
    const auto rows = WritingCommands();
    for (const auto& c : cases) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const WritingCommand& each) {
            return std::string_view(each.name) == c.row;
        });
        ASSERT_NE(row, rows.end()) << c.row;
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(std::string(c.row) + " answered " + c.answer + " as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            AnswerReads(hub, row->reads);
            const std::size_t space = c.target.find(' ');
            hub.On(c.target.substr(0, space), c.target.substr(space + 1), HubReply::Json(200, c.answer));
            std::vector<std::string> words = row->words;
            if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUnavailable) << run.Out << run.Error;
            EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
            if (std::string_view(format) != "table") {
                EXPECT_EQ(run.Out, "") << run.Error;
            }
        }
    }
}

}  // namespace
}  // namespace duvran::cli
