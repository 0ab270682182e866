// The reach of a channel's retention, called inside a real session against the test hub: the
// channel's own deployments that follow latest, its publishers' deployments in every environment
// with the restart lines, and what an unreadable list leaves out.
#include <gtest/gtest.h>

#include "cli/events/ChannelCommands.h"
#include "cli/kit/ApiOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using Words = std::vector<std::string>;

// The body of a list reply around rows already joined by commas.
std::string Items(const std::string& items) {
    return R"({"items":[)" + items + "]}";
}

// One deployment row. The values are pasted into the JSON without escaping, so they must hold no
// quotes or backslashes.
std::string Deployment(const std::string& name, const std::string& version, const std::string& state) {
    return R"({"name":")" + name + R"(","spec":{"version":")" + version + R"(","state":")" + state + R"("}})";
}

const std::string kChannels = "/api/v1/projects/shop/channels";
// The three forms of a publisher: a bare name in the channel's own project, a project and a name,
// and a text with two slashes, which is taken as a name in the channel's project.
const std::string kOrders =
    R"({"project":"shop","name":"orders","publishers":["billing","other/audit","a/b/c"],"readers":[],)"
    R"("webhooks":["hooks-in"]})";
// Another channel of the project whose publishers aren't this channel's.
const std::string kOther =
    R"({"project":"shop","name":"audit","publishers":["noise"],"readers":[],"webhooks":[]})";

// The environment goes into the path as given; a name with a space has to be passed encoded, as
// "dev%20x".
std::string DeploymentsRoute(const std::string& environment, const std::string& project) {
    return "/api/v1/environments/" + environment + "/projects/" + project + "/deployments";
}

// A hub and a shell joined on project shop, with helpers that register replies. Each test or case
// makes its own, so the recorded requests start empty.
struct OnReach {
    testing::TestHub hub;
    testing::TestShell shell;

    OnReach() { OnHub(shell, hub, "shop"); }

    void Environments(const Words& names) {
        std::string rows;
        for (const std::string& name : names)
            rows += std::string(rows.empty() ? "" : ",") + R"({"id":")" + name + R"("})";
        hub.On("GET", "/api/v1/environments", HubReply::Json(200, Items(rows)));
    }
    // Read once by every scan of the project.
    void Deployments(const std::string& environment, const std::string& project, const std::string& rows,
                     int status = 200) {
        // The project's deployments can be asked for twice in one run, first for the channel
        // itself and then for its publishers, so the same reply has to serve both requests.
        hub.Always("GET", DeploymentsRoute(environment, project), [rows, status](const RecordedRequest&) {
            return status == 200 ? HubReply::Json(200, Items(rows))
                                 : HubReply::Json(status, R"({"detail":"no"})");
        });
    }
    // Calls WriteRetentionReach inside a session that a "call" command opens, so its output and
    // warnings are captured as a command's would be. The callback returns 0, so a failure of the
    // reach shows in the exit code just if it throws. A built of nullopt means that no new version
    // was made.
    testing::RunResult Reach(std::optional<std::string> built, std::string words = "the new retention") {
        return shell.Run({"call"}, Calls([&](Session& call, const std::string&) {
                             ChannelCommands::WriteRetentionReach(call, "shop", "orders", built, words);
                             return 0;
                         }));
    }
};

TEST(ChannelReach, ThePublishersInEveryEnvironmentAndTheChannelFollowingLatest) {
    OnReach on;
    on.Environments({"dev", "test", "prod"});
    // orders follows latest and is started, so it gets the restart line. noise publishes into the
    // channel audit and must not be listed here.
    on.Deployments(
        "dev", "shop",
        Deployment("orders", "latest", "started") + "," + Deployment("billing", "1.0.0", "started") + "," +
            Deployment("a/b/c", "2.0.0", "started") + "," + Deployment("noise", "1.0.0", "started"));
    // Follows latest but is stopped, so it isn't announced as restarting; the one in prod is
    // started but pinned to 1.0.3, and isn't either.
    on.Deployments("test", "shop", Deployment("orders", "latest", "stopped"));
    on.Deployments("prod", "shop", Deployment("orders", "1.0.3", "started"));
    // The publisher "billing" means shop/billing, so a deployment of that name in project other
    // doesn't count. audit does, though stopped: it gets the retention when it next starts.
    on.Deployments("dev", "other",
                   Deployment("audit", "1.0.0", "stopped") + "," + Deployment("billing", "1", "started"));
    on.Deployments("test", "other", "");
    on.Deployments("prod", "other", "");
    // The other channel comes first, so the row has to be found by name and not by position.
    on.hub.On("GET", kChannels, HubReply::Json(200, Items(kOther + "," + kOrders)));

    const auto run = on.Reach("1.0.4");

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Out,
              "Deployment dev/shop/orders follows latest and restarts on 1.0.4.\n"
              "3 deployments publish into this channel and get the new retention at their next start:\n"
              "  dev   shop/billing   (started)\n"
              "  dev   shop/a/b/c   (started)\n"
              "  dev   other/audit   (stopped)\n"
              "No publisher restarted. To restart them now, run:\n"
              "  duvran restart shop/billing --env dev\n"
              "  duvran restart shop/a/b/c --env dev\n"
              "  duvran restart other/audit --env dev\n");
    // Scanned once for the channel's own deployments and again for the publishers of the same
    // project.
    const Words scan{"GET " + DeploymentsRoute("dev", "shop"), "GET " + DeploymentsRoute("test", "shop"),
                     "GET " + DeploymentsRoute("prod", "shop")};
    Words sent{"GET /api/v1/environments"};
    sent.insert(sent.end(), scan.begin(), scan.end());
    sent.push_back("GET " + kChannels);
    sent.insert(sent.end(), scan.begin(), scan.end());
    // Publishers are scanned project by project, shop before other, and within a project in the
    // order of the environment list, which is itself read just once.
    for (const char* environment : {"dev", "test", "prod"})
        sent.push_back("GET " + DeploymentsRoute(environment, "other"));
    EXPECT_EQ(Sent(on.hub), sent);
}

TEST(ChannelReach, OnePublisherWithoutABuiltVersionOrChannelDeployment) {
    OnReach on;
    on.Environments({"dev"});
    on.Deployments("dev", "shop",
                   Deployment("orders", "latest", "started") + "," + Deployment("billing", "1", "started"));
    on.Deployments("dev", "other", "");
    on.hub.On("GET", kChannels, HubReply::Json(200, Items(kOrders)));

    // The words passed here replace "the new retention" in the heading. "No publisher restarted."
    // is missing too: the first test has it after a line that announced a restart, and there is
    // none here.
    const auto run = on.Reach(std::nullopt, "the retention");

    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(run.Out,
              "1 deployment publishes into this channel and gets the retention at its next start:\n"
              "  dev   shop/billing   (started)\n"
              "To restart it now, run:\n"
              "  duvran restart shop/billing --env dev\n");
    // Without a built version the channel's own deployments aren't looked for.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/environments", "GET " + kChannels, "GET " + DeploymentsRoute("dev", "shop"),
                     "GET " + DeploymentsRoute("dev", "other")}));
}

TEST(ChannelReach, WhatCantBeReadIsLeftOut) {
    struct Case {
        const char* name;
        int environments;  // status of the environment list
        int channels;      // status of the channel list
        std::string channelRows;
        std::string out;
        std::string error;
    };
    const std::string none = "No deployment publishes into this channel.\n";
    // None of these failures changes the exit code. A failed channel list gives a warning with the
    // command to look into it, because the publishers are then unknown. A failed environment list
    // gives no warning here, and the run reports no deployment, as it does for a channel without
    // publishers or without a row.
    const Case cases[] = {
        {"the channel list fails", 200, 500, "", "",
         "warning: Couldn't read the publishers of channel 'shop/orders': the deployments that get the new "
         "retention aren't listed.\n"
         "         To see why, run:\n"
         "           duvran get channels --project shop\n"},
        {"no publishers", 200, 200, R"({"project":"shop","name":"orders","publishers":[]})", none, ""},
        {"no row of the channel", 200, 200, kOther, none, ""},
        {"the environment list fails", 500, 200, kOrders, none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnReach on;
        // When the environment list fails there is no environment to scan, so the deployments
        // registered below go unread.
        if (c.environments == 200)
            on.Environments({"dev"});
        else
            on.hub.On("GET", "/api/v1/environments", HubReply::Json(c.environments, "{}"));
        on.Deployments("dev", "shop", Deployment("orders", "latest", "started"));
        on.Deployments("dev", "other", Deployment("audit", "1", "started"));
        on.hub.On("GET", kChannels, HubReply::Json(c.channels, Items(c.channelRows)));

        const auto run = on.Reach("1.0.4");

        EXPECT_EQ(run.ExitCode, 0);
        // The channel's own line depends on the environments and not on the channel list, so it's
        // printed even when that list fails.
        const std::string follows =
            c.environments == 200 ? "Deployment dev/shop/orders follows latest and restarts on 1.0.4.\n" : "";
        EXPECT_EQ(run.Out, follows + c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(ChannelReach, AnUnreadableEnvironmentIsWarnedAndTheOthersListed) {
    OnReach on;
    // The space in "dev x" has to be encoded in the routes and quoted in the restart command, but
    // is plain in the listing.
    on.Environments({"dev x", "test", "production"});
    on.Deployments("dev%20x", "shop", Deployment("billing", "1", "started"));
    // One environment refuses the list of project shop; the rows of the environments before and
    // after it must still appear.
    on.Deployments("test", "shop", "", 403);
    on.Deployments("production", "shop", Deployment("billing", "1", "stopped"));
    on.Deployments("dev%20x", "other", "");
    on.Deployments("test", "other", "");
    on.Deployments("production", "other", "");
    on.hub.On("GET", kChannels, HubReply::Json(200, Items(kOrders)));

    const auto run = on.Reach("1.0.4");

    // The environment column is padded to its longest name, "production".
    EXPECT_EQ(run.Out,
              "2 deployments publish into this channel and get the new retention at their next start:\n"
              "  dev x        shop/billing   (started)\n"
              "  production   shop/billing   (stopped)\n"
              "To restart them now, run:\n"
              "  duvran restart shop/billing --env \"dev x\"\n"
              "  duvran restart shop/billing --env production\n");
    // The channel's own scan says nothing of the unreadable environment; the publishers' does.
    EXPECT_EQ(run.Error,
              "warning: Couldn't read the deployments of project 'shop' in environment 'test': they aren't "
              "listed.\n"
              "         To see why, run:\n"
              "           duvran get deployments --env test --project shop\n");
}

TEST(ChannelReach, PublisherTextsAndTheHeading) {
    // Exactly one slash separates a project from a name. With none or with two, the whole text is
    // a name in the channel's project, so "a/b/c" is not split at its first slash, and an empty
    // text gives an empty name.
    const struct {
        const char* text;
        std::pair<std::string, std::string> split;
    } cases[] = {
        {"billing", {"shop", "billing"}},
        {"other/audit", {"other", "audit"}},
        {"a/b/c", {"shop", "a/b/c"}},
        {"", {"shop", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChannelCommands::PublisherOf("shop", c.text), c.split) << c.text;
    // Noun, verbs and pronoun change together for a count of 1; 0 takes the plural.
    EXPECT_EQ(ChannelCommands::Publish(1, "the retention"),
              "1 deployment publishes into this channel and gets the retention at its next start:");
    EXPECT_EQ(ChannelCommands::Publish(0, "the retention"),
              "0 deployments publish into this channel and get the retention at their next start:");
}

}  // namespace
}  // namespace duvran::cli
