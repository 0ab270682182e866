/*
 * Checks how the leadership records are read from JSON, written back, compared and hashed. Most
 * tests are tables of SpecCase: an input, the text a strict write must give, or nullptr where the
 * read must fail, and in some cases a further text for the write that keeps unknown members.
 * CheckSpecCases runs a table for one record type. The two tests with a table of their own look at
 * what text cannot show: whether a lock counts as led, and which records are equal or must hash
 * alike.
 */
#include "contracts/api/Leadership.h"

#include <gtest/gtest.h>

#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// Members stand in the order a write gives them, so the same text serves as input and as part of
// an expected output.
#define LOCK_A \
    R"({"lock":"a","namespace":"duvran-singleton","role":"leader","since":"2026-01-05T10:00:00+00:00"})"
#define LOCK_B R"({"lock":"b","namespace":"routes","role":"standby","since":"2026-01-05T10:00:00+00:00"})"

// Lenient, because the equality cases carry unknown members that a strict read would refuse.
Leadership Read(const char* json) {
    return DuvranJson::Read<Leadership>(json, DuvranJson::Lenient);
}

// Choices are read from a word or a number and written as the word: 1 comes back as standDown. An
// unknown word fails, and one bad lock fails the whole record instead of being skipped. The
// unknown 1.50 comes back with its last zero, so its number text is kept as it came.
TEST(Leadership, ReadsAndWritesBack) {
    const SpecCase cases[] = {
        {"empty object", "{}", R"({"singleton":false,"whenHubUnreachable":"keepLeading"})"},
        {"members in declaration order, unknown ones last",
         R"({"zz":1.50,"changes":[],"running":["r2"],"held":["r1"],"whenHubUnreachable":1,"singleton":true,)"
         R"("locks":[)" LOCK_A R"(],"instance":"i1"})",
         R"({"instance":"i1","locks":[)" LOCK_A R"(],"singleton":true,"whenHubUnreachable":"standDown",)"
         R"("held":["r1"],"running":["r2"],"changes":[]})",
         R"({"instance":"i1","locks":[)" LOCK_A R"(],"singleton":true,"whenHubUnreachable":"standDown",)"
         R"("held":["r1"],"running":["r2"],"changes":[],"zz":1.50})"},
        {"null singleton fails", R"({"singleton":null})", nullptr},
        {"a word that names no choice fails", R"({"whenHubUnreachable":"wait"})", nullptr},
        {"a lock of the wrong shape fails the whole", R"({"locks":[{"since":"yesterday"}]})", nullptr},
    };
    CheckSpecCases<Leadership>(cases);
}

// The role and the time have defaults, leader and the zero time, and are written even when not
// given; a null role fails. The store state is optional, so null there means none. A number
// outside the known roles, such as 9, is kept and written as a number, while an unknown word
// fails. Times keep the offset they came with.
TEST(LeadershipLock, ReadsAndWritesBack) {
    const SpecCase cases[] = {
        {"no since, no store", R"({"lock":"a"})",
         R"({"lock":"a","role":"leader","since":")" ZERO_TIME R"("})"},
        {"every member in order",
         R"({"leader":"agent-1","storeSince":"2026-01-05T10:00:00+02:00","store":1,"since":"2026-01-05T09:00:00+02:00",)"
         R"("role":2,"service":"s","namespace":"duvran-singleton","lock":"a"})",
         R"({"lock":"a","namespace":"duvran-singleton","service":"s","role":"standby",)"
         R"("since":"2026-01-05T09:00:00+02:00","store":"unreachable","storeSince":"2026-01-05T10:00:00+02:00",)"
         R"("leader":"agent-1"})"},
        {"a number no role has", R"({"role":9})", R"({"role":9,"since":")" ZERO_TIME R"("})"},
        {"null store is none", R"({"store":null})", R"({"role":"leader","since":")" ZERO_TIME R"("})"},
        {"a word that names no role fails", R"({"role":"follower"})", nullptr},
        {"a word that names no store state fails", R"({"store":"gone"})", nullptr},
        {"null role fails", R"({"role":null})", nullptr},
        {"unknown member kept", R"({"lock":"a","zz":1})",
         R"({"lock":"a","role":"leader","since":")" ZERO_TIME R"("})",
         R"({"lock":"a","role":"leader","since":")" ZERO_TIME R"(","zz":1})"},
    };
    CheckSpecCases<LeadershipLock>(cases);
}

// Led() holds for the roles below standby, that is 0 and 1, and not for standby itself, which is
// 2. A role this client does not know, such as 3, therefore counts as not led. The default role is
// leader, so an empty object is led.
TEST(LeadershipLock, LedByItsCopyBelowStandby) {
    struct Case {
        const char* json;
        LeadershipRole role;
        bool led;
    } cases[] = {
        {R"({"role":"leaderUnconfirmed"})", LeadershipRole::leaderUnconfirmed, true},
        {R"({"role":1})", LeadershipRole::leaderUnconfirmed, true},
        {R"({"role":"1"})", LeadershipRole::leaderUnconfirmed, true},
        {"{}", LeadershipRole::leader, true},
        {R"({"role":"standby"})", LeadershipRole::standby, false},
        {R"({"role":3})", static_cast<LeadershipRole>(3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto lock = DuvranJson::Read<LeadershipLock>(c.json, DuvranJson::Lenient);
        EXPECT_EQ(lock.role, c.role);
        EXPECT_EQ(lock.Led(), c.led);
    }
}

// The two change records treat unknown members differently: LeadershipChange gives them back in
// the write that keeps them, while LeaderChange drops them in both and puts agent first. In both,
// a kind without a name is kept as its number, and the text "7" is written as the number 7.
TEST(LeadershipChange, KindsKeepAnyNumberAndUnknownMembers) {
    const SpecCase changes[] = {
        {"a kind no member has", R"({"change":7})", R"({"at":")" ZERO_TIME R"(","change":7})"},
        {"a kind by its word", R"({"lock":"a","change":"ledFromMarker","reason":"hub away"})",
         R"({"at":")" ZERO_TIME R"(","lock":"a","change":"ledFromMarker","reason":"hub away"})"},
        {"a kind by its number", R"({"change":5})",
         R"({"at":")" ZERO_TIME R"(","change":"ledBesideAnother"})"},
        {"a word that names no kind fails", R"({"change":"lost"})", nullptr},
        {"null time fails", R"({"at":null})", nullptr},
        {"unknown member kept", R"({"zz":[1]})", R"({"at":")" ZERO_TIME R"(","change":"claimed"})",
         R"({"at":")" ZERO_TIME R"(","change":"claimed","zz":[1]})"},
    };
    CheckSpecCases<LeadershipChange>(changes);
    EXPECT_EQ(DuvranJson::Read<LeadershipChange>(R"({"change":7})", DuvranJson::Lenient).change,
              static_cast<LeadershipChangeKind>(7));

    const SpecCase leaderChanges[] = {
        {"agent in front",
         R"({"reason":"r","change":"claimed","lock":"a","at":"2026-01-05T10:00:00+00:00","agent":"g1"})",
         R"({"agent":"g1","at":"2026-01-05T10:00:00+00:00","lock":"a","change":"claimed","reason":"r"})"},
        {"unknown member dropped", R"({"agent":"g1","zz":1})",
         R"({"agent":"g1","at":")" ZERO_TIME R"(","change":"claimed"})",
         R"({"agent":"g1","at":")" ZERO_TIME R"(","change":"claimed"})"},
        {"a kind no member has", R"({"change":"7"})", R"({"at":")" ZERO_TIME R"(","change":7})"},
    };
    CheckSpecCases<LeaderChange>(leaderChanges);
}

// Unknown members of the record itself do not count for equality, but those inside its locks do.
// An absent list and an empty one differ, yet must hash alike, as must lists of one length with
// other contents, such as r1 and r2 under running. Mixing the elements of a list into the hash
// would break these cases.
TEST(Leadership, EqualityAndHash) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool equal;
        // Whether they must hash alike: equal values do, and so do values whose lists differ only
        // inside. Nothing is said of the others.
        bool sameHash;
    } cases[] = {
        {"only their own unknown members differ", R"({"instance":"i","locks":[)" LOCK_A R"(],"zz":1})",
         R"({"instance":"i","locks":[)" LOCK_A R"(],"yy":{"k":2}})", true, true},
        {"the same two locks in opposite order", R"({"locks":[)" LOCK_A "," LOCK_B "]}",
         R"({"locks":[)" LOCK_B "," LOCK_A "]}", false, true},
        {"held absent and empty", "{}", R"({"held":[]})", false, true},
        {"running absent and empty", R"({"running":null})", R"({"running":[]})", false, true},
        {"a held route more", R"({"held":["r1"]})", R"({"held":["r1","r2"]})", false, false},
        {"routes differ inside the list", R"({"running":["r1"]})", R"({"running":["r2"]})", false, true},
        {"locks alike with alike unknown members", R"({"locks":[{"lock":"a","zz":1}]})",
         R"({"locks":[{"lock":"a","zz":1}]})", true, true},
        {"locks that differ in unknown members", R"({"locks":[{"lock":"a","zz":1}]})",
         R"({"locks":[{"lock":"a","zz":2}]})", false, true},
        {"changes at one instant in two offsets", R"({"changes":[{"at":"2026-01-05T10:00:00+02:00"}]})",
         R"({"changes":[{"at":"2026-01-05T08:00:00+00:00"}]})", true, true},
        {"instance absent and empty", "{}", R"({"instance":""})", false, false},
        {"instance in another case", R"({"instance":"i"})", R"({"instance":"I"})", false, false},
        {"singleton", "{}", R"({"singleton":true})", false, false},
        {"what a leader does", "{}", R"({"whenHubUnreachable":"standDown"})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Leadership a = Read(c.a);
        const Leadership b = Read(c.b);
        EXPECT_EQ(a == b, c.equal);
        // Asked both ways round, since equality must not depend on which record stands on the
        // left.
        EXPECT_EQ(b == a, c.equal);
        if (c.sameHash) {
            EXPECT_EQ(std::hash<Leadership>{}(a), std::hash<Leadership>{}(b));
        }
    }
}

#undef ZERO_TIME
#undef LOCK_A
#undef LOCK_B

}  // namespace
}  // namespace duvran::contracts
