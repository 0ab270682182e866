// What a stored-event filter covers: the streams it reaches, whether its events may lie in several
// channels, and the sentence that names it.
#include "cli/events/EventFilter.h"

#include <gtest/gtest.h>

#include "cli/events/EventCommands.h"

namespace duvran::cli {
namespace {

using Pairs = std::vector<QueryPair>;
using Streams = std::vector<std::string>;

// The three answers are independent. A record ID alone reaches every stream yet can't lie in
// several channels, while webhook receipts stay in one stream and may lie in many.
TEST(EventFilter, StreamsAndChannelsAFilterCovers) {
    struct Case {
        const char* name;
        Pairs pairs;
        bool everyStream;
        Streams streams;
        bool manyChannels;
    };
    // A pair whose value is missing or empty counts as no filter. An integration alone covers
    // 'events' and 'runs', and adding the family mft cuts that to 'events'. A family that isn't
    // recognised, such as 'EV', is not refused here but treated as lying in 'events'. The streams
    // are compared in order, so their sequence is fixed as well.
    const Case cases[] = {
        {"no filter", {}, true, {"events", "entities", "runs"}, true},
        {"a record ID alone", {{"recordUid", "01J"}}, true, {"events", "entities", "runs"}, false},
        {"a project alone", {{"project", "shop"}}, true, {"events", "entities", "runs"}, true},
        {"pairs without a value",
         {{"family", std::nullopt}, {"channel", ""}},
         true,
         {"events", "entities", "runs"},
         true},
        {"schedule runs", {{"family", "schedule"}}, false, {"runs"}, false},
        {"entity store events", {{"family", "es"}}, false, {"entities"}, false},
        {"an entity type", {{"project", "crm"}, {"type", "crm/customer"}}, false, {"entities"}, false},
        {"an integration", {{"project", "p"}, {"integration", "x"}}, false, {"events", "runs"}, false},
        {"a transfer's runs",
         {{"family", "mft"}, {"project", "p"}, {"integration", "x"}},
         false,
         {"events"},
         false},
        {"webhook receipts", {{"family", "hook"}}, false, {"events"}, true},
        {"an API", {{"api", "billing"}}, false, {"events"}, true},
        {"a family the hub may know", {{"family", "EV"}}, false, {"events"}, true},
        {"a channel", {{"channel", "shop/orders"}}, false, {"events"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventCommands::OfEveryStream(c.pairs), c.everyStream);
        EXPECT_EQ(EventCommands::StreamsOf(c.pairs), c.streams);
        EXPECT_EQ(EventCommands::OfManyChannels(c.pairs), c.manyChannels);
    }
}

// The second argument only changes the sentence for an empty filter, where true drops 'you have
// access to'. As soon as there are pairs, both values lead to the form that starts with 'The
// stored events of'.
TEST(EventFilter, DescribeNamesEachPairInOrder) {
    EXPECT_EQ(EventFilter::Describe({}, false), "All stored events you have access to");
    EXPECT_EQ(EventFilter::Describe({}, true), "All stored events");
    const Pairs hooks{{"family", "hook"}, {"api", "billing"}};
    EXPECT_EQ(EventFilter::Describe(hooks, false), "The stored events of family 'hook', API 'billing'");
    // withBody is no filter, so it is passed over and leaves no trailing comma. The order in the
    // sentence is that of the pairs.
    const Pairs every{{"recordUid", "01J"},       {"project", "shop"},       {"integration", "sftp-in"},
                      {"channel", "shop/orders"}, {"type", "shop/customer"}, {"withBody", std::nullopt}};
    EXPECT_EQ(EventFilter::Describe(every, true),
              "The stored events of the record with ID '01J', project 'shop', integration 'sftp-in', channel "
              "'shop/orders', entity type 'shop/customer'");
}

}  // namespace
}  // namespace duvran::cli
