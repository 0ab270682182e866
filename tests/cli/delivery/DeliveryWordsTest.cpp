// The develop and deploy-and-run words: two spellings of one verb send the same requests, the local
// words need no context, and the hub words refuse without one.
#include <gtest/gtest.h>

#include "cli/commands/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Runs both spellings with the same arguments and compares what reached the hub. Each one gets a
// fresh hub and shell, so no request of the first can be counted for the second. The exit code is
// not looked at, as only the requests matter here.
TEST(DeliveryWords, CreateVersionHasTwoSpellings) {
    std::vector<std::vector<std::string>> sent;
    for (const auto& words :
         {std::vector<std::string>{"create", "version"}, std::vector<std::string>{"version", "create"}}) {
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("POST", "/api/v1/projects/shop/integrations/orders/versions",
               HubReply::Json(503, R"({"code":"x"})"));
        std::vector<std::string> line = words;
        line.insert(line.end(), {"shop/orders", "--camel-version", "4.8.0"});
        shell.Run(line);
        sent.push_back(Sent(hub));
    }
    // Without this check, two spellings that both sent nothing would compare as equal.
    EXPECT_FALSE(sent[0].empty());
    EXPECT_EQ(sent[0], sent[1]);
}

TEST(DeliveryWords, LocalWordsNeedNoContextAndHubWordsDo) {
    TestShell shell;
    shell.WriteFile("x.yaml", "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\nspec: {}\n");
    for (const auto& line :
         {std::vector<std::string>{"validate", "-f", "x.yaml"}, std::vector<std::string>{"init", "orders"}}) {
        SCOPED_TRACE(line.front());
        const auto run = shell.Run(line);
        // Only the missing complaint about the server is checked, not that the command succeeds.
        EXPECT_EQ(run.Error.find("No server given"), std::string::npos) << run.Error;
    }
    // The shell was never given a context. No file x was written either, yet the message is about
    // the context and the exit code is 2.
    const auto diff = shell.Run({"diff", "-f", "x"});
    EXPECT_EQ(diff.ExitCode, 2);
    EXPECT_NE(diff.Error.find("No server given and no current context."), std::string::npos) << diff.Error;
}

}  // namespace
}  // namespace duvran::cli
