// The JSON forms of a project's telemetry purge, the hub's stored purge record and the erasure
// preview of a retention change.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/Document.h"
#include "contracts/api/TelemetryPurge.h"
#include "contracts/api/TelemetryRetention.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// The text written for a time that was never given. It is a macro because adjacent string literals
// are joined at compile time, which lets it stand between the raw string pieces of the expected
// replies.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

// A purge that gives only its project reads as running and started at the zero time, with the rest
// empty. The test checks these defaults in the record first and then in the written reply.
TEST(ProjectTelemetryPurge, ReadsThePurgeRoute) {
    const auto purge = DuvranJson::Read<ProjectTelemetryPurge>(R"({"project":"p"})", kLenient);
    EXPECT_EQ(purge, (ProjectTelemetryPurge{.project = "p"}));
    EXPECT_EQ(purge.state, TelemetryPurgeState::running);
    EXPECT_EQ(purge.startedAt, DateTimeOffset{});
    // A finish time or an erased count must not appear by default, since the purge would then look
    // further along than it is.
    EXPECT_FALSE(purge.finishedAt || purge.store || purge.stores || purge.detail || purge.commands ||
                 purge.erased);

    const auto waiting = DuvranJson::Read<ProjectTelemetryPurge>(
        R"({"state":"waiting","detail":"The log store is unreachable.","commands":["duvran platform health","x"]})",
        kLenient);
    EXPECT_EQ(waiting.state, TelemetryPurgeState::waiting);
    // The entries of the list are optional texts, because a list may hold nulls and these are kept
    // apart from empty text.
    EXPECT_EQ(waiting.commands, (std::vector<std::optional<std::string>>{"duvran platform health", "x"}));
    EXPECT_FALSE(waiting.finishedAt || waiting.store || waiting.erased);

    // State and startedAt are written even when absent from the input, and both refuse null; a
    // null finishedAt is simply left out. A null in the list of stores stays, as it is an entry
    // and not a missing member. A store without a state is pending. In the erased counts a traces
    // of 0 is written because it was given, while the null metrics is not. The unknown zz is
    // dropped even by a lenient write, unlike in the stored record below.
    Check({
        {"only a project", Reread<ProjectTelemetryPurge>, R"({"project":"p"})", kLenient, kStrict,
         R"({"project":"p","state":"running","startedAt":")" ZERO_TIME R"("})"},
        {"state as a number", Reread<ProjectTelemetryPurge>, R"({"state":2})", kLenient, kStrict,
         R"({"state":"finished","startedAt":")" ZERO_TIME R"("})"},
        {"state null", Reread<ProjectTelemetryPurge>, R"({"state":null})", kLenient, kStrict, kRefused},
        {"state no word of it", Reread<ProjectTelemetryPurge>, R"({"state":"paused"})", kLenient, kStrict,
         kRefused},
        {"started null", Reread<ProjectTelemetryPurge>, R"({"startedAt":null})", kLenient, kStrict, kRefused},
        {"finished null left out", Reread<ProjectTelemetryPurge>,
         R"({"finishedAt":null,"startedAt":"2026-03-01T10:00:00+00:00","zz":1})", kLenient, kLenient,
         R"({"state":"running","startedAt":"2026-03-01T10:00:00+00:00"})"},
        {"a null store kept", Reread<ProjectTelemetryPurge>, R"({"stores":[null]})", kLenient, kStrict,
         R"({"state":"running","startedAt":")" ZERO_TIME R"(","stores":[null]})"},
        {"the store being erased", Reread<ProjectTelemetryPurge>,
         R"({"store":"logs","stores":[{"store":"logs","state":"Erasing","rows":"12"},{"store":"metrics","rows":null}]})",
         kLenient, kStrict,
         R"({"state":"running","startedAt":")" ZERO_TIME
         R"(","store":"logs","stores":[{"store":"logs","state":"erasing","rows":12},{"store":"metrics","state":"pending"}]})"},
        {"a store state null", Reread<ProjectTelemetryPurgeStore>, R"({"state":null})", kLenient, kStrict,
         kRefused},
        {"erased counts", Reread<ProjectTelemetryPurge>,
         R"({"state":"finished","erased":{"project":"p","logLines":"12","metrics":null,"traces":0}})",
         kLenient, kStrict,
         R"({"state":"finished","startedAt":")" ZERO_TIME
         R"(","erased":{"project":"p","logLines":12,"traces":0}})"},
        {"log lines as text", Reread<ProjectTelemetryPurged>, R"({"logLines":"12"})", kLenient, kStrict,
         R"({"logLines":12})"},
        {"log lines with a fraction", Reread<ProjectTelemetryPurged>, R"({"logLines":1.5})", kLenient,
         kStrict, kRefused},
    });
    // The counts not set in the record are left out and not written as 0, so a reader can tell
    // "not counted" from "none erased".
    EXPECT_EQ(DuvranJson::Write(ProjectTelemetryPurged{.project = "p", .logLines = 3}, kStrict),
              R"({"project":"p","logLines":3})");
}

// The stored record carries members it has no field for through a lenient read and write, so
// rewriting it that way doesn't lose them. A strict write leaves them out, and a strict read
// refuses the whole text.
TEST(TelemetryPurgeSpec, TheStoredRecordKeepsWhatItDoesNotKnow) {
    // The member zone is the unknown one here; name, state and rows are known, as the strict write
    // below shows by keeping them.
    constexpr const char* store = R"({"name":"logs","state":"erasing","rows":{"a":5},"zone":"x"})";
    // Unknown members return at the level they came from: yy stays last inside erased and zz last
    // in the spec. Row counts must be whole, so 0.5 is refused. Task ids keep the order of the
    // input, b before a, and aren't sorted. A fault given as the number 1 is written as erasesOff,
    // and its missing time as the zero time. The document adds its own defaults, v as 0 and both
    // its times as the zero time.
    Check({
        {"store written back leniently", Reread<TelemetryPurgeStore>, store, kLenient, kLenient, store},
        {"store written strictly", Reread<TelemetryPurgeStore>, store, kLenient, kStrict,
         R"({"name":"logs","state":"erasing","rows":{"a":5}})"},
        {"store read strictly", Reread<TelemetryPurgeStore>, store, kStrict, kStrict, kRefused},
        {"rows not whole", Reread<TelemetryPurgeStore>, R"({"rows":{"a":0.5}})", kLenient, kStrict, kRefused},
        {"task ids", Reread<TelemetryPurgeStore>, R"({"taskIds":{"b":"t-2","a":"t-1"},"rows":null})",
         kLenient, kStrict, R"({"state":"pending","taskIds":{"b":"t-2","a":"t-1"}})"},
        {"empty spec", Reread<TelemetryPurgeSpec>, "{}", kLenient, kStrict,
         R"({"startedAt":")" ZERO_TIME R"(","state":"running"})"},
        {"spec in order with its unknown members last", Reread<TelemetryPurgeSpec>,
         R"({"zz":1,"owner":"o","erased":{"traces":"2","yy":3},"fault":{"kind":1,"words":"w"},)"
         R"("stores":[null,{"name":"metrics"}],"node":"n","project":"p"})",
         kLenient, kLenient,
         R"({"project":"p","startedAt":")" ZERO_TIME R"(","node":"n","state":"running",)"
         R"("stores":[null,{"name":"metrics","state":"pending"}],)"
         R"("fault":{"kind":"erasesOff","at":")" ZERO_TIME R"(","words":"w"},"erased":{"traces":2,"yy":3},)"
         R"("owner":"o","zz":1})"},
        {"fault at null", Reread<TelemetryPurgeFault>, R"({"at":null})", kLenient, kStrict, kRefused},
        {"fault kind null", Reread<TelemetryPurgeFault>, R"({"kind":null})", kLenient, kStrict, kRefused},
        {"document", Reread<Document<TelemetryPurgeSpec>>,
         R"({"kind":"telemetry-purge","spec":{"project":"p","zz":1}})", kLenient, kStrict,
         R"({"v":0,"kind":"telemetry-purge","createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME
         R"(","spec":{"project":"p","startedAt":")" ZERO_TIME R"(","state":"running"}})"},
    });
    const auto spec = DuvranJson::Read<TelemetryPurgeSpec>(R"({"project":"p","zz":[1]})", kLenient);
    EXPECT_FALSE(spec.fault || spec.finishedAt || spec.erased || spec.owner);
    // The unknown value is kept as parsed JSON with its structure, here a list, and not as text.
    EXPECT_EQ(spec.extra, (json::Value::Object{{"zz", json::Parse("[1]")}}));
}

// The preview shows, for a store, the running retention beside the new one and what would be
// erased. Both durations are written in the grammar's own form, so 7d comes back as 1w while 30d,
// no whole number of weeks, stays. The null entry in the list is kept, and a null list is left
// out.
TEST(TelemetryErasure, ThePreviewOfAShorterRetention) {
    Check({
        {"a store and a null", Reread<TelemetryErasure>,
         R"({"stores":[{"store":"logs","running":"30d","retention":"7d","erasedBefore":"2026-02-22T00:00:00+00:00",)"
         R"("records":"1200","line":"1,200 log lines would be erased."},null],"zz":1})",
         kLenient, kLenient,
         R"({"stores":[{"store":"logs","running":"30d","retention":"1w","erasedBefore":"2026-02-22T00:00:00+00:00",)"
         R"("records":1200,"line":"1,200 log lines would be erased."},null]})"},
        {"stores null", Reread<TelemetryErasure>, R"({"stores":null})", kLenient, kStrict, "{}"},
        {"a retention that is no duration", Reread<TelemetryErasure>, R"({"stores":[{"retention":7}]})",
         kLenient, kStrict, kRefused},
    });
}

}  // namespace
}  // namespace duvran::contracts
