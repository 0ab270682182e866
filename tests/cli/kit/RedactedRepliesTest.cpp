// Records printed as JSON or YAML whose reply is not shaped as the record around a secret: the
// secret's name still finds it, so its text is printed nowhere, whatever the shape.
#include <gtest/gtest.h>

#include <map>

#include "cli/kit/CommandsOnHub.h"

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
           R"("KEY":")" + secret + R"("}}}}})"}}},
        {"settings: certificates a list",
         {"get", "settings"},
         {{"/api/v1/settings/install",
           R"({"kind":"settings","spec":{"certificates":[{"hubCertificates":[{"key":")" + secret + R"("}]}]}})"}}},
        {"settings: the whole reply a list",
         {"get", "settings"},
         {{"/api/v1/settings/install", R"([{"spec":{"certificates":{"hubCertificates":[{"key":")" + secret +
                                           R"("}]}}}])"}}},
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
        {"forwarding: a spec that is a list",
         {"get", "forwarding"},
         {{"/api/v1/forwarding", R"({"kind":"telemetry-forwarding","spec":[{"copyToken":")" + secret + R"("}]})"}}},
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

}  // namespace
}  // namespace duvran::cli
