// The writes that hand out a secret once (an API key's text, a subscription's key or password),
// answered with a success whose body breaks off before it arrives whole: the secret exists on the
// hub and can't be shown again. The run says so, and names the commands that list it and revoke it
// or issue a new one, beside the cut reply's own words; the secret itself is never shown. The cut
// of the same writes by each way out of the run is held by the built program's test
// (SecretWrites.AKeyCutWhileItArrivesSaysTheHubMadeItAndHowToRevokeIt).
#include "cli/kit/OnceShown.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kSecret = "dvk_ONCE_3Z";

TEST(OnceShown, ASecretWhoseAnswerBreaksOffIsSaidToBeMadeAndLost) {
    const std::string subscription = "/api/v1/environments/dev/projects/p/api-subscriptions/gold";
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string route;
        std::string body;
        HubReads reads;
        std::string lost;
        std::vector<std::string> fixes;
    } cases[] = {
        {"apikey create",
         {"apikey", "create", "--name", "ci", "--all-access"},
         "/api/v1/api-keys",
         R"({"credential":")" + std::string(kSecret) + R"(","key":{"id":"k7","spec":{"name":"ci"}}})",
         {{"/api/v1/whoami", R"({"email":"a@b.example"})"}},
         "API key 'ci' was made, but the run ended before it was shown, and it can't be shown again.",
         {"To see your API keys, run:\n         duvran get apikeys\n",
          "To revoke it, run:\n         duvran apikey revoke <key-id>\n"}},
        {"subscription key",
         {"subscription", "key", "p/gold", "--env", "dev", "--yes"},
         subscription + "/credential",
         R"({"type":"apikey","secret":")" + std::string(kSecret) + R"("})",
         {{subscription, kSubscription}},
         "The key of subscription 'dev/p/gold' was made, but the run ended before it was shown, and it can't be "
         "shown again.",
         {"To replace it, run:\n         duvran subscription rotate-key p/gold --env dev\n",
          "To see the project's subscriptions, run:\n         duvran get subscriptions --project p --env dev\n"}},
    };
    for (const auto& c : cases) {
        for (const char* format : {"table", "json"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + format);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            AnswerReads(hub, c.reads);
            hub.On("POST", c.route, HubReply::Json(201, c.body).CutAfter(c.body.size() / 2));
            std::vector<std::string> words = c.words;
            if (format != std::string_view("table")) words.insert(words.end(), {"-o", format});
            const auto run = shell.Run(words);
            const std::string said = run.Out + run.Error;
            EXPECT_EQ(run.ExitCode, 6) << said;
            EXPECT_NE(run.Error.find("closed the connection before its reply was complete."), std::string::npos)
                << said;
            EXPECT_NE(run.Error.find("       " + c.lost + "\n"), std::string::npos) << said;
            for (const std::string& fix : c.fixes) EXPECT_NE(run.Error.find(fix), std::string::npos) << said;
            // Said once, within the one failure.
            EXPECT_EQ(run.Error.find("error: ", run.Error.find("error: ") + 1), std::string::npos) << said;
            EXPECT_EQ(said.find(kSecret), std::string::npos) << said;
        }
    }
}

TEST(OnceShown, AnAnswerThatHoldsNoSecretSaysTheSecretWasMadeAndLost) {
    // The write took, and its answer holds no key to show: the end says the change was applied and
    // that the key can't be shown again, once.
    for (const char* format : {"table", "json"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        AnswerReads(hub, {{"/api/v1/whoami", R"({"email":"a@b.example"})"}});
        hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, R"({"key":{"id":"k7","spec":{"name":"ci"}}})"));
        std::vector<std::string> words{"apikey", "create", "--name", "ci", "--all-access"};
        if (format != std::string_view("table")) words.insert(words.end(), {"-o", format});
        const auto run = shell.Run(words);
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        EXPECT_NE(run.Error.find("API key 'ci' was made, but the run ended before it was shown"), std::string::npos)
            << run.Error;
        EXPECT_NE(run.Error.find("duvran apikey revoke k7\n"), std::string::npos) << run.Error;
        EXPECT_EQ(run.Error.find("error: ", run.Error.find("error: ") + 1), std::string::npos) << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli
