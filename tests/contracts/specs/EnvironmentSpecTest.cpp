/*
 * Checks the environment record with its nested protection, budgets and launch defaults, and also
 * the entity store policy and the default stream budgets. Tables of JSON texts cover defaults,
 * normalised durations, nulls and unknown members. The last test sends a whole stored record
 * through a lenient read and write and demands the same text, because a client that saves a record
 * must not lose members it does not know.
 */
#include "contracts/specs/EnvironmentSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/specs/BudgetDefaults.h"
#include "contracts/specs/EntityStorePolicySpec.h"

namespace duvran::contracts {
namespace {

// The trailing zero in 1.50 is deliberate input: a number parsed and printed again would come back
// as 1.5, so the comparison shows that its text is kept.
constexpr const char* kUnknown = R"("zz":{"a":1.50})";

TEST(Protection, ReadsAndWritesBack) {
    // Durations are rewritten in their largest units, so 90m becomes 1h30m and 36h becomes 1d12h.
    // startOffline is true unless given, so a writer that left out false would turn it back on at
    // the next read. A null duration is absent, but a null flag is refused because a flag has no
    // absent state.
    const SpecCase cases[] = {
        {"empty object starts offline", "{}",
         R"({"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true})"},
        {"flags given", R"({"allowSecretReveal":true,"startOffline":false})",
         R"({"allowSecretReveal":true,"allowLatestVersion":false,"startOffline":false})"},
        {"24 hours is a day", R"({"offlineStartMaxAge":"24h"})",
         R"({"allowSecretReveal":false,"allowLatestVersion":false,"offlineStartMaxAge":"1d","startOffline":true})"},
        {"90 minutes", R"({"offlineStartMaxAge":"90m"})",
         R"({"allowSecretReveal":false,"allowLatestVersion":false,"offlineStartMaxAge":"1h30m","startOffline":true})"},
        {"36 hours", R"({"offlineStartMaxAge":"36h"})",
         R"({"allowSecretReveal":false,"allowLatestVersion":false,"offlineStartMaxAge":"1d12h","startOffline":true})"},
        {"null limit is absent", R"({"offlineStartMaxAge":null})",
         R"({"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true})"},
        {"null flag fails", R"({"startOffline":null})", nullptr},
        {"unknown member", R"({"zz":{"a":1.50},"allowLatestVersion":true})",
         R"({"allowSecretReveal":false,"allowLatestVersion":true,"startOffline":true})",
         R"({"allowSecretReveal":false,"allowLatestVersion":true,"startOffline":true,"zz":{"a":1.50}})"},
    };
    CheckSpecCases<Protection>(cases);
}

TEST(Protection, DurationsAreText) {
    // A bare number has no unit, so it gets the fixed message; text that is not a duration gets a
    // message built from that text.
    EXPECT_EQ(RefusalOf<Protection>(R"({"offlineStartMaxAge":90})"), DurationGrammar::kWrittenAsText);
    EXPECT_EQ(RefusalOf<Protection>(R"({"offlineStartMaxAge":"soon"})"),
              DurationGrammar::NotADuration("soon"));
}

TEST(EnvironmentSpec, ReadsAndWritesBack) {
    // The nested records fill in their own defaults: an empty protection object comes back with
    // its three flags, and budgets with only one member come back with five. The budget given as
    // the text "536870912" is written as a number, and an empty certificate list stays in the
    // output instead of vanishing.
    const SpecCase cases[] = {
        {"empty object", "{}", R"({"order":0,"isProduction":false})"},
        {"unknown member", R"({"isProduction":true,"zz":{"a":1.50}})", R"({"order":0,"isProduction":true})",
         R"({"order":0,"isProduction":true,"zz":{"a":1.50}})"},
        {"nested records in declaration order",
         R"({"launchDefaults":{"jvmOptions":["-Xmx512m"]},"budgets":{"entityStoreBytes":"536870912"},"protection":{},"order":2,"displayName":"Prod","trustedCertificates":[]})",
         R"({"displayName":"Prod","order":2,"isProduction":false,)"
         R"("protection":{"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true},)"
         R"("budgets":{"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":536870912,"deadLetterBytes":0,"idempotencyBytes":0},)"
         R"("trustedCertificates":[],"launchDefaults":{"jvmOptions":["-Xmx512m"]}})"},
        {"null order fails", R"({"order":null})", nullptr},
    };
    CheckSpecCases<EnvironmentSpec>(cases);
}

TEST(EnvironmentStatus, DropsWhatItDoesNotKnow) {
    // Both expected texts are the same, since this record does not carry unknown members even
    // through a lenient write.
    const SpecCase cases[] = {
        {"counts", R"({"agentsOnline":2,"agentsTotal":3,"zz":1})", R"({"agentsOnline":2,"agentsTotal":3})",
         R"({"agentsOnline":2,"agentsTotal":3})"},
        {"empty object", "{}", R"({"agentsOnline":0,"agentsTotal":0})"},
    };
    CheckSpecCases<EnvironmentStatus>(cases);
}

TEST(Budgets, ReadsAndWritesBack) {
    // Five budgets are written as 0 when not given, but runsBytes is left out, so a reader can
    // tell a missing runs budget from one set to 0.
    const SpecCase cases[] = {
        {"empty object has five zeros and no runs budget", "{}",
         R"({"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":0,"deadLetterBytes":0,"idempotencyBytes":0})"},
        {"runs budget given", R"({"runsBytes":10,"entityEventsBytes":1048576})",
         R"({"eventsBytes":0,"entityEventsBytes":1048576,"entityStoreBytes":0,"deadLetterBytes":0,"idempotencyBytes":0,"runsBytes":10})"},
        {"unknown member", R"({"zz":{"a":1.50}})",
         R"({"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":0,"deadLetterBytes":0,"idempotencyBytes":0})",
         R"({"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":0,"deadLetterBytes":0,"idempotencyBytes":0,"zz":{"a":1.50}})"},
        {"a fraction fails", R"({"eventsBytes":1.5})", nullptr},
    };
    CheckSpecCases<Budgets>(cases);
}

TEST(BudgetDefaults, SwitchAtTwoReplicasComparedSigned) {
    struct Stream {
        const char* name;
        // A pointer to the function under test lets the four streams share one loop. It takes a
        // 32-bit replica count and returns 64 bits, as 2147483648 is already beyond a signed
        // 32-bit number.
        std::int64_t (*defaultOf)(std::int32_t);
        std::int64_t single;
        std::int64_t replicated;
    };
    // The replicated amount is four times the single one in all four rows, for example 4 *
    // 67108864 = 268435456.
    const Stream streams[] = {
        {"events", &BudgetDefaults::EventsBytes, 2147483648, 8589934592},
        {"entities", &BudgetDefaults::EntityEventsBytes, 1073741824, 4294967296},
        {"runs", &BudgetDefaults::RunsBytes, 268435456, 1073741824},
        {"dead-letters", &BudgetDefaults::DeadLetterBytes, 67108864, 268435456},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        // Negative counts must take the single amount. Compared as unsigned, -1 would become
        // 4294967295 and wrongly pick the replicated one.
        for (std::int32_t replicas : {-1, 0, 1, INT32_MIN})
            EXPECT_EQ(s.defaultOf(replicas), s.single) << replicas;
        for (std::int32_t replicas : {2, 5, INT32_MAX})
            EXPECT_EQ(s.defaultOf(replicas), s.replicated) << replicas;
    }
}

TEST(EntityStorePolicySpec, ReadsAndWritesBack) {
    // 14d is written as 2w because it is a whole number of weeks, but 30d stays in days and does
    // not become 4w2d. The value 2147483648 is one more than a signed 32-bit number holds, and the
    // read must fail rather than wrap it.
    const SpecCase cases[] = {
        {"history only", R"({"history":5})", R"({"maxBytes":0,"history":5,"maxValueBytes":0})"},
        {"thirty days", R"({"maxAge":"30d"})",
         R"({"maxBytes":0,"maxAge":"30d","history":0,"maxValueBytes":0})"},
        {"fourteen days are two weeks", R"({"maxAge":"14d"})",
         R"({"maxBytes":0,"maxAge":"2w","history":0,"maxValueBytes":0})"},
        {"a number as age fails", R"({"maxAge":30})", nullptr},
        {"beyond 32 bits fails", R"({"maxValueBytes":2147483648})", nullptr},
        {"unknown member", R"({"maxBytes":7,"zz":{"a":1.50}})",
         R"({"maxBytes":7,"history":0,"maxValueBytes":0})",
         R"({"maxBytes":7,"history":0,"maxValueBytes":0,"zz":{"a":1.50}})"},
    };
    CheckSpecCases<EntityStorePolicySpec>(cases);
}

TEST(LaunchDefaults, ReadsAndWritesBack) {
    // Properties is matched in any case and written in lower case, while the keys inside it keep
    // their spelling, as in shutdownTimeout.
    const SpecCase cases[] = {
        {"empty object", "{}", "{}"},
        {"members and an unknown one",
         R"({"jvmOptions":["-Xmx512m"],"Properties":{"camel.main.shutdownTimeout":"90"},"zz":{"a":1.50}})",
         R"({"properties":{"camel.main.shutdownTimeout":"90"},"jvmOptions":["-Xmx512m"]})",
         R"({"properties":{"camel.main.shutdownTimeout":"90"},"jvmOptions":["-Xmx512m"],"zz":{"a":1.50}})"},
    };
    CheckSpecCases<LaunchDefaults>(cases);
    // Empty() has both members present with nothing in them, unlike a record read from "{}", which
    // has neither and writes "{}" again.
    EXPECT_EQ(DuvranJson::Write(LaunchDefaults::Empty(), DuvranJson::Strict),
              R"({"properties":{},"jvmOptions":[]})");
    EXPECT_FALSE(LaunchDefaults::Empty().extra);
}

// The whole-spec sets read the stored spec and send it back: what this client does not know must
// come back from a lenient write exactly as it was read.
TEST(EnvironmentSpec, UnknownMembersSurviveALenientRoundTrip) {
    // For the texts to match exactly, known members stand in declaration order with the unknown
    // ones after them, in the order they were read. The unknown member appears inside protection
    // too, because nested records have to keep theirs as well.
    const std::string stored =
        std::string(R"({"displayName":"Prod","order":1,"isProduction":true,)") +
        R"("protection":{"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true,)" +
        kUnknown + R"(},"newThing":[true,null,"x"],)" + kUnknown + "}";
    const auto spec = DuvranJson::Read<EnvironmentSpec>(stored, DuvranJson::Lenient);
    EXPECT_EQ(DuvranJson::Write(spec, DuvranJson::Lenient), stored);
    // A strict write must drop the unknown member at both levels, so its name may not occur
    // anywhere in the text.
    EXPECT_EQ(DuvranJson::Write(spec, DuvranJson::Strict).find("zz"), std::string::npos);
}

}  // namespace
}  // namespace duvran::contracts
