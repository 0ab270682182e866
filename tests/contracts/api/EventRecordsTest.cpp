// The JSON forms of the event records: channels, stored events with their owners and publishers,
// purges, record addresses, streams, dead letters and readers. Each case reads a reply leniently
// and writes it back strictly, compared byte for byte.
#include <gtest/gtest.h>

#include "contracts/api/Channels.h"
#include "contracts/api/DeadLetter.h"
#include "contracts/api/EventPurge.h"
#include "contracts/api/Readers.h"
#include "contracts/api/RecordAddress.h"
#include "contracts/api/RecordOwner.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/api/StreamState.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// A macro and not a constant, because the compiler joins adjacent string literals only, and the
// expected texts below are built that way.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// The members already stand in the order they are written, so the same text serves in the input
// and in the expected output.
#define OWNER R"({"kind":"channel","uid":"u1","project":"shop","name":"orders","exists":true})"

// Seq comes before stream, has a capital and holds its number as text, and x is a member no record
// declares. The body AQID is base64 for the bytes 1, 2 and 3.
constexpr const char* kEvent =
    R"({"Seq":"48213","stream":"events","time":"2024-05-01T10:15:00Z","owner":)" OWNER
    R"(,"headers":{"Duvran-Agent-Id":"a1"},"size":3,"body":"AQID","x":1})";

TEST(StoredEvent, ReadsLenientlyAndWritesStrictlyInTableOrder) {
    const auto event = DuvranJson::Read<StoredEvent>(kEvent, DuvranJson::Lenient);
    EXPECT_EQ(event.seq, 48213);
    EXPECT_EQ(event.body, (Bytes{1, 2, 3}));
    ASSERT_TRUE(event.headers);
    // Find returns a pointer that is null when there is no such header, so this has to stop the
    // test before the next line dereferences it.
    ASSERT_NE(event.headers->Find("Duvran-Agent-Id"), nullptr);
    EXPECT_EQ(*event.headers->Find("Duvran-Agent-Id"), "a1");
    // Ignoring case applies to the declared member names, as with Seq above. Header names are data
    // and must match exactly.
    EXPECT_EQ(event.headers->Find("duvran-agent-id"), nullptr);
    // Differs from the input in each way the strict form demands: stream comes first, seq is a
    // plain number, the Z of the time has become +00:00 and x is gone.
    constexpr const char* kWritten =
        R"({"stream":"events","seq":48213,"time":"2024-05-01T10:15:00+00:00","owner":)" OWNER
        R"(,"headers":{"Duvran-Agent-Id":"a1"},"size":3,"body":"AQID"})";
    EXPECT_EQ(DuvranJson::Write(event, DuvranJson::Strict), kWritten);
    EXPECT_EQ(DuvranJson::Write(event, DuvranJson::Lenient), kWritten);
}

TEST(StoredEvent, BodiesNullsAndTimes) {
    // Each row holds a name, the input and the text expected back; nullptr in the last place marks
    // input that must be refused. A null body is the same as none, but null for size, seq or time
    // fails, since those have no absent state. The body -_8= uses the URL-safe base64 alphabet,
    // which is refused although its length and padding are right.
    const SpecCase cases[] = {
        {"empty body is zero bytes", R"({"body":""})",
         R"({"seq":0,"time":")" ZERO_TIME R"(","size":0,"body":""})"},
        {"no body", "{}", R"({"seq":0,"time":")" ZERO_TIME R"(","size":0})"},
        {"null body", R"({"body":null})", R"({"seq":0,"time":")" ZERO_TIME R"(","size":0})"},
        {"publisher, offset kept",
         R"({"time":"2024-05-01T12:15:00+02:00","source":{"kind":"api","uid":"u2","version":"1.0.0","exists":true}})",
         R"({"seq":0,"time":"2024-05-01T12:15:00+02:00","source":{"kind":"api","uid":"u2","exists":true,"version":"1.0.0"},"size":0})"},
        {"body not base64", R"({"body":"@@"})", nullptr},
        {"URL-safe body", R"({"body":"-_8="})", nullptr},
        {"null size", R"({"size":null})", nullptr},
        {"null seq", R"({"seq":null})", nullptr},
        {"null time", R"({"time":null})", nullptr},
        {"time not a date", R"({"time":"yesterday"})", nullptr},
        {"owner exists null", R"({"owner":{"kind":"channel","exists":null}})", nullptr},
        {"header not text", R"({"headers":{"a":1}})", nullptr},
    };
    CheckSpecCases<StoredEvent>(cases);
    // Looks at the values themselves: an empty text must give a body that is present with zero
    // bytes, and a missing member must give no body at all. Merging the two would lose the
    // difference between an empty event and one whose body was not given.
    EXPECT_EQ(DuvranJson::Read<StoredEvent>(R"({"body":""})", DuvranJson::Lenient).body, Bytes{});
    EXPECT_EQ(DuvranJson::Read<StoredEvent>("{}", DuvranJson::Lenient).body, std::nullopt);
}

TEST(RecordOwner, KeepNothingTheyDoNotDeclare) {
    // These records have no place for undeclared members, so zz is lost on reading. The exists
    // flag is written as false when the reply leaves it out, yet an explicit null is an error.
    const SpecCase owners[] = {
        {"unknown member dropped", R"({"kind":"channel","zz":1})", R"({"kind":"channel","exists":false})",
         R"({"kind":"channel","exists":false})"},
        {"exists null fails", R"({"exists":null})", nullptr},
    };
    CheckSpecCases<RecordOwner>(owners);
    const SpecCase publishers[] = {
        {"unknown member dropped", R"({"Kind":"api","zz":1,"Version":"2"})",
         R"({"kind":"api","exists":false,"version":"2"})", R"({"kind":"api","exists":false,"version":"2"})"},
        {"exists null fails", R"({"exists":null})", nullptr},
    };
    CheckSpecCases<EventPublisher>(publishers);
}

TEST(EventPurge, WritesTheGivenConditionsInTableOrder) {
    // Conditions that are not set are left out altogether, so an empty purge writes an object
    // without members.
    EXPECT_EQ(DuvranJson::Write(EventPurge{.channel = "p/n", .project = "p"}, DuvranJson::Strict),
              R"({"channel":"p/n","project":"p"})");
    EXPECT_EQ(DuvranJson::Write(EventPurge{}, DuvranJson::Strict), "{}");
    // Filled by position: family is first, four conditions are left unset, then type is sixth and
    // recordUid seventh. Adding or moving a field in EventPurge before these shifts the values to
    // other conditions.
    EXPECT_EQ(DuvranJson::Write(
                  EventPurge{"es", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "p/t", "u1"},
                  DuvranJson::Strict),
              R"({"family":"es","type":"p/t","recordUid":"u1"})");
}

TEST(EventsPurged, ReadsTheCountAndWritesTheTotal) {
    // A missing count reads as 0 but null is refused. Text is taken when it holds a number, so "3"
    // becomes 3 while "many" fails.
    const SpecCase cases[] = {
        {"other case", R"({"Purged":2})", R"({"purged":2})"},
        {"missing is 0", "{}", R"({"purged":0})"},
        {"numeric text", R"({"purged":"3","zz":1})", R"({"purged":3})"},
        {"null fails", R"({"purged":null})", nullptr},
        {"not a number fails", R"({"purged":"many"})", nullptr},
    };
    CheckSpecCases<EventsPurged>(cases);
    EXPECT_EQ(DuvranJson::Write(EventsPurged{5}, DuvranJson::Strict), R"({"purged":5})");
}

TEST(RecordAddress, ReadsWhatTheReplyGives) {
    // No member has a default that gets written, so an empty object comes back empty. The
    // deployment row gives its members in exactly the reverse of the written order, which shows
    // that the output order does not depend on the input. The etag of the first row is dropped.
    const SpecCase cases[] = {
        {"a channel without its other places",
         R"({"uid":"u1","Kind":"event-channel","id":"i1","project":"shop","name":"orders","etag":"x"})",
         R"({"uid":"u1","kind":"event-channel","id":"i1","project":"shop","name":"orders"})"},
        {"a deployment",
         R"({"version":"1.0.0","api":"a","integration":"i","environment":"dev","name":"n","kind":"deployment"})",
         R"({"kind":"deployment","name":"n","environment":"dev","integration":"i","api":"a","version":"1.0.0"})"},
        {"nothing", "{}", "{}"},
    };
    CheckSpecCases<RecordAddress>(cases);
}

TEST(StreamState, AgeLimitsAndWidths) {
// The four counters that are written even when they are 0. It has no braces or outer commas, so a
// row can put an owner before it and the byte and age limits after it. The byte limit is written
// too, but stays outside because rows vary it.
#define ZEROS R"("messages":0,"bytes":0,"consumers":0,"replicas":0)"
    // A missing or null maxAge means no age limit and is not written, whereas "0" is a limit and
    // comes back as 0s. Ages are written in the largest unit that fits, so 7d returns as 1w. A
    // byte limit of -1 passes through unchanged. For consumers, 2147483647 is the largest signed
    // 32-bit value and is accepted; one more is refused and must not wrap round.
    const SpecCase cases[] = {
        {"no age limit", "{}", "{" ZEROS R"(,"maxBytes":0})"},
        {"null age limit", R"({"maxAge":null})", "{" ZEROS R"(,"maxBytes":0})"},
        {"zero age is a limit", R"({"maxAge":"0"})", "{" ZEROS R"(,"maxBytes":0,"maxAge":"0s"})"},
        {"seven days", R"({"maxAge":"7d"})", "{" ZEROS R"(,"maxBytes":0,"maxAge":"1w"})"},
        {"no byte limit kept as it came", R"({"MaxBytes":-1,"retention":"x"})",
         "{" ZEROS R"(,"maxBytes":-1})"},
        {"a bucket",
         R"({"stream":"entity-store","owner":{"kind":"entity-type","uid":"u","environment":"dev","project":"p","type":"t"},"messages":"4","bytes":10,"consumers":2147483647,"replicas":3,"maxBytes":64})",
         R"({"stream":"entity-store","owner":{"kind":"entity-type","uid":"u","environment":"dev","project":"p","type":"t"},"messages":4,"bytes":10,"consumers":2147483647,"replicas":3,"maxBytes":64})"},
        {"an owner without project and type", R"({"owner":{"kind":"k","uid":"u","environment":"dev"}})",
         R"({"owner":{"kind":"k","uid":"u","environment":"dev"},)" ZEROS R"(,"maxBytes":0})"},
        {"empty age", R"({"maxAge":""})", nullptr},
        {"consumers beyond 32 bits", R"({"consumers":2147483648})", nullptr},
        {"null messages", R"({"messages":null})", nullptr},
    };
#undef ZEROS
    CheckSpecCases<StreamState>(cases);
    // Both inputs are refused, but with different messages: the empty text is quoted at the front
    // of the general advice, while the bare number 7 gets the grammar's constant for values not
    // written as text. A change to the general wording has to be made here too.
    EXPECT_EQ(
        RefusalOf<StreamState>(R"({"maxAge":""})"),
        "'' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, largest "
        "first, such as 1d for a day or 1h30m.");
    EXPECT_EQ(RefusalOf<StreamState>(R"({"maxAge":7})"), DurationGrammar::kWrittenAsText);
}

TEST(StreamState, RanksTheKnownStreams) {
    // The place in this array is the expected rank, from 0 for events to 4 for entity-store, so
    // the order of the names matters.
    const char* const order[] = {"events", "entities", "runs", "dead-letters", "entity-store"};
    for (std::size_t rank = 0; rank < std::size(order); ++rank) {
        EXPECT_EQ(StreamState::RankOf(order[rank]), rank) << order[rank];
    }
    // Ranks are looked up by exact name. Other capitals or an unlisted stream give no rank, and
    // not a last place, so callers have to deal with the empty result.
    EXPECT_EQ(StreamState::RankOf("Events"), std::nullopt);
    EXPECT_EQ(StreamState::RankOf("idempotency"), std::nullopt);
}

// Gives a null eventOwner, an EventSeq with capitals and numeric text, an empty headers object and
// an undeclared zz, so that one read covers all of these.
constexpr const char* kLetter =
    R"({"seq":7,"owner":{"kind":"integration","uid":"r1","project":"shop","name":"billing","exists":true},)"
    R"("eventOwner":null,"stream":"events","EventSeq":"48213","subject":"duvran.data.dev.ev.c1","at":"2024-05-01T10:15:00Z",)"
    R"("deliveries":5,"reason":"timed out","headers":{},"size":3,"body":"AQID","zz":1})";

TEST(DeadLetter, ReadsAndCopiesWithoutItsBody) {
    const auto letter = DuvranJson::Read<DeadLetter>(kLetter, DuvranJson::Lenient);
    EXPECT_EQ(letter.eventOwner, std::nullopt);
    EXPECT_EQ(letter.eventSeq, 48213);
    ASSERT_TRUE(letter.headers);
    // Empty headers are kept apart from missing ones and come back as an empty object, as the
    // expected text below shows.
    EXPECT_TRUE(letter.headers->empty());
    // Stops before the body and the closing brace, so the checks below can finish the same text in
    // two ways: with the body, or with the brace alone.
    constexpr const char* kHead =
        R"({"seq":7,"owner":{"kind":"integration","uid":"r1","project":"shop","name":"billing","exists":true},)"
        R"("stream":"events","eventSeq":48213,"subject":"duvran.data.dev.ev.c1","at":"2024-05-01T10:15:00+00:00",)"
        R"("deliveries":5,"reason":"timed out","headers":{},"size":3)";
    EXPECT_EQ(DuvranJson::Write(letter, DuvranJson::Strict), std::string(kHead) + R"(,"body":"AQID"})");

    // Only the body is taken away. The size of 3 stays in the written text, so a letter without
    // its body still tells how long it was. The last check makes sure the copy has its own bytes
    // and the original keeps them.
    DeadLetter copy = letter;
    copy.body.reset();
    EXPECT_EQ(DuvranJson::Write(copy, DuvranJson::Strict), std::string(kHead) + "}");
    EXPECT_EQ(letter.body, (Bytes{1, 2, 3}));
}

TEST(DeadLetter, EmptyValuesAndRefusals) {
    // The zero time and the counters are written for an empty letter, while the texts and owners
    // are left out. The body AQI is three characters without padding, not a whole base64 group of
    // four, and is refused.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"seq":0,"eventSeq":0,"at":")" ZERO_TIME R"(","deliveries":0,"size":0})"},
        {"empty body", R"({"body":""})",
         R"({"seq":0,"eventSeq":0,"at":")" ZERO_TIME R"(","deliveries":0,"size":0,"body":""})"},
        {"null at", R"({"at":null})", nullptr},
        {"null deliveries", R"({"deliveries":null})", nullptr},
        {"headers not an object", R"({"headers":["a"]})", nullptr},
        {"body not base64", R"({"body":"AQI"})", nullptr},
    };
    CheckSpecCases<DeadLetter>(cases);
}

TEST(DeadLetterFilter, WritesOnlyWhatIsGiven) {
    EXPECT_EQ(DuvranJson::Write(DeadLetterFilter{}, DuvranJson::Strict), "{}");
    EXPECT_EQ(DuvranJson::Write(DeadLetterFilter{.channel = "p/n"}, DuvranJson::Strict),
              R"({"channel":"p/n"})");
    // From is written before to whichever came first in the input. An offset is kept as given, so
    // +02:00 is not turned into UTC. Null means no bound here, unlike the time of a dead letter,
    // where null is refused.
    const SpecCase cases[] = {
        {"times with offsets",
         R"({"to":"2024-05-02T00:00:00+02:00","from":"2024-05-01T00:00:00Z","recordUid":"u1"})",
         R"({"from":"2024-05-01T00:00:00+00:00","to":"2024-05-02T00:00:00+02:00","recordUid":"u1"})"},
        {"null times are none", R"({"from":null,"to":null,"project":"p"})", R"({"project":"p"})"},
        {"a time not a date", R"({"from":"soon"})", nullptr},
    };
    CheckSpecCases<DeadLetterFilter>(cases);
}

TEST(ReaderRow, CountersAreSetOnlyWhenGiven) {
    // A counter that was not given must stay apart from one that is 0; a plain integer would make
    // the two look alike.
    const auto none = DuvranJson::Read<ReaderRow>(R"({"delivery":"active"})", DuvranJson::Lenient);
    EXPECT_EQ(none.pending, std::nullopt);
    EXPECT_EQ(DuvranJson::Read<ReaderRow>(R"({"pending":0})", DuvranJson::Lenient).pending, 0);
    // In the second row the null deadLetters is dropped like a missing counter, the 30 given as
    // text becomes a number, and the negative asking is kept and not clamped to 0.
    const SpecCase cases[] = {
        {"no counters", R"({"delivery":"active"})", R"({"delivery":"active"})"},
        {"counters and the read",
         R"({"project":"shop","integration":"billing","read":{"family":"ev","project":"shop","channel":"orders"},)"
         R"("OldestPendingSeconds":"30","pending":0,"asking":-1,"deadLetters":null,"zz":1})",
         R"({"project":"shop","integration":"billing","read":{"family":"ev","project":"shop","channel":"orders"},)"
         R"("pending":0,"oldestPendingSeconds":30,"asking":-1})"},
        {"a counter not a number", R"({"working":"some"})", nullptr},
    };
    CheckSpecCases<ReaderRow>(cases);
}

TEST(ReaderReset, ReadsEveryMember) {
    EXPECT_FALSE(DuvranJson::Read<ReaderReset>("{}", DuvranJson::Lenient).recreated);
    // Both numbers and the flag are written even when the reply leaves them out, and for the same
    // reason have no room for null.
    const SpecCase cases[] = {
        {"nothing", "{}", R"({"sequence":0,"events":0,"recreated":false})"},
        {"a rewind",
         R"({"family":"ev","project":"shop","name":"orders","stream":"events","sequence":"100","events":12,"recreated":true})",
         R"({"family":"ev","project":"shop","name":"orders","stream":"events","sequence":100,"events":12,"recreated":true})"},
        {"null recreated", R"({"recreated":null})", nullptr},
        {"null sequence", R"({"sequence":null})", nullptr},
    };
    CheckSpecCases<ReaderReset>(cases);
    // Lenient reading does not turn an object into a list: a single object where an array is
    // expected is an error, not an empty or one-element list.
    EXPECT_THROW(DuvranJson::Read<std::vector<std::optional<ReaderReset>>>("{}", DuvranJson::Lenient),
                 json::JsonError);
}

TEST(ChannelRow, ReadsTheChannelAndItsDocument) {
    const auto bare = DuvranJson::Read<ChannelRow>(R"({"name":"orders","type":""})", DuvranJson::Lenient);
    EXPECT_EQ(bare.document, std::nullopt);
    EXPECT_EQ(bare.publishers, std::nullopt);
    const auto row = DuvranJson::Read<ChannelRow>(
        R"({"project":"shop","name":"orders","PassThrough":true,"retention":"0",)"
        R"("document":{"kind":"integration","spec":{"type":"event-channel","description":"Orders",)"
        R"("source":{"cloudEvents":"binary"},"zz":1},"status":{"a":1}},"publishers":["billing","other/feed"]})",
        DuvranJson::Lenient);
    EXPECT_TRUE(row.passThrough);
    // The document and its spec are each optional, and the order of the test matters: the spec may
    // be looked at only once the document is known to be there.
    ASSERT_TRUE(row.document && row.document->spec);
    EXPECT_EQ(row.document->spec->description, "Orders");
    // The source inside the typed spec stays raw JSON, so its members are reached by lookup and
    // not as fields.
    EXPECT_EQ(row.document->spec->source.AsObject().Find("cloudEvents")->AsString(), "binary");
    // The spec gains startOffline, runtime and editableInBrowser, which the input never gave,
    // because their defaults are written out; a changed default breaks this text. The document
    // gains its version and both times in the same way. The row's retention and the spec's zz are
    // dropped, while the status is raw and keeps its member a.
    EXPECT_EQ(DuvranJson::Write(row, DuvranJson::Strict),
              R"({"project":"shop","name":"orders","document":{"v":0,"kind":"integration",)"
              R"("createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME R"(",)"
              R"("spec":{"type":"event-channel","description":"Orders","source":{"cloudEvents":"binary"},)"
              R"("startOffline":true,"runtime":"camel-main","editableInBrowser":false},"status":{"a":1}},)"
              R"("passThrough":true,"publishers":["billing","other/feed"]})");
    const SpecCase cases[] = {
        {"null flag", R"({"passThrough":null})", nullptr},
    };
    CheckSpecCases<ChannelRow>(cases);
}

TEST(IntegrationChannels, ReadsTheLatestVersionAndEachEnvironment) {
    // An empty environments object reads as a map that is present but has no entries, and is
    // written back as such.
    const auto none = DuvranJson::Read<IntegrationChannels>(R"({"environments":{}})", DuvranJson::Lenient);
    ASSERT_TRUE(none.environments);
    EXPECT_TRUE(none.environments->empty());
    EXPECT_EQ(none.version, std::nullopt);
    // The usesChannels flag is written last and even when not given. The version at the top and
    // the one inside prod are separate values, 1.2.0 and 1.1.0 here, and neither replaces the
    // other. The undeclared zz is dropped inside an environment as well.
    const SpecCase cases[] = {
        {"empty environments", R"({"environments":{}})", R"({"environments":{},"usesChannels":false})"},
        {"latest and one environment",
         R"({"name":"billing","type":"integration","version":"1.2.0","usesChannels":true,)"
         R"("latest":{"publishes":[{"channel":"invoices"}],"reads":[],"stores":[]},)"
         R"("environments":{"prod":{"version":"1.1.0","publishes":[],"reads":[{"family":"ev","channel":"orders"}],"stores":[{"entityType":"customer"}],"zz":1}}})",
         R"({"name":"billing","type":"integration","version":"1.2.0",)"
         R"("latest":{"publishes":[{"channel":"invoices"}],"reads":[],"stores":[]},)"
         R"("environments":{"prod":{"version":"1.1.0","publishes":[],"reads":[{"family":"ev","channel":"orders"}],"stores":[{"entityType":"customer"}]}},"usesChannels":true})"},
    };
    CheckSpecCases<IntegrationChannels>(cases);
}

}  // namespace
}  // namespace duvran::contracts
