// The JSON forms of the telemetry forwarding document, the forwarders' status and the retention of
// the telemetry stores; the copy token kept out of what is printed; and real collector
// configurations carried as the document's text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/api/TelemetryRetention.h"
#include "contracts/json/Redaction.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

// Gives whole days in Ticks, so that the expected retentions below can be compared directly with
// the members that were read.
constexpr Ticks Days(int days) {
    return std::chrono::duration_cast<Ticks>(std::chrono::days(days));
}

// Of the spec's members, revision is the one with a default: it is written as 0 when absent and
// refuses null. The collector and the named secrets may be null, and are then left out, but a null
// inside the list of secrets is an entry and stays.
TEST(TelemetryForwardingSpec, TheDocumentsSpec) {
    // A case gives its name, the record to reread, the input, the mode of reading, the mode of
    // writing and the text expected back, or kRefused. Members are written in the record's order
    // and not the input's: audit moves to the front in the last case, and unknown members such as
    // yy come at the end when written leniently. A strict write drops unknown members at both
    // levels, yy in the spec and zz in audit.
    Check({
        {"revision as text", Reread<TelemetryForwardingSpec>, R"({"revision":"12"})", kLenient, kStrict,
         R"({"revision":12})"},
        {"empty", Reread<TelemetryForwardingSpec>, "{}", kLenient, kStrict, R"({"revision":0})"},
        {"revision null", Reread<TelemetryForwardingSpec>, R"({"revision":null})", kLenient, kStrict,
         kRefused},
        {"revision in capitals", Reread<TelemetryForwardingSpec>, R"({"Revision":3})", kLenient, kStrict,
         R"({"revision":3})"},
        {"revision not a number", Reread<TelemetryForwardingSpec>, R"({"revision":"seven"})", kLenient,
         kStrict, kRefused},
        {"collector and secrets null", Reread<TelemetryForwardingSpec>,
         R"({"collector":null,"namedSecrets":null})", kLenient, kStrict, R"({"revision":0})"},
        {"collector a number", Reread<TelemetryForwardingSpec>, R"({"collector":1})", kLenient, kStrict,
         kRefused},
        {"named secrets keep a null", Reread<TelemetryForwardingSpec>,
         R"({"namedSecrets":["otlp-token",null]})", kLenient, kStrict,
         R"({"revision":0,"namedSecrets":["otlp-token",null]})"},
        {"named secrets an object", Reread<TelemetryForwardingSpec>, R"({"namedSecrets":{}})", kLenient,
         kStrict, kRefused},
        {"unknown members kept, and left out strictly", Reread<TelemetryForwardingSpec>,
         R"({"audit":{"exporters":["otlp/audit"],"zz":1},"copyToken":"ct","yy":[2]})", kLenient, kLenient,
         R"({"audit":{"exporters":["otlp/audit"],"zz":1},"revision":0,"copyToken":"ct","yy":[2]})"},
        {"written strictly", Reread<TelemetryForwardingSpec>,
         R"({"namedSecrets":[],"copyToken":"ct","revision":4,"collector":"receivers: {}\n",)"
         R"("audit":{"processors":["batch"],"exporters":["otlp/audit"],"zz":1},"yy":[2]})",
         kLenient, kStrict,
         R"({"audit":{"exporters":["otlp/audit"],"processors":["batch"]},"collector":"receivers: {}\n",)"
         R"("revision":4,"copyToken":"ct","namedSecrets":[]})"},
    });
    // Round trips compare text alone, so this read looks at where the members end up in the
    // record.
    const auto spec =
        DuvranJson::Read<TelemetryForwardingSpec>(R"({"audit":{"exporters":["e"]},"yy":2})", kLenient);
    ASSERT_TRUE(spec.audit);
    // A list that wasn't given is nullopt and not an empty list. The difference shows in writing,
    // where an empty namedSecrets comes back as [] and an absent one is left out.
    EXPECT_EQ(spec.audit->processors, std::nullopt);
    // The spec's extra holds the members it has no field for, and known ones such as audit must
    // not appear there too.
    EXPECT_EQ(spec.extra, (json::Value::Object{{"yy", json::Value::Number(2)}}));
}

// The status is read as ForwardingEffective only through StatusAs, after the document itself has
// been read. A status of another form therefore doesn't stop the document from being read: for the
// plain text "applied", StatusAs answers with nothing.
TEST(TelemetryForwardingSpec, TheEffectivePartIsTheDocumentsStatus) {
    const auto document = DuvranJson::Read<Document<TelemetryForwardingSpec>>(
        R"({"kind":"telemetry-forwarding","spec":{"revision":2},"status":{"platformYaml":"receivers: {}\n","zz":1}})",
        kLenient);
    const auto effective = StatusAs<ForwardingEffective>(document);
    ASSERT_TRUE(effective);
    EXPECT_EQ(effective->platformYaml, "receivers: {}\n");
    EXPECT_FALSE(StatusAs<ForwardingEffective>(
        DuvranJson::Read<Document<TelemetryForwardingSpec>>(R"({"status":"applied"})", kLenient)));
}

// Redaction works on the parsed JSON value and takes the record type only as its guide. The
// unknown zz goes along with the token, while the known members stay in their order.
TEST(TelemetryForwardingSpec, TheCopyTokenIsTakenOutOfPrintedReplies) {
    // Reading matches names in any case, so a token under another spelling is still a token. The
    // three spellings must all give the same printed reply.
    for (const char* member : {"copyToken", "CopyToken", "COPYTOKEN"}) {
        SCOPED_TRACE(member);
        json::Value raw = json::Parse(std::string(R"({"v":3,"spec":{"collector":"a: 1.50","revision":7,")") +
                                      member + R"(":"ct","namedSecrets":["s"],"zz":1.0}})");
        // The value is changed in place, so what is written next is the redacted reply itself.
        RedactAs<Document<TelemetryForwardingSpec>>(raw);
        EXPECT_EQ(json::Write(raw),
                  R"({"v":3,"spec":{"collector":"a: 1.50","revision":7,"namedSecrets":["s"]}})");
    }
}

// A forwarder's status needs its state; the other members may be absent. The reply is first read
// into a record and checked member by member, then compared with the same reply in looser forms,
// and last written back.
TEST(ForwardingStatusReply, TheForwardersStatus) {
    // The text is already in the written form, with members in order and numbers as numbers, so it
    // can serve below as both the input and the expected output.
    constexpr const char* reply =
        R"({"collector":"0.98.0","forwarders":[{"name":"hub-1","status":{"revision":7,"state":"running",)"
        R"("since":"2026-03-01T10:00:00+00:00"}}]})";
    const auto read = DuvranJson::Read<ForwardingStatusReply>(reply, kLenient);
    EXPECT_EQ(read.auditWaiting, std::nullopt);
    ASSERT_TRUE(read.forwarders);
    ASSERT_EQ(read.forwarders->size(), 1u);
    const auto& status = read.forwarders->front()->status;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, ForwardingState::running);
    EXPECT_EQ(status->revision, 7);
    EXPECT_TRUE(status->since);
    // Members the reply didn't hold must be empty and not zero, or a forwarder that reports no
    // memory or processor use would look like one that uses none.
    EXPECT_FALSE(status->counters || status->lastLines || status->memoryBytes || status->cpu);
    // The same status in other forms equals the first: the number 2 stands for running, the
    // revision comes as text, and 12:00 at +02:00 is the same instant as 10:00 at +00:00.
    EXPECT_EQ(DuvranJson::Read<ForwardingStatusReply>(
                  R"({"collector":"0.98.0","forwarders":[{"name":"hub-1","status":{"state":2,"revision":"7",)"
                  R"("since":"2026-03-01T12:00:00+02:00"}}]})",
                  kLenient),
              read);
    Check({
        {"written back", Reread<ForwardingStatusReply>, reply, kLenient, kStrict, reply},
        {"a status without its state", Reread<ForwardingStatusReply>,
         R"({"forwarders":[{"name":"hub-1","status":{"revision":7}}]})", kLenient, kStrict, kRefused},
        {"a state no word of it", Reread<ForwardingStatusReply>,
         R"({"forwarders":[{"status":{"state":"paused"}}]})", kLenient, kStrict, kRefused},
        {"a state null", Reread<ForwardingStatus>, R"({"state":null})", kLenient, kStrict, kRefused},
        {"fell back, nulls left out", Reread<ForwardingStatus>,
         R"({"revision":null,"state":"FellBack","since":null,"memoryBytes":null,"cpu":null})", kLenient,
         kStrict, R"({"state":"fellBack"})"},
        {"counters and lines", Reread<ForwardingStatus>,
         R"({"cpu":"0.25","counters":[{"kind":"exporter","component":"otlp","signal":"logs","measure":"sent",)"
         R"("value":"12","minutes":[1,"2.5"]}],"lastLines":["{\"msg\":\"started\"}"],"state":3})",
         kLenient, kStrict,
         R"({"state":"fellBack","lastLines":["{\u0022msg\u0022:\u0022started\u0022}"],"counters":[{"kind":"exporter",)"
         R"("component":"otlp","signal":"logs","measure":"sent","value":12,"minutes":[1,2.5]}],"cpu":0.25})"},
        {"a counter's value null", Reread<ForwardingCounter>, R"({"value":null})", kLenient, kStrict,
         kRefused},
        {"no forwarder yet", Reread<ForwardingStatusReply>, R"({"auditWaiting":"40","forwarders":[]})",
         kLenient, kStrict, R"({"auditWaiting":40,"forwarders":[]})"},
    });
}

// Retentions are read from text with a unit, and a number alone is refused with or without quotes.
TEST(TelemetryRetention, DurationsOfTheStores) {
    const auto read =
        DuvranJson::Read<TelemetryRetention>(R"({"logs":"30d","metrics":"1y","traces":"7d"})", kLenient);
    EXPECT_EQ(read.logs, Days(30));
    // A year counts as a fixed 365 days, without regard to the calendar.
    EXPECT_EQ(read.metrics, Days(365));
    EXPECT_EQ(read.traces, Days(7));
    // Ninety days isn't a whole number of weeks, so it stays in days. In the last case below 720h
    // becomes 30d, as 720 / 24 = 30.
    EXPECT_EQ(DuvranJson::Write(TelemetryRetention{.metrics = Days(90)}, kStrict), R"({"metrics":"90d"})");
    // A store without a retention is left out, which keeps "not set" apart from a retention of
    // zero.
    EXPECT_EQ(DuvranJson::Write(TelemetryRetention{}, kStrict), "{}");
    Check({
        {"a number", Reread<TelemetryRetention>, R"({"logs":30})", kLenient, kStrict, kRefused},
        {"a number without its unit", Reread<TelemetryRetention>, R"({"logs":"30"})", kLenient, kStrict,
         kRefused},
        {"logs alone", Reread<TelemetryRetention>, R"({"logs":"30d","traces":null,"zz":1})", kLenient,
         kStrict, R"({"logs":"30d"})"},
        {"unknown kept leniently", Reread<TelemetryRetention>, R"({"zz":1,"logs":"720h"})", kLenient,
         kLenient, R"({"logs":"30d","zz":1})"},
    });
}

// Each real collector configuration, as the document's collector text, survives a read, a strict
// write and a second read byte for byte.
TEST(TelemetryForwardingSpec, RealCollectorConfigurationsTravelUnchanged) {
    // Counts the configurations that were really compared, so that an empty corpus can be told
    // from one that passed.
    std::size_t read = 0;
    for (const auto& path : testing::CorpusFiles("collector-configs")) {
        if (path.extension() != ".yaml" && path.extension() != ".yml") continue;
        SCOPED_TRACE(path.string());
        const std::string text = testing::ReadFile(path);
        // The writer escapes the quotes and line breaks of the YAML text, which pasting it into a
        // JSON literal would not do.
        json::Writer reply;
        reply.StartObject();
        reply.Name("kind");
        reply.String("telemetry-forwarding");
        reply.Name("spec");
        reply.StartObject();
        reply.Name("collector");
        reply.String(text);
        reply.Name("revision");
        reply.Int64(3);
        reply.EndObject();
        reply.EndObject();
        // Checked first against the file's own text: comparing only the two reads with each other
        // would miss a change that both of them make.
        const auto document = DuvranJson::Read<Document<TelemetryForwardingSpec>>(reply.Take(), kLenient);
        ASSERT_TRUE(document.spec);
        EXPECT_EQ(document.spec->collector, text);
        // The second read is strict as well, so the strict write must not leave in a member that
        // the strict read doesn't know.
        const auto again = DuvranJson::Read<Document<TelemetryForwardingSpec>>(
            DuvranJson::Write(document, kStrict), kStrict);
        EXPECT_EQ(again, document);
        ++read;
    }
    // With no file compared the loop has proved nothing, so the test reports itself as skipped
    // instead of passed.
    if (read == 0) GTEST_SKIP() << "no collector configurations at " << testing::CorpusDir();
}

}  // namespace
}  // namespace duvran::contracts
