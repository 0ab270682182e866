/*
 * Covers reading the channels and stores a route uses, and the reply that tells a consumer where
 * to start reading. The focus is on what may be missing: lists and most members may be, but two
 * members of ReadStart have to appear in the JSON. No test here writes anything back; values are
 * checked after reading.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/ReadStart.h"
#include "contracts/records/RouteUse.h"

namespace duvran::contracts {
namespace {

TEST(RouteUse, ReadsItsThreeLists) {
    auto use = DuvranJson::Read<RouteUse>(R"({"publishes":[{"channel":"orders"}],"reads":[],"stores":[]})",
                                          DuvranJson::Lenient);
    // Must hold before front() is called below, since that is undefined on an empty list.
    ASSERT_EQ(use.publishes->size(), 1u);
    EXPECT_EQ(use.publishes->front(), (RoutePublish{{}, "orders", {}}));
    EXPECT_TRUE(use.reads->empty());
    EXPECT_TRUE(use.stores->empty());

    auto es = DuvranJson::Read<RouteRead>(R"({"family":"es","entityType":"customer"})", DuvranJson::Lenient);
    // A read can name an entity type instead of a channel; the channel then stays absent and isn't
    // filled with empty text.
    EXPECT_FALSE(es.channel);
    EXPECT_EQ(es.entityType, "customer");
}

// The rule is about presence, not value: null satisfies it for both members, while leaving out
// either one is an error. Lenient options don't relax this.
TEST(ReadStart, ConsumerAndAddressMustAppear) {
    struct Case {
        const char* json;
        bool reads;
    } cases[] = {
        {R"({"consumer":"c","address":"a"})", true},
        {R"({"consumer":null,"address":null})", true},
        {R"({"consumer":"c"})", false},
        {R"({"address":"a"})", false},
        {R"({})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        for (JsonOptions options : {DuvranJson::Strict, DuvranJson::Lenient}) {
            if (c.reads) {
                EXPECT_NO_THROW(DuvranJson::Read<ReadStart>(c.json, options));
            } else {
                EXPECT_THROW(DuvranJson::Read<ReadStart>(c.json, options), json::JsonError);
            }
        }
    }
}

TEST(ReadStart, DefaultsAndFailureOfTheWholeReply) {
    auto start = DuvranJson::Read<ReadStart>(
        R"({"read":{"family":"ev","channel":"orders"},"consumer":"c","address":null})", DuvranJson::Lenient);
    // Members that may be missing fall back to sequence 0 and the default timestamp, while the
    // null address is read as absent.
    EXPECT_EQ(start.startSequence, 0);
    EXPECT_EQ(start.startTime, DateTimeOffset{});
    EXPECT_FALSE(start.address);
    EXPECT_EQ(start.read->channel, "orders");
    // The second element lacks its address, which fails the whole list. It isn't turned into an
    // empty element, although the element type would allow one.
    EXPECT_THROW(DuvranJson::Read<std::vector<std::optional<ReadStart>>>(
                     R"([{"consumer":"c","address":"a"},{"consumer":"c"}])", DuvranJson::Lenient),
                 json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
