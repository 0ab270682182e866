// Activity items as the feed gives them, and the item an audit record tells of.
#include <gtest/gtest.h>

#include "contracts/api/ActivityItem.h"
#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// What a DateTimeOffset that was never set writes as. It is a macro because the compiler joins
// adjacent string literals, which lets the text stand between raw strings; a named constant could
// not.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// Expands to {"at":"0001-01-01T00:00:00+00:00","seq":0}. These two members have no absent state,
// so they are written even when the input held nothing.
#define EMPTY_ITEM R"({"at":")" ZERO_TIME R"(","seq":0})"

TEST(ActivityItem, ReadsTheFeed) {
    // Each case gives a name, the input and the text expected back, with nullptr for input that
    // must be refused. The text "17" is read as a number, but "x" and null are not. The diff
    // returns with 1.50 and its inner null untouched, so it is held as JSON and not as parsed
    // figures. In the long case "At" is matched despite its capital, and "ip" is dropped.
    const SpecCase cases[] = {
        {"nothing", "{}", EMPTY_ITEM},
        {"seq as text", R"({"seq":"17"})", R"({"at":")" ZERO_TIME R"(","seq":17})"},
        {"a null diff is absent", R"({"diff":null,"targetExists":null})", EMPTY_ITEM},
        {"a diff held whole", R"({"diff":{"before":{"a":1.50},"after":null}})",
         R"({"at":")" ZERO_TIME R"(","diff":{"before":{"a":1.50},"after":null},"seq":0})"},
        {"a change to a deleted target",
         R"({"At":"2024-05-01T12:15:00+02:00","actor":{"kind":"user","id":"u1","display":"Ann"},"action":"POST /agents/{id}/drain","target":{"kind":"agent","name":"a1"},"outcome":"ok","project":"shop","environment":"dev","reason":"patch day","correlationId":"c1","projectUid":"pu","owner":{"kind":"project","name":"shop"},"seq":9,"targetExists":false,"ownerExists":true,"ip":"10.0.0.1"})",
         R"({"at":"2024-05-01T12:15:00+02:00","actor":{"kind":"user","id":"u1","display":"Ann"},"action":"POST /agents/{id}/drain","target":{"kind":"agent","name":"a1"},"outcome":"ok","project":"shop","environment":"dev","reason":"patch day","correlationId":"c1","projectUid":"pu","owner":{"kind":"project","name":"shop"},"seq":9,"targetExists":false,"ownerExists":true})"},
        {"seq that is no number", R"({"seq":"x"})", nullptr},
        {"a null seq", R"({"seq":null})", nullptr},
        {"an action that is no text", R"({"action":1})", nullptr},
        {"existence as a number", R"({"targetExists":0})", nullptr},
    };
    CheckSpecCases<ActivityItem>(cases);
    // False must stay apart from unknown: an empty optional never equals false, so the first check
    // also proves that a value was read.
    const auto item = DuvranJson::Read<ActivityItem>(R"({"targetExists":false})", DuvranJson::Lenient);
    EXPECT_EQ(item.targetExists, false);
    EXPECT_EQ(item.ownerExists, std::nullopt);
    // A null diff has to become an empty optional, not an optional that holds a JSON null.
    EXPECT_EQ(DuvranJson::Read<ActivityItem>(R"({"diff":null})", DuvranJson::Lenient).diff, std::nullopt);
}

TEST(ActivityItem, ReadsAPageInOrder) {
    const auto page =
        DuvranJson::Read<Page<ActivityItem>>(R"({"items":[{"seq":2},{"seq":1}]})", DuvranJson::Lenient);
    // Stops the test here if the list is absent, since the lines below dereference it.
    ASSERT_TRUE(page.items);
    ASSERT_EQ(page.items->size(), 2u);
    // The reply counts down, 2 then 1, so sorting by seq on the way in would show.
    EXPECT_EQ((*page.items)[0]->seq, 2);
    EXPECT_EQ((*page.items)[1]->seq, 1);
}

TEST(ActivityItem, IsMadeFromAnAuditRecord) {
    const auto record = DuvranJson::Read<AuditRecord>(
        R"({"at":"2024-05-01T12:15:00+02:00","actor":{"kind":"api-key","id":"k1","keyName":"ci"},"action":"SecretRevealed","target":{"kind":"secret","name":"db"},"outcome":"denied","ip":"10.0.0.1","userAgent":"duvran","correlationId":"c1","diff":{"before":1},"reason":"audit","project":"shop","environment":"prod","origin":{"repository":"r"},"dryRun":true,"projectUid":"pu","owner":{"kind":"project","name":"shop"},"environmentUid":"eu"})",
        DuvranJson::Lenient);
    // The record also holds ip, userAgent, origin, dryRun and environmentUid, none of which may
    // reach the item.
    const ActivityItem item = ActivityItem::FromAudit(record);
    EXPECT_EQ(item.seq, 0);
    // A record does not tell whether the target or owner still exists, so both stay unknown
    // instead of turning into false.
    EXPECT_EQ(item.targetExists, std::nullopt);
    EXPECT_EQ(item.ownerExists, std::nullopt);
    // The twelve members it carries, as they are: the offset of "at" too, not only its instant.
    EXPECT_EQ(
        DuvranJson::Write(item, DuvranJson::Strict),
        R"({"at":"2024-05-01T12:15:00+02:00","actor":{"kind":"api-key","id":"k1","keyName":"ci"},"action":"SecretRevealed","target":{"kind":"secret","name":"db"},"outcome":"denied","project":"shop","environment":"prod","reason":"audit","diff":{"before":1},"correlationId":"c1","projectUid":"pu","owner":{"kind":"project","name":"shop"},"seq":0})");

    AuditRecord numbered = record;
    // The record above had no seq and gave 0; a seq that is present must pass through.
    numbered.seq = 42;
    EXPECT_EQ(ActivityItem::FromAudit(numbered).seq, 42);
}

}  // namespace
}  // namespace duvran::contracts
