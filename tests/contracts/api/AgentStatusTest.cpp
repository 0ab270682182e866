/*
 * Checks how an agent's status report, and the runtime entries inside it, are read from JSON,
 * written back and compared. Most checks are tables handed to CheckSpecCases: each row gives an
 * input and the text expected back, with nullptr for input that must fail and a second text where
 * undeclared members are kept. The other tests look at the values in memory: defaults, members
 * held in extra, and equality. The macros are fragments of expected JSON that the tables splice
 * between raw strings, so a change to a default or to the member order has to be made there too.
 */
#include "contracts/api/AgentStatus.h"

#include <gtest/gtest.h>

#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// The text of a default DateTimeOffset, expected wherever a report or runtime gave no time.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// Has no braces, so that a case can put buildVersion or runtimes before it and memory or
// siteTelemetry after it, as the declared order demands.
#define EMPTY_REPORT R"("cacheBytes":0,"at":")" ZERO_TIME R"(")"
// Holds only while version, camelVersion, pid and lastExitCode are absent, as they are written
// between these members. A case with another state spells the members out.
#define RUNTIME_TAIL R"("state":"unknown","restarts":0,"since":")" ZERO_TIME R"(")"

TEST(AgentStatus, ReadsAndWritesBack) {
    // A runtime or memory entry must name its deployment, and one that does not fails the whole
    // report. For a runtime, a null deploymentUid is enough: the entry reads, and is written
    // without that member. Numbers may come as text, so "12" is written as 12. In the full case
    // the telemetry gains its zero counters and maxBytes, and buildTime keeps its +01:00 offset.
    const SpecCase cases[] = {
        {"empty report", "{}", "{" EMPTY_REPORT "}"},
        {"cache bytes from text", R"({"cacheBytes":"12"})", R"({"cacheBytes":12,"at":")" ZERO_TIME R"("})"},
        {"a runtime without its deployment fails the whole report", R"({"runtimes":[{"state":"running"}]})",
         nullptr},
        {"a runtime with a null deployment reads", R"({"runtimes":[{"deploymentUid":null}]})",
         R"({"runtimes":[{)" RUNTIME_TAIL R"(}],)" EMPTY_REPORT "}"},
        {"memory without its deployment fails the whole report", R"({"memory":[{"rssBytes":1}]})", nullptr},
        {"memory figures", R"({"memory":[{"heapMaxBytes":"3","deploymentUid":"d","rssBytes":1}]})",
         "{" EMPTY_REPORT R"(,"memory":[{"deploymentUid":"d","rssBytes":1,"heapMaxBytes":3}]})"},
        {"null cache bytes fail", R"({"cacheBytes":null})", nullptr},
        {"null time fails", R"({"at":null})", nullptr},
        {"a time that is no time fails", R"({"at":"yesterday"})", nullptr},
        {"unknown members kept after the declared ones",
         R"({"zz":{"a":1.50},"siteTelemetry":{"maxBytes":5},"buildVersion":"1.2"})",
         R"({"buildVersion":"1.2",)" EMPTY_REPORT R"(,"siteTelemetry":{"maxBytes":5}})",
         R"({"buildVersion":"1.2",)" EMPTY_REPORT R"(,"siteTelemetry":{"maxBytes":5},"zz":{"a":1.50}})"},
        {"every member in order",
         R"({"siteTelemetry":{"notRunning":"off","signals":[{"refusedRecords":2,"signal":"logs","waitingSince":"2026-01-05T10:00:00+00:00"}]},)"
         R"("buildTime":"2026-01-01T00:00:00+01:00","memory":[],"at":"2026-01-05T10:00:00+00:00","cacheBytes":7,)"
         R"("runtimes":[],"buildVersion":"1.2"})",
         R"({"buildVersion":"1.2","runtimes":[],"cacheBytes":7,"at":"2026-01-05T10:00:00+00:00","memory":[],)"
         R"("buildTime":"2026-01-01T00:00:00+01:00","siteTelemetry":{"maxBytes":0,"signals":[{"signal":"logs",)"
         R"("waitingBytes":0,"capacityBytes":0,"waitingSince":"2026-01-05T10:00:00+00:00","notTakenRecords":0,)"
         R"("refusedRecords":2}],"notRunning":"off"}})"},
    };
    CheckSpecCases<AgentStatus>(cases);
}

TEST(AgentStatus, EmptyReportHoldsNothing) {
    const auto status = DuvranJson::Read<AgentStatus>("{}", DuvranJson::Lenient);
    // Equality alone would hold whatever the defaults were, since both sides get them, so the
    // members are also checked one by one.
    EXPECT_EQ(status, AgentStatus{});
    EXPECT_FALSE(status.runtimes);
    EXPECT_EQ(status.cacheBytes, 0);
    EXPECT_EQ(status.at, DateTimeOffset{});
    // One expectation for four optionals: it fails if even one of them holds a value.
    EXPECT_FALSE(status.memory || status.buildTime || status.siteTelemetry || status.extra);
}

TEST(AgentStatus, UnknownMemberIsKeptByNameAndRefusedStrictly) {
    // Both reads below use this same text, so only the options decide whether newThing is kept or
    // refused.
    constexpr const char* report = R"({"cacheBytes":1,"newThing":[true,null]})";
    const auto status = DuvranJson::Read<AgentStatus>(report, DuvranJson::Lenient);
    ASSERT_TRUE(status.extra);
    ASSERT_EQ(status.extra->size(), 1u);
    const json::Value* kept = status.extra->Find("newThing");
    // Find gives a pointer that is null when the name is missing, so this has to stop the test
    // before the dereference.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(json::Write(*kept), "[true,null]");
    EXPECT_THROW(DuvranJson::Read<AgentStatus>(report, DuvranJson::Strict), json::JsonError);
}

TEST(RuntimeStatus, ReadsAndWritesBack) {
    // A state may come as a word or a number, and is written as its word when it has one: 6
    // becomes "degraded". A number without a member, 42, survives as a number, but an unknown word
    // fails. Durations are written in a normal form: "90s" is one minute and 30 seconds, so it
    // returns as "1m30s". A null deadline or source means none, whereas a null state fails. In the
    // full case "-1", "2" and "123" are read from text, and leadership gains its defaults.
    const SpecCase cases[] = {
        {"deployment only", R"({"deploymentUid":"d"})", R"({"deploymentUid":"d",)" RUNTIME_TAIL "}"},
        {"no deployment fails", "{}", nullptr},
        {"degraded by its word", R"({"deploymentUid":"d","state":"degraded"})",
         R"({"deploymentUid":"d","state":"degraded","restarts":0,"since":")" ZERO_TIME R"("})"},
        {"degraded by its number", R"({"deploymentUid":"d","state":6})",
         R"({"deploymentUid":"d","state":"degraded","restarts":0,"since":")" ZERO_TIME R"("})"},
        {"a state no member has", R"({"deploymentUid":"d","state":42})",
         R"({"deploymentUid":"d","state":42,"restarts":0,"since":")" ZERO_TIME R"("})"},
        {"a word that names no state fails", R"({"deploymentUid":"d","state":"halted"})", nullptr},
        {"null state fails", R"({"deploymentUid":"d","state":null})", nullptr},
        {"stop deadline and its source",
         R"({"stopDeadlineSource":"agentEnvironment","stopDeadline":"90s","deploymentUid":"d"})",
         R"({"deploymentUid":"d",)" RUNTIME_TAIL
         R"(,"stopDeadline":"1m30s","stopDeadlineSource":"agentEnvironment"})"},
        {"source by its number", R"({"deploymentUid":"d","stopDeadlineSource":2})",
         R"({"deploymentUid":"d",)" RUNTIME_TAIL R"(,"stopDeadlineSource":"environment"})"},
        {"null deadline and source are none",
         R"({"deploymentUid":"d","stopDeadline":null,"stopDeadlineSource":null})",
         R"({"deploymentUid":"d",)" RUNTIME_TAIL "}"},
        {"a deadline that is a number fails", R"({"deploymentUid":"d","stopDeadline":90})", nullptr},
        {"a source no member names fails", R"({"deploymentUid":"d","stopDeadlineSource":"site"})", nullptr},
        {"every member in order",
         R"({"leadership":{"instance":"i"},"detail":"ok","since":"2026-01-05T10:00:00+00:00","lastExitCode":"-1",)"
         R"("restarts":"2","pid":"123","camelVersion":"4.8","version":"1.0","state":"running","environmentUid":"eu",)"
         R"("integrationUid":"iu","name":"n","project":"p","environment":"e","deploymentUid":"d"})",
         R"({"deploymentUid":"d","environment":"e","project":"p","name":"n","integrationUid":"iu",)"
         R"("environmentUid":"eu","state":"running","version":"1.0","camelVersion":"4.8","pid":123,"restarts":2,)"
         R"("lastExitCode":-1,"since":"2026-01-05T10:00:00+00:00","detail":"ok",)"
         R"("leadership":{"instance":"i","singleton":false,"whenHubUnreachable":"keepLeading"}})"},
        {"unknown member kept", R"({"deploymentUid":"d","zz":1})",
         R"({"deploymentUid":"d",)" RUNTIME_TAIL "}", R"({"deploymentUid":"d",)" RUNTIME_TAIL R"(,"zz":1})"},
    };
    CheckSpecCases<RuntimeStatus>(cases);
    // Looks at the enumerator itself, which the round trip above shows only as text.
    EXPECT_EQ(DuvranJson::Read<RuntimeStatus>(
                  R"({"deploymentUid":"d","stopDeadlineSource":"agentEnvironment"})", DuvranJson::Lenient)
                  .stopDeadlineSource,
              StopDeadlineSource::agentEnvironment);
    // A source can also arrive as its number, so the numeric values are part of the format: moving
    // an enumerator would change what such a report means.
    EXPECT_EQ(static_cast<int>(StopDeadlineSource::agentEnvironment), 4);
}

TEST(RuntimeStatus, LeadershipComparesByItsOwnRule) {
    // Both sides go through the same read, so that each pair differs only in its leadership.
    const auto read = [](const char* json) {
        return DuvranJson::Read<RuntimeStatus>(json, DuvranJson::Lenient);
    };
    // An undeclared member inside leadership makes no difference to equality.
    EXPECT_EQ(read(R"({"deploymentUid":"d","leadership":{"instance":"i","zz":1}})"),
              read(R"({"deploymentUid":"d","leadership":{"instance":"i"}})"));
    // An empty held list is not the same as none, so these two must differ.
    EXPECT_NE(read(R"({"deploymentUid":"d","leadership":{"held":[]}})"),
              read(R"({"deploymentUid":"d","leadership":{}})"));
}

#undef ZERO_TIME
#undef EMPTY_REPORT
#undef RUNTIME_TAIL

}  // namespace
}  // namespace duvran::contracts
