/*
 * Checks the flag objects that DeliveryFlags hands out: the text they show, the values they refuse
 * and the values they read. The parsing tests add those objects to a lone command and parse words
 * against it.
 */
#include "cli/options/DeliveryFlags.h"

#include <gtest/gtest.h>

#include "cli/options/Verb.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

// KindWords puts commas between the words and "or" before the last, so it needs at least two and
// throws on one. InitKind offers http-endpoint and Kind does not.
TEST(DeliveryFlags, KindWordsAndDescriptions) {
    EXPECT_EQ(DeliveryFlags::KindWords({"a", "b"}), "a or b");
    EXPECT_EQ(DeliveryFlags::KindWords({"a", "b", "c"}), "a, b or c");
    EXPECT_THROW(DeliveryFlags::KindWords({"a"}), std::invalid_argument);
    const DeliveryFlags flags;
    EXPECT_EQ(flags.InitKind->Description(),
              "The kind: integration, http-endpoint, mft, schedule, event-source, event-channel, "
              "event-subscription, "
              "change-tracking or api.");
    EXPECT_EQ(flags.Kind->Description(),
              "The kind: integration, mft, schedule, event-source, event-channel, event-subscription, "
              "change-tracking "
              "or api.");
}

TEST(DeliveryFlags, PruneTakesOnlyAResourceName) {
    const DeliveryFlags flags;
    // Both flags are spelled --prune, so each gets a command of its own.
    for (const auto& prune : {flags.Prune, flags.DiffPrune}) {
        auto command = Verb::Named("apply", "Apply.");
        command->Add(prune);
        EXPECT_TRUE(cmdline::Parser::Parse(*command, {"--prune", "repo-main"}).Errors().empty());
        const auto refused = cmdline::Parser::Parse(*command, {"--prune", "Repo_Main"});
        // Stop here if there is no error, because front() below needs one.
        ASSERT_EQ(refused.Errors().size(), 1u);
        EXPECT_EQ(refused.Errors().front().Message,
                  "'Repo_Main' isn't a valid name. A name can use only lower-case letters, digits and "
                  "hyphens, such "
                  "as 'repo-main'.");
    }
}

TEST(DeliveryFlags, SharedObjectsReadAlike) {
    const DeliveryFlags flags;
    auto deploy = Verb::Named("deploy", "Deploy.");
    deploy->Add(Verb::Many("integrations", "Integrations.", Verb::Place::Name));
    deploy->Add(flags.Set);
    deploy->Add(flags.Stopped);
    // "a/b" stands ahead of --set, which takes the words that follow it, as "y=2" shows. A second
    // --set adds to the first instead of replacing it.
    const auto parse =
        cmdline::Parser::Parse(*deploy, {"a/b", "--set", "x=1", "y=2", "--set", "z=3", "--no-start"});
    EXPECT_TRUE(parse.Errors().empty());
    EXPECT_EQ(parse.GetValue(*flags.Set), (std::vector<std::string>{"x=1", "y=2", "z=3"}));
    EXPECT_TRUE(parse.GetValue(*flags.Stopped));
}

}  // namespace
}  // namespace duvran::cli
