// What log reads take from outside a read: the hub's own processes and the store retentions, with
// their defaults where the hub says nothing or fails.
#include <gtest/gtest.h>

#include "cli/administration/HubProcesses.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/views/StoreRetentions.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

TEST(HubProcesses, TheConditionOfThePlatformsOwnLines) {
    EXPECT_EQ(HubProcesses::Condition(),
              "((\"service.name\":=\"duvran-backend\") OR (\"service.name\":=\"duvran-apim\") OR "
              "(\"service.name\":=\"duvran-agent\")) AND \"duvran.project.name\":=\"\"");
    EXPECT_EQ(HubProcesses::ServiceOf("backend"), "duvran-backend");
    EXPECT_EQ(HubProcesses::ServiceOf("Backend"), std::nullopt);
}

TEST(StoreRetentions, TheHubsValuesElseTheDefaults) {
    const auto probe = [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        root.Add(CommandActions::OnServer(Verb::Named("retentions", "Print the retentions."), options, shell,
                                          [&shell](Session& session, const cmdline::ParseResult&) {
                                              const auto retention = StoreRetentions::Read(session);
                                              const auto days = [](const std::optional<Ticks>& kept) {
                                                  return std::to_string(*kept / std::chrono::hours(24));
                                              };
                                              shell.Out.WriteLine(days(retention.logs) + " " +
                                                                  days(retention.metrics) + " " +
                                                                  days(retention.traces));
                                              return 0;
                                          }));
    };
    struct Case {
        HubReply reply;
        std::string out;
    };
    const Case cases[] = {
        {HubReply::Json(200, R"({"logs":"7d","traces":"2d"})"), "7 3650 2\n"},
        {HubReply::Json(200, "{}"), "30 3650 3650\n"},
        {HubReply::Status(404), "30 3650 3650\n"},
        {HubReply::Json(500, R"({"code":"internal"})"), "30 3650 3650\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/telemetry/retention", c.reply);
        auto run = shell.Run({"retentions"}, probe);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
    }
}

}  // namespace
}  // namespace duvran::cli
