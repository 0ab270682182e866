// The hub client inside a whole run: a test command sends through it with the shell's environment,
// configuration folder, clock and stop, and the runner prints or ends as it would for any command.
#include <gtest/gtest.h>

#include <thread>

#include "cli/client/DuvranClient.h"
#include "cli/core/Client.h"
#include "cli/options/Verb.h"
#include "platform/cmdline/Parser.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::TestHub;

// Adds "probe", which GETs the route from the server through a client built from the shell.
Client::TreeExtension Probe(std::string server, std::string route) {
    return [server = std::move(server), route = std::move(route)](cmdline::Command& root, TreeOptions&,
                                                                  Shell& shell) {
        auto command = Verb::Named("probe", "Reads one route of the hub.");
        command->SetAction(std::make_shared<cmdline::FunctionAction>(
            [&shell, server, route](const cmdline::ParseResult&, const cmdline::InvocationSettings&) {
                DuvranClientOptions options;
                options.server = server;
                options.apiKey = "k";
                options.loginCommand = "duvran login " + server;
                options.configurationDirectory = shell.ConfigDirectory;
                options.environment = shell.Variables;
                options.clock = &shell.Clock;
                DuvranClient client(std::move(options));
                ApiResponse reply = client.Get(route, shell.Stop());
                if (!reply.Ok()) return shell.Fail(*reply.Error);
                shell.Out.WriteLine(reply.Body);
                return 0;
            }));
        root.Add(std::move(command));
    };
}

TEST(DuvranClientRun, CancellingTheRunWhileARequestWaitsEndsWith130AndNothingPrinted) {
    TestHub hub;
    hub.On("GET", "/api/v1/version", HubReply::Hang());
    testing::TestShell shell;
    std::thread interrupt([&] {
        while (hub.Requests().empty()) std::this_thread::sleep_for(5ms);
        shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
    });
    auto run = shell.Run({"probe"}, Probe(hub.Url(), "api/v1/version"));
    interrupt.join();
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(shell.Abandoned(), std::nullopt);
}

TEST(DuvranClientRun, FailuresArePrintedByTheShell) {
    std::string server = "http://ops:s3cret@127.0.0.1:" + std::to_string(testing::ClosedPort());
    auto unreachable = testing::RunInProcess({"probe"}, Probe(server, "api/v1/version"));
    EXPECT_EQ(unreachable.ExitCode, 6);
    EXPECT_EQ(unreachable.Error,
              "error: The server at http://127.0.0.1:" + server.substr(server.rfind(':') + 1) +
                  " could not be reached. Nothing was written.\n"
                  "       To check the address, run:\n"
                  "         duvran context show\n");

    TestHub hub;
    hub.On("GET", "/api/v1/projects/p", HubReply::Json(401, R"({"detail":"token expired"})"));
    hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"version":"2.4.1"})"));
    auto refused = testing::RunInProcess({"probe"}, Probe(hub.Url(), "api/v1/projects/p"));
    EXPECT_EQ(refused.ExitCode, 3);
    EXPECT_EQ(refused.Error,
              "error: API key not accepted.\n"
              "       To log in again, run:\n"
              "         duvran login " +
                  hub.Url() + "\n");
    auto read = testing::RunInProcess({"probe"}, Probe(hub.Url(), "api/v1/version"));
    EXPECT_EQ(read.ExitCode, 0);
    EXPECT_EQ(read.Out, "{\"version\":\"2.4.1\"}\n");
}

}  // namespace
}  // namespace duvran::cli
