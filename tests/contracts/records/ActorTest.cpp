/*
 * Pins how an Actor becomes its stored text and is split back, and how it and an AuditRecord pass
 * through the JSON layer. The first tests work on plain values; the later ones read JSON, check a
 * few members and write the record back. Comparing whole output strings also fixes the member
 * order, the spelling of numbers and which members are left out.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/Actor.h"
#include "contracts/records/AuditRecord.h"

namespace duvran::contracts {
namespace {

TEST(Actor, StoredJoinsKindAndId) {
    EXPECT_EQ((Actor{"user", "u1", {}, {}, {}}).stored(), "user:u1");
    // Joining doesn't fail on absent parts: they count as empty text and the colon stays. The
    // results ":u1" and ":" are among the texts that TryParseStored refuses below.
    EXPECT_EQ((Actor{{}, "u1", {}, {}, {}}).stored(), ":u1");
    EXPECT_EQ(Actor{}.stored(), ":");
}

// The split falls on the first colon, so "api-key:k:1" gives "api-key" and "k:1": an id may hold
// colons, a kind may not. Both halves must be non-empty.
TEST(Actor, TryParseStored) {
    struct Case {
        std::optional<std::string_view> text;
        bool splits;
        const char* kind;
        const char* id;
    } cases[] = {
        {"user:u1", true, "user", "u1"},
        {"api-key:k:1", true, "api-key", "k:1"},
        {":u1", false, "", ""},
        {"user:", false, "", ""},
        {":", false, "", ""},
        {"user", false, "", ""},
        {"", false, "", ""},
        {std::nullopt, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("<absent>")));
        // Starting from "x" and "y" shows that a refusal clears both outputs instead of leaving
        // the caller's old values in place.
        std::string kind = "x", id = "y";
        EXPECT_EQ(Actor::TryParseStored(c.text, kind, id), c.splits);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(id, c.id);
    }
}

// A "stored" member in the input is accepted even under strict options, but its value is dropped:
// "zzz" neither changes the computed text nor reappears in the output.
TEST(Actor, StoredIsComputedNeverRead) {
    for (JsonOptions options : {DuvranJson::Strict, DuvranJson::Lenient}) {
        SCOPED_TRACE(options.strict ? "strict" : "lenient");
        auto actor = DuvranJson::Read<Actor>(R"({"kind":"user","id":"u1","stored":"zzz"})", options);
        EXPECT_EQ(actor.stored(), "user:u1");
        EXPECT_EQ(DuvranJson::Write(actor, options), R"({"kind":"user","id":"u1"})");
    }
}

TEST(AuditRecord, ReadLenientlyAndWrittenBack) {
    auto record = DuvranJson::Read<AuditRecord>(
        R"({"seq":"12","dryRun":false,"diff":null,"targetExists":true})", DuvranJson::Lenient);
    EXPECT_EQ(record.seq, 12);
    EXPECT_EQ(record.dryRun, false);
    EXPECT_FALSE(record.diff);
    // The input has no "at", so the default timestamp is written, while the null diff and the
    // other unset members are left out. The quoted "12" comes back as a bare number, and
    // "targetExists" isn't kept even by a lenient write.
    constexpr std::string_view written = R"({"at":"0001-01-01T00:00:00+00:00","dryRun":false,"seq":12})";
    EXPECT_EQ(DuvranJson::Write(record, DuvranJson::Lenient), written);
    EXPECT_EQ(DuvranJson::Write(record, DuvranJson::Strict), written);
    EXPECT_THROW(DuvranJson::Read<AuditRecord>(R"({"targetExists":true})", DuvranJson::Strict),
                 json::JsonError);
}

TEST(AuditRecord, NestedRecordsAndRawDiff) {
    // Unknown members fare differently by level: "zz" inside the origin is kept in its extra data,
    // while "ownerExists" on the record itself is dropped. The raw diff keeps its digits, so 2.50
    // doesn't become 2.5.
    constexpr std::string_view text =
        R"({"at":"2024-05-01T10:15:00+00:00","actor":{"kind":"api-key","id":"k1","keyName":"ci"},)"
        R"("action":"SecretRevealed","target":{"kind":"secret","id":"p.s"},"outcome":"ok",)"
        R"("diff":{"before":[1,2.50]},"origin":{"repository":"r","zz":1},"ownerExists":false})";
    auto record = DuvranJson::Read<AuditRecord>(text, DuvranJson::Lenient);
    EXPECT_EQ(record.actor->keyName, "ci");
    EXPECT_EQ(record.target->id, "p.s");
    ASSERT_TRUE(record.origin->extra);
    EXPECT_EQ(DuvranJson::Write(record, DuvranJson::Lenient),
              R"({"at":"2024-05-01T10:15:00+00:00","actor":{"kind":"api-key","id":"k1","keyName":"ci"},)"
              R"("action":"SecretRevealed","target":{"kind":"secret","id":"p.s"},"outcome":"ok",)"
              R"("diff":{"before":[1,2.50]},"origin":{"repository":"r","zz":1}})");
    // Lenient reading has limits: a null timestamp is refused, and so is a quoted boolean,
    // although a quoted number is accepted for "seq".
    EXPECT_THROW(DuvranJson::Read<AuditRecord>(R"({"at":null})", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(DuvranJson::Read<AuditRecord>(R"({"dryRun":"true"})", DuvranJson::Lenient), json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
