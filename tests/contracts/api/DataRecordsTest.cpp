// The JSON forms of the data records: entity-store entries, revisions, usage and retention
// previews, invocations, kept history, related entities and the rename body. Replies are read
// leniently and written back strictly, compared byte for byte; requests are written strictly.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "contracts/api/EntityStore.h"
#include "contracts/api/Invocation.h"
#include "contracts/api/KeptHistory.h"
#include "contracts/api/RecordRename.h"
#include "contracts/api/RelatedEntities.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// Pins the JSON text of each record by pairing direct checks on single members with tables of
// SpecCase rows handed to CheckSpecCases for the type under test. A row holds a name, the input
// and the text expected back, with nullptr in place of that text for input the type cannot take. A
// row may add a fourth text where lenient printing matters. The tests share no state, so their
// order is free. ZERO_TIME has to be a macro, because only literals standing side by side are
// joined, which lets it sit between two raw strings.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

TEST(EsEntry, TellsMissingDataFromNull) {
    // Null and absent both read without error but land in different states, and equality has to
    // keep them apart: the first is written back as "data":null, the second with no data member.
    const auto null = DuvranJson::Read<EsEntry>(R"({"id":"1","data":null})", DuvranJson::Lenient);
    const auto missing = DuvranJson::Read<EsEntry>(R"({"id":"1"})", DuvranJson::Lenient);
    EXPECT_TRUE(null.data.IsNull());
    EXPECT_TRUE(missing.data.IsUndefined());
    EXPECT_NE(null, missing);
    // updatedAt has a default, so input without it comes back with the zero time. Data keeps its
    // written form: 1.50 must not shrink to 1.5, and member b stays ahead of a. An offset of
    // +01:00 also stays as sent, while month 13 is no date.
    const SpecCase cases[] = {
        {"null data", R"({"id":"1","data":null})",
         R"({"id":"1","data":null,"updatedAt":")" ZERO_TIME R"("})"},
        {"no data", R"({"id":"1"})", R"({"id":"1","updatedAt":")" ZERO_TIME R"("})"},
        {"a number as written", R"({"data":1.50,"updatedAt":"2024-05-01T10:15:00.5+01:00","zz":1})",
         R"({"data":1.50,"updatedAt":"2024-05-01T10:15:00.5+01:00"})",
         R"({"data":1.50,"updatedAt":"2024-05-01T10:15:00.5+01:00"})"},
        {"an object as written", R"({"Data":{"b":[1,"x"],"a":{}}})",
         R"({"data":{"b":[1,"x"],"a":{}},"updatedAt":")" ZERO_TIME R"("})"},
        {"a time not a date", R"({"updatedAt":"2024-13-01T00:00:00Z"})", nullptr},
    };
    CheckSpecCases<EsEntry>(cases);
}

TEST(EsRevision, NullDataIsNone) {
    // Here data is an optional, so null collapses into none and is dropped on writing, unlike
    // EsEntry, where null survives the round trip.
    EXPECT_EQ(DuvranJson::Read<EsRevision>(R"({"data":null})", DuvranJson::Lenient).data, std::nullopt);
    // rev accepts the text "3" and is written as the number 3. Its default of 0 covers only an
    // absent member, so null is still refused. An absent op is left out, and 0.10 keeps its last
    // zero.
    const SpecCase cases[] = {
        {"null data", R"({"rev":"3","op":"put","data":null})",
         R"({"rev":3,"op":"put","at":")" ZERO_TIME R"("})"},
        {"no data", R"({"op":"delete"})", R"({"rev":0,"op":"delete","at":")" ZERO_TIME R"("})"},
        {"data kept", R"({"data":[true,0.10]})", R"({"rev":0,"data":[true,0.10],"at":")" ZERO_TIME R"("})"},
        {"null rev", R"({"rev":null})", nullptr},
    };
    CheckSpecCases<EsRevision>(cases);
}

TEST(EntityStorePolicyUsage, ThePolicyKeepsWhatItDoesNotKnow) {
    const auto usage = DuvranJson::Read<EntityStorePolicyUsage>(
        R"({"project":"shop","type":"customer","policy":{"maxAge":"30d","newThing":1},"bytes":"2048","entities":3,"zz":1})",
        DuvranJson::Lenient);
    // The assertion stops the test before the next line, which dereferences both the policy and
    // its extra members.
    ASSERT_TRUE(usage.policy && usage.policy->extra);
    EXPECT_EQ(*usage.policy->extra->Find("newThing"), json::Value::Number(1));
    // The first row needs all four texts. Strict output drops newThing, and lenient output puts it
    // after the known policy members, while zz, which sits on the usage itself, appears in
    // neither. A policy that is present has its missing sizes and history filled with 0, but a
    // null policy is left out whole.
    const SpecCase cases[] = {
        {"policy extra kept where printed leniently",
         R"({"project":"shop","type":"customer","policy":{"maxAge":"30d","newThing":1},"bytes":"2048","entities":3,"zz":1})",
         R"({"project":"shop","type":"customer","policy":{"maxBytes":0,"maxAge":"30d","history":0,"maxValueBytes":0},"bytes":2048,"entities":3})",
         R"({"project":"shop","type":"customer","policy":{"maxBytes":0,"maxAge":"30d","history":0,"maxValueBytes":0,"newThing":1},"bytes":2048,"entities":3})"},
        {"null policy", R"({"policy":null})", R"({"bytes":0,"entities":0})"},
        {"policy age not a duration", R"({"policy":{"maxAge":"a month"}})", nullptr},
    };
    CheckSpecCases<EntityStorePolicyUsage>(cases);
}

TEST(StoreErasure, DurationsAndOptionalMembers) {
    EXPECT_EQ(DuvranJson::Read<StoreErasure>("{}", DuvranJson::Lenient).running, Ticks::zero());
    // Durations are text and are rewritten in the writer's own units: 7d comes back as 1w, while
    // 30d stays, being no whole number of weeks. A time ending in Z comes back with +00:00. Null
    // means none for keptFrom and records, but running must hold a duration, so null and the bare
    // number 30 are both refused.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"running":"0s","retention":"0s","erasedBefore":")" ZERO_TIME R"("})"},
        {"null optionals", R"({"keptFrom":null,"records":null})",
         R"({"running":"0s","retention":"0s","erasedBefore":")" ZERO_TIME R"("})"},
        {"a preview",
         R"({"store":"logs","running":"30d","retention":"7d","erasedBefore":"2024-04-24T00:00:00Z","keptFrom":"2024-04-01T00:00:00Z","records":"120","line":"Logs before 24 April would be erased."})",
         R"({"store":"logs","running":"30d","retention":"1w","erasedBefore":"2024-04-24T00:00:00+00:00","keptFrom":"2024-04-01T00:00:00+00:00","records":120,"line":"Logs before 24 April would be erased."})"},
        {"running not text", R"({"running":30})", nullptr},
        {"retention not a duration", R"({"retention":"a week"})", nullptr},
        {"null running", R"({"running":null})", nullptr},
    };
    CheckSpecCases<StoreErasure>(cases);
}

TEST(InvokeBody, WritesTheRequest) {
    // The body and headers are set but empty, so they must appear as "" and {} and not vanish.
    const InvokeBody plain{"direct:a", Bytes{}, json::OrderedMap<std::optional<std::string>>{}};
    EXPECT_EQ(DuvranJson::Write(plain, DuvranJson::Strict),
              R"({"endpoint":"direct:a","body":"","headers":{}})");
    // A copy is changed so that plain stays as it is for the negative timeout below.
    InvokeBody timed = plain;
    timed.timeout = std::chrono::minutes(1);
    timed.headers->Set("X-Token", "t");
    // Two bytes make base64 with one padding sign: h and i become aGk=.
    timed.body = Bytes{'h', 'i'};
    EXPECT_EQ(DuvranJson::Write(timed, DuvranJson::Strict),
              R"({"endpoint":"direct:a","body":"aGk=","headers":{"X-Token":"t"},"timeout":"1m"})");
    // With only the endpoint set, body and headers are left out, which tells unset from the empty
    // values written for plain.
    EXPECT_EQ(DuvranJson::Write(InvokeBody{.endpoint = "direct:a"}, DuvranJson::Strict),
              R"({"endpoint":"direct:a"})");
    // A negative duration is refused while writing, with std::invalid_argument and not a JSON
    // error.
    InvokeBody negative = plain;
    negative.timeout = -std::chrono::seconds(1);
    EXPECT_THROW(DuvranJson::Write(negative, DuvranJson::Strict), std::invalid_argument);
}

TEST(InvokeEntry, ProducerSupport) {
    EXPECT_EQ(DuvranJson::Read<InvokeEntry>(R"({"producer":2})", DuvranJson::Lenient).producer,
              ProducerSupport::consumerOnly);
    EXPECT_FALSE(DuvranJson::Read<InvokeEntry>("{}", DuvranJson::Lenient).runNow);
    // The producer reads from a name or a number and is written as a name where one exists, so 2
    // becomes consumerOnly. A number without a name, such as 7, passes through unchanged, but an
    // unknown word is refused. An absent producer becomes unknown, whereas null is an error.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"producer":"unknown","runNow":false})"},
        {"a number", R"({"producer":2})", R"({"producer":"consumerOnly","runNow":false})"},
        {"a name", R"({"producer":"supported","runNow":true})", R"({"producer":"supported","runNow":true})"},
        {"a number no member has", R"({"producer":7})", R"({"producer":7,"runNow":false})"},
        {"a whole entry",
         R"({"uri":"timer:tick","component":"timer","producer":"consumerOnly","route":"r1","file":"routes.yaml"})",
         R"({"uri":"timer:tick","component":"timer","producer":"consumerOnly","route":"r1","file":"routes.yaml","runNow":false})"},
        {"no such word", R"({"producer":"maybe"})", nullptr},
        {"null producer", R"({"producer":null})", nullptr},
    };
    CheckSpecCases<InvokeEntry>(cases);
    // An absent list stays absent, while an entry inside a list gets its own defaults, here
    // producer unknown.
    const SpecCase entries[] = {
        {"no entries", R"({"version":"1.0.0","camelVersion":"4.8.0"})",
         R"({"version":"1.0.0","camelVersion":"4.8.0"})"},
        {"an entry", R"({"entries":[{"runNow":true}],"catalog":"4.8.0"})",
         R"({"catalog":"4.8.0","entries":[{"producer":"unknown","runNow":true}]})"},
    };
    CheckSpecCases<InvokeEntries>(entries);
}

TEST(InvokeReply, StatusBodyAndHeaders) {
    EXPECT_EQ(DuvranJson::Read<InvokeReply>("{}", DuvranJson::Lenient).status, 0);
    // The body must be padded base64: b2s= reads, and the same text without its padding does not.
    // Headers keep the order they came in, and their values must be text.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"status":0})"},
        {"a reply",
         R"({"status":"200","body":"b2s=","headers":{"traceparent":"00-ab-cd-01","Content-Type":"text/plain"}})",
         R"({"status":200,"body":"b2s=","headers":{"traceparent":"00-ab-cd-01","Content-Type":"text/plain"}})"},
        {"a header not text", R"({"headers":{"n":1}})", nullptr},
        {"body not base64", R"({"body":"b2s"})", nullptr},
        {"null status", R"({"status":null})", nullptr},
    };
    CheckSpecCases<InvokeReply>(cases);
}

TEST(KeptHistory, CountsFromTextAndAbsentEvents) {
    // runRecords and deadLetters are plain counts and are written even at 0. channelEvents is
    // optional, so a sent 0 is written as 0, while null or absent leaves it out.
    const SpecCase cases[] = {
        {"run records as text", R"({"environment":"dev","runRecords":"3"})",
         R"({"environment":"dev","runRecords":3,"deadLetters":0})"},
        {"events counted", R"({"channelEvents":0,"DeadLetters":2})",
         R"({"runRecords":0,"deadLetters":2,"channelEvents":0})"},
        {"null events are none", R"({"channelEvents":null})", R"({"runRecords":0,"deadLetters":0})"},
        {"null run records", R"({"runRecords":null})", nullptr},
    };
    CheckSpecCases<KeptHistory>(cases);
}

TEST(RelatedEntity, ExistsOnlyWhenSaid) {
    EXPECT_FALSE(DuvranJson::Read<RelatedEntity>(R"({"name":"orders"})", DuvranJson::Lenient).exists);
    const auto a =
        DuvranJson::Read<RelatedEntity>(R"({"project":"p","name":"orders","uid":"u"})", DuvranJson::Lenient);
    const auto b =
        DuvranJson::Read<RelatedEntity>(R"({"project":"p","name":"Orders","uid":"u"})", DuvranJson::Lenient);
    // The two differ only in the case of the name's first letter, so names compare by case even
    // though member names are read in any case.
    EXPECT_NE(a, b);
    const SpecCase cases[] = {
        {"an API version",
         R"({"project":"p","name":"shop-api","uid":"u","version":"2.0.0","exists":true,"zz":1})",
         R"({"project":"p","name":"shop-api","uid":"u","version":"2.0.0","exists":true})"},
        {"null exists", R"({"exists":null})", nullptr},
    };
    CheckSpecCases<RelatedEntity>(cases);
    // An entity inside a list is written with exists false when the input did not say, and lists
    // that were not sent stay out.
    const SpecCase related[] = {
        {"apis only", R"({"apis":[{"name":"a"}]})", R"({"apis":[{"name":"a","exists":false}]})"},
        {"nothing", "{}", "{}"},
    };
    CheckSpecCases<RelatedEntities>(related);
}

TEST(RecordRename, WritesTheNameAlone) {
    EXPECT_EQ(DuvranJson::Write(RecordRename{"x"}, DuvranJson::Strict), R"({"name":"x"})");
    // Strict reading refuses a member it does not know, here kind, where the lenient reads above
    // drop zz without error.
    EXPECT_THROW(DuvranJson::Read<RecordRename>(R"({"name":"x","kind":"y"})", DuvranJson::Strict),
                 json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
