/*
 * Checks the display name and the key of a LimitPartition, which are computed from its ids and its
 * limit, and how partitions and rate limits are read, compared and written. Keys are mostly
 * compared with each other, to show which changes of the limit produce a new key. One literal key
 * pins the derivation itself, so a change to its input or format fails here.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/LimitPartition.h"

namespace duvran::contracts {
namespace {

using std::chrono::milliseconds;

LimitPartition Partition(std::int32_t permits, Ticks window) {
    return {"g1", "a1", "s1", RateLimit{permits, window, {}}};
}

// Records a failure with the reported error when no key can be made, then still returns whatever
// text was left, so the caller's comparison runs as well.
std::string KeyOf(const LimitPartition& partition) {
    std::string key, error;
    EXPECT_TRUE(partition.TryKey(key, error)) << error;
    return key;
}

TEST(LimitPartition, NameAndKey) {
    auto partition = Partition(600, std::chrono::minutes(1));
    EXPECT_EQ(partition.name(), "g1/a1:s1");
    EXPECT_EQ(KeyOf(partition), "g1.0921c8f5d469133696b7391701b7bc631be5e5502b0d33b58fdc6c5522127af1");
    // An absent api uid leaves its place empty, and both separators stay.
    EXPECT_EQ((LimitPartition{"g1", {}, "s1", {}}).name(), "g1/:s1");
}

// The window enters the key in whole seconds, rounded down: 1200 ms and 1900 ms both count as 1
// and share a key, while 2000 ms counts as 2. One more permit also gives a different key.
TEST(LimitPartition, KeyCountsWholeSecondsAndTheLimit) {
    EXPECT_EQ(KeyOf(Partition(600, milliseconds(1200))), KeyOf(Partition(600, milliseconds(1900))));
    EXPECT_NE(KeyOf(Partition(600, milliseconds(1900))), KeyOf(Partition(600, milliseconds(2000))));
    EXPECT_NE(KeyOf(Partition(600, milliseconds(2000))), KeyOf(Partition(601, milliseconds(2000))));
}

TEST(LimitPartition, WithoutALimitThereIsNoKey) {
    auto partition = DuvranJson::Read<LimitPartition>(
        R"({"gatewayUid":"g1","apiUid":"a1","subscriptionUid":"s1"})", DuvranJson::Lenient);
    // The old value "k" must be cleared on failure, so that a caller can't go on with a key from
    // an earlier call.
    std::string key = "k", error;
    EXPECT_FALSE(partition.TryKey(key, error));
    EXPECT_EQ(key, "");
    EXPECT_EQ(error, "The limit partition 'g1/a1:s1' has no limit, so it has no key.");
}

// "name" and "key" in the input have no effect: the result equals a partition built without them,
// and neither is written. The quoted limit "600" is written as a number.
TEST(LimitPartition, ComputedNamesAreNeverWritten) {
    auto partition = DuvranJson::Read<LimitPartition>(
        R"({"gatewayUid":"g1","apiUid":"a1","subscriptionUid":"s1","limit":{"permitLimit":"600","window":"1m"},)"
        R"("name":"x","key":"y"})",
        DuvranJson::Lenient);
    EXPECT_EQ(partition, Partition(600, std::chrono::minutes(1)));
    EXPECT_EQ(
        DuvranJson::Write(partition, DuvranJson::Strict),
        R"({"gatewayUid":"g1","apiUid":"a1","subscriptionUid":"s1","limit":{"permitLimit":600,"window":"1m"}})");
}

TEST(RateLimit, UnknownMembersDoNotCount) {
    auto plain = DuvranJson::Read<RateLimit>(R"({"permitLimit":10,"window":"30s"})", DuvranJson::Lenient);
    auto extra =
        DuvranJson::Read<RateLimit>(R"({"permitLimit":10,"window":"30s","burst":5})", DuvranJson::Lenient);
    EXPECT_TRUE(extra.extra);
    EXPECT_EQ(plain, extra);
    // The comparison of partitions goes through their limits, so the ignored "burst" doesn't make
    // them differ either.
    EXPECT_EQ((LimitPartition{"g", "a", "s", plain}), (LimitPartition{"g", "a", "s", extra}));
    EXPECT_NE(plain, (RateLimit{10, std::chrono::seconds(31), {}}));

    // Missing numbers aren't an error; they read as zero permits and a zero window.
    auto empty = DuvranJson::Read<RateLimit>("{}", DuvranJson::Lenient);
    EXPECT_EQ(empty.permitLimit, 0);
    EXPECT_EQ(empty.window, Ticks{0});
}

}  // namespace
}  // namespace duvran::contracts
