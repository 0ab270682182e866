// The JSON forms of the platform health report and of the storage, received-batch and series
// figures: what a missing or null member reads as, which values fail the whole reply, and what is
// written back.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/PlatformHealth.h"
#include "contracts/api/PlatformStorage.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// The text written for a time that was never set. It is a macro and not a constant because the
// cases join it to the raw string literals beside it, which the compiler does only with literals.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

TEST(PlatformHealth, TheReport) {
    // A row holds a label, the reread function of a type, the input, the mode for reading, the
    // mode for writing, and the text expected back or kRefused. checkedAt is a plain value: left
    // out, it takes the zero time and is still written, but a null is refused. The lists and
    // nested parts are optional, so null means absent, while an empty list is written as []. Null
    // entries inside parts and gateways keep their place. Unknown members are dropped here even
    // when both modes are lenient.
    Check({
        {"empty", Reread<PlatformHealth>, "{}", kLenient, kStrict, R"({"checkedAt":")" ZERO_TIME R"("})"},
        {"checked at null", Reread<PlatformHealth>, R"({"checkedAt":null})", kLenient, kStrict, kRefused},
        {"checked at no time", Reread<PlatformHealth>, R"({"checkedAt":"today"})", kLenient, kStrict,
         kRefused},
        {"parts null", Reread<PlatformHealth>, R"({"parts":null,"received":null})", kLenient, kStrict,
         R"({"checkedAt":")" ZERO_TIME R"("})"},
        {"parts empty", Reread<PlatformHealth>, R"({"parts":[]})", kLenient, kStrict,
         R"({"checkedAt":")" ZERO_TIME R"(","parts":[]})"},
        {"parts an object", Reread<PlatformHealth>, R"({"parts":{}})", kLenient, kStrict, kRefused},
        {"names in another case", Reread<PlatformHealth>,
         R"({"CheckedAt":"2026-03-01T10:00:00+01:00","Notes":["n"]})", kLenient, kStrict,
         R"({"checkedAt":"2026-03-01T10:00:00+01:00","notes":["n"]})"},
        {"names in another case strictly", Reread<PlatformHealth>, R"({"Parts":[]})", kStrict, kStrict,
         kRefused},
        {"unknown members passed over", Reread<PlatformHealth>,
         R"({"zz":1,"summary":{"sentence":"All well.","zz":2},"gateways":[{"instance":"i","zz":3}]})",
         kLenient, kLenient,
         R"({"checkedAt":")" ZERO_TIME
         R"(","summary":{"sentence":"All well."},"gateways":[{"instance":"i"}]})"},
        {"unknown member strictly", Reread<PlatformHealth>, R"({"zz":1})", kStrict, kStrict, kRefused},
        {"every member in order", Reread<PlatformHealth>,
         R"({"problems":[{"kind":"store-full"}],"notes":[],"received":{"copies":[],"batches":[{"signal":"logs","outcome":"ok","count":"4"}]},)"
         R"("gateways":[null],"stores":[{"name":"logs","kind":"log-store"}],"messageStorage":{"usedBytes":1},)"
         R"("summary":{"partId":"backend:1","state":"online","sentence":"s"},)"
         R"("parts":[null,{"id":"backend:1"}],"checkedAt":"2026-03-01T10:00:00+00:00"})",
         kStrict, kStrict,
         R"({"checkedAt":"2026-03-01T10:00:00+00:00","parts":[null,{"id":"backend:1"}],)"
         R"("summary":{"sentence":"s","state":"online","partId":"backend:1"},)"
         R"("messageStorage":{"usedBytes":1,"reservedBytes":0,"defaultProjectStoreBytes":0},)"
         R"("stores":[{"name":"logs","kind":"log-store"}],"gateways":[null],)"
         R"("received":{"batches":[{"signal":"logs","outcome":"ok","count":4}],"copies":[]},"notes":[],)"
         R"("problems":[{"kind":"store-full"}]})"},
    });
    // The written text can't show how an absent member is held, so this looks at the object
    // itself: after reading {} none of the eight optional members may be set.
    const auto health = DuvranJson::Read<PlatformHealth>("{}", kLenient);
    EXPECT_FALSE(health.parts || health.summary || health.messageStorage || health.stores ||
                 health.gateways || health.received || health.notes || health.problems);
}

TEST(PlatformHealth, PartsLinksAndGateways) {
    // Numbers may come as text, so "2" reads as server 2 and "12.5" as cpu 12.5, but the member's
    // type still sets the limits: 1.5 is no server, and 3000000000 is above 2147483647, the
    // largest signed 32-bit value. The reverse doesn't hold, as a number is refused where text is
    // expected, such as kind 1. usedBytes, stored and storedSince are written even when the input
    // leaves them out, and refuse null; totalBytes and served are left out when they are absent or
    // null.
    Check({
        {"a part without presence", Reread<PlatformPart>,
         R"({"id":"agent:a1","kind":"agent","state":"online"})", kLenient, kStrict,
         R"({"id":"agent:a1","kind":"agent","state":"online"})"},
        {"presence unread", Reread<PlatformPart>, R"({"presenceUnread":true,"apimPresenceUnread":false})",
         kLenient, kStrict, R"({"presenceUnread":true,"apimPresenceUnread":false})"},
        {"server as text", Reread<PlatformPart>, R"({"server":"2"})", kLenient, kStrict, R"({"server":2})"},
        {"server with a fraction", Reread<PlatformPart>, R"({"server":1.5})", kLenient, kStrict, kRefused},
        {"server beyond 32 bits", Reread<PlatformPart>, R"({"server":3000000000})", kLenient, kStrict,
         kRefused},
        {"cpu as text", Reread<PlatformPart>, R"({"cpu":"12.5"})", kLenient, kStrict, R"({"cpu":12.5})"},
        {"cpu text without a number", Reread<PlatformPart>, R"({"cpu":"busy"})", kLenient, kStrict, kRefused},
        {"started no time", Reread<PlatformPart>, R"({"started":"yesterday"})", kLenient, kStrict, kRefused},
        {"kind a number", Reread<PlatformPart>, R"({"kind":1})", kLenient, kStrict, kRefused},
        {"memory and disk", Reread<PlatformPart>,
         R"({"disk":{"freeBytes":"5","usedBytes":1},"memory":{"totalBytes":8},"links":[{"server":"hub-1","roundTripMs":"0.5"}]})",
         kLenient, kStrict,
         R"({"memory":{"usedBytes":0,"totalBytes":8},"disk":{"usedBytes":1,"freeBytes":5},)"
         R"("links":[{"server":"hub-1","roundTripMs":0.5}]})"},
        {"memory used null", Reread<PlatformMemory>, R"({"usedBytes":null})", kLenient, kStrict, kRefused},
        {"memory used 0 alone", Reread<PlatformMemory>, R"({"usedBytes":0,"totalBytes":null})", kLenient,
         kStrict, R"({"usedBytes":0})"},
        {"a link's server a number", Reread<PlatformLink>, R"({"name":"l","server":3})", kLenient, kStrict,
         kRefused},
        {"route table without served", Reread<PlatformRouteTable>, R"({"environment":"prod","served":null})",
         kLenient, kStrict, R"({"environment":"prod","stored":0,"storedSince":")" ZERO_TIME R"("})"},
        {"route table stored as text", Reread<PlatformRouteTable>, R"({"stored":"7","served":6})", kLenient,
         kStrict, R"({"stored":7,"served":6,"storedSince":")" ZERO_TIME R"("})"},
        {"route table stored null", Reread<PlatformRouteTable>, R"({"stored":null})", kLenient, kStrict,
         kRefused},
        {"route table since null", Reread<PlatformRouteTable>, R"({"storedSince":null})", kLenient, kStrict,
         kRefused},
        {"gateway tables keep a null", Reread<PlatformGateway>,
         R"({"routeTables":[null,{"environment":"dev","stored":1}],"unmatchedPerMinute":"2"})", kLenient,
         kStrict,
         R"({"unmatchedPerMinute":2,"routeTables":[null,{"environment":"dev","stored":1,"storedSince":")" ZERO_TIME
         R"("}]})"},
    });
    // A table built in code must write the same defaults as one read from JSON: stored as 0 and
    // the zero time, with the unset served left out.
    EXPECT_EQ(DuvranJson::Write(PlatformRouteTable{.environment = "prod"}, kStrict),
              R"({"environment":"prod","stored":0,"storedSince":")" ZERO_TIME R"("})");
    const auto part = DuvranJson::Read<PlatformPart>(R"({"id":"backend:1"})", kLenient);
    // Absent has to stay apart from false: the rows above write a false flag back as false, so a
    // part that doesn't mention presence must give nullopt here and not false.
    EXPECT_EQ(part.presenceUnread, std::nullopt);
    EXPECT_EQ(part.apimPresenceUnread, std::nullopt);
    // Checks the number held in memory as well as the text written. Exact comparison works because
    // 12.5 has an exact binary form.
    EXPECT_EQ(DuvranJson::Read<PlatformPart>(R"({"cpu":"12.5"})", kLenient).cpu, 12.5);
}

TEST(PlatformStorage, RetentionOfTheTelemetryStores) {
    // Four spellings of one state: the word in two cases, the number 1, and the same number as
    // text. The quotes inside the raw literals belong to the JSON.
    for (const char* state : {R"("applying")", R"("Applying")", "1", R"("1")"}) {
        SCOPED_TRACE(state);
        // The value goes in unchanged, so 1 gives {"retentionState":1}, while the last spelling
        // gives {"retentionState":"1"}.
        const std::string json = std::string(R"({"retentionState":)") + state + "}";
        const auto store = DuvranJson::Read<PlatformStore>(json, kLenient);
        EXPECT_EQ(store.retentionState, RetentionState::applying);
        // Whichever spelling was read, the lower-case word is written, so the spelling of the
        // input is not kept.
        EXPECT_EQ(DuvranJson::Write(store, kStrict), R"({"retentionState":"applying"})");
    }
    // Durations are rewritten in their largest fitting unit: 7d comes back as 1w, but 30d stays
    // 30d and isn't split into 4w2d. The state number 2 comes back as its word, failed, and a word
    // that names no state is refused, not read as some default. Null for the state, the set
    // duration or the error means absent, so that row writes {}. A false capReached is still
    // written, because it was given.
    Check({
        {"failed by word and number read alike", Reread<PlatformStore>, R"({"retentionState":2})", kLenient,
         kStrict, R"({"retentionState":"failed"})"},
        {"state null", Reread<PlatformStore>,
         R"({"retentionState":null,"retentionSet":null,"retentionError":null})", kLenient, kStrict, "{}"},
        {"state no word of it", Reread<PlatformStore>, R"({"retentionState":"paused"})", kLenient, kStrict,
         kRefused},
        {"retention", Reread<PlatformStore>, R"({"retention":"7d","retentionSet":"30d","capReached":false})",
         kLenient, kStrict, R"({"retention":"1w","capReached":false,"retentionSet":"30d"})"},
        {"three members alone", Reread<PlatformStore>,
         R"({"sizeBytes":"10","kind":"log-store","name":"logs"})", kLenient, kStrict,
         R"({"name":"logs","kind":"log-store","sizeBytes":10})"},
    });
    // The two refusals need different messages. A JSON number is the wrong kind of value, so the
    // message asks for text.
    EXPECT_EQ(RefusalOf<PlatformStore>(R"({"retention":30})"),
              "A duration is written as text, such as 30s or 7d.");
    // Here the kind is right but the unit is missing, so the message quotes the text back and
    // lists the units in the order they must be written.
    EXPECT_EQ(RefusalOf<PlatformStore>(R"({"retentionSet":"30"})"),
              "'30' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, "
              "largest "
              "first, such as 1d for a day or 1h30m.");
}

TEST(PlatformStorage, FiguresAndSeries) {
    // Byte figures and counts are plain integers: left out, they are written as 0, and null or a
    // fraction is refused. budgetBytes, servers and daysToFull are optional, and daysToFull may be
    // negative and fractional, as -1.5 shows. A null in the list of servers keeps its place. The
    // server number is held to 32 bits, so 4294967296, which is 2 to the 32, is refused. The count
    // is wider: 9007199254740993 is 2 to the 53 plus 1, which a double would round to
    // 9007199254740992, so getting it back unchanged shows that it never passes through one.
    Check({
        {"empty store use", Reread<PlatformStoreUse>, "{}", kLenient, kStrict,
         R"({"usedBytes":0,"sizeBytes":0})"},
        {"used bytes as text", Reread<PlatformStoreUse>, R"({"usedBytes":"1024"})", kLenient, kStrict,
         R"({"usedBytes":1024,"sizeBytes":0})"},
        {"used bytes with a fraction", Reread<PlatformStoreUse>, R"({"usedBytes":1024.5})", kLenient, kStrict,
         kRefused},
        {"used bytes null", Reread<PlatformMessageStorage>, R"({"usedBytes":null})", kLenient, kStrict,
         kRefused},
        {"names in any case fill one member", Reread<PlatformMessageStorage>, R"({"UsedBytes":3,"zz":1})",
         kLenient, kStrict, R"({"usedBytes":3,"reservedBytes":0,"defaultProjectStoreBytes":0})"},
        {"no budget", Reread<PlatformMessageStorage>, R"({"budgetBytes":null,"servers":null})", kLenient,
         kStrict, R"({"usedBytes":0,"reservedBytes":0,"defaultProjectStoreBytes":0})"},
        {"a data server", Reread<PlatformMessageStorage>,
         R"({"daysToFull":-1.5,"servers":[{"server":1,"roomForProjects":"4"},null]})", kLenient, kStrict,
         R"({"usedBytes":0,"reservedBytes":0,"defaultProjectStoreBytes":0,)"
         R"("servers":[{"server":1,"reservedBytes":0,"storedBytes":0,"roomForProjects":4},null],"daysToFull":-1.5})"},
        {"a data server beyond 32 bits", Reread<PlatformDataServer>, R"({"server":4294967296})", kLenient,
         kStrict, kRefused},
        {"a data server null", Reread<PlatformDataServer>, R"({"server":null})", kLenient, kStrict, kRefused},
        {"count beyond 2 to the 53", Reread<PlatformBatches>, R"({"count":9007199254740993})", kLenient,
         kStrict, R"({"count":9007199254740993})"},
        {"count 0 written", Reread<PlatformBatches>, R"({"signal":"traces","sender":null})", kLenient,
         kStrict, R"({"signal":"traces","count":0})"},
        {"count null", Reread<PlatformSeriesCount>, R"({"count":null})", kLenient, kStrict, kRefused},
        {"empty series", Reread<PlatformSeries>, "{}", kLenient, kStrict, "{}"},
        {"series", Reread<PlatformSeries>,
         R"({"limit":"100","topServices":[{"name":"shop","count":"7"}],"kept":9})", kLenient, kStrict,
         R"({"topServices":[{"name":"shop","count":7}],"kept":9,"limit":100})"},
    });
    // The same figure given as text must take an equally exact path, so reading it as a double
    // first would fail here.
    EXPECT_EQ(DuvranJson::Read<PlatformBatches>(R"({"count":"9007199254740993"})", kLenient).count,
              9007199254740993LL);
}

}  // namespace
}  // namespace duvran::contracts
