// The runtime spec and the replies that hold it or compare it with what an agent runs: the desired
// view and the drift rows; and the launch defaults every runtime starts from.
#include "contracts/api/RuntimeSpec.h"

#include <gtest/gtest.h>

#include "contracts/api/AgentDesired.h"
#include "contracts/api/AgentDiff.h"
#include "contracts/specs/LaunchDefaults.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

// The four uids a spec can't be read without. The braces are left out so that a case can put other
// members before or after them, as the case with every member does.
#define IDS R"("uid":"u","environmentUid":"e","projectUid":"p","integrationUid":"i")"
// What is written for members the input leaves out, in the order of writing. It has no comma at
// either end, so each case adds its own. version isn't part of it, because that has no default
// text, and neither is traceSampling, which is left out when unset.
#define DEFAULTS                                                                           \
    R"("javaMin":0,"memoryMb":0,"state":"unknown","restartNonce":0,"startOffline":false,)" \
    R"("jvmTelemetry":false,"singleton":false,"whenHubUnreachable":"keepLeading","offlineStartMaxAge":"0s")"
// The full text of a spec at version 1.0 that differs from the defaults only in its state.
// DEFAULTS can't be used for this because it fixes the state as unknown. The argument must be a
// string literal, since it is joined to the pieces around it.
#define WITH_STATE(state)                                                                                \
    "{" IDS R"(,"version":"1.0","javaMin":0,"memoryMb":0,"state":")" state R"(","restartNonce":0,)"      \
    R"("startOffline":false,"jvmTelemetry":false,"singleton":false,"whenHubUnreachable":"keepLeading",)" \
    R"("offlineStartMaxAge":"0s"})"

TEST(RuntimeSpec, ReadsAndWritesBack) {
    // The four uids and version must appear in the input, yet a null version counts as appearing:
    // it reads, and is then left out of the output. Members with a default may be missing but not
    // null, as the restart nonce shows. A trace sampling of 0 is written because it was given,
    // while an unset one is not. A state reads from its word or its number, 2 being stopped, and
    // is written as its word. An age must be text and is rewritten in its largest units: 36h is
    // 24h and 12h, so it becomes 1d12h.
    const SpecCase cases[] = {
        {"the five that must appear", "{" IDS R"(,"version":"1.0"})",
         "{" IDS R"(,"version":"1.0",)" DEFAULTS "}"},
        {"without version", "{" IDS "}", nullptr},
        {"without uid", R"({"environmentUid":"e","projectUid":"p","integrationUid":"i","version":"1.0"})",
         nullptr},
        {"version null counts as present", "{" IDS R"(,"version":null})", "{" IDS "," DEFAULTS "}"},
        {"restart nonce from text", "{" IDS R"(,"version":"1.0","restartNonce":"7"})",
         "{" IDS R"(,"version":"1.0","javaMin":0,"memoryMb":0,"state":"unknown","restartNonce":7,)"
         R"("startOffline":false,"jvmTelemetry":false,"singleton":false,"whenHubUnreachable":"keepLeading",)"
         R"("offlineStartMaxAge":"0s"})"},
        {"stopped by its word", "{" IDS R"(,"version":"1.0","state":"stopped"})", WITH_STATE("stopped")},
        {"stopped by its number", "{" IDS R"(,"version":"1.0","state":2})", WITH_STATE("stopped")},
        {"a word that names no state fails", "{" IDS R"(,"version":"1.0","state":"halted"})", nullptr},
        {"null restart nonce fails", "{" IDS R"(,"version":"1.0","restartNonce":null})", nullptr},
        {"a trace sampling of 0", "{" IDS R"(,"version":"1.0","traceSampling":0})",
         "{" IDS R"(,"version":"1.0",)" DEFAULTS R"(,"traceSampling":0})"},
        {"a trace sampling from text", "{" IDS R"(,"version":"1.0","traceSampling":"0.25"})",
         "{" IDS R"(,"version":"1.0",)" DEFAULTS R"(,"traceSampling":0.25})"},
        {"an age that is a number fails", "{" IDS R"(,"version":"1.0","offlineStartMaxAge":60})", nullptr},
        {"unknown member dropped", "{" IDS R"(,"version":"1.0","zz":1})",
         "{" IDS R"(,"version":"1.0",)" DEFAULTS "}", "{" IDS R"(,"version":"1.0",)" DEFAULTS "}"},
        {"every member in order",
         R"({"traceSampling":0.5,"offlineStartMaxAge":"36h","whenHubUnreachable":"standDown","singleton":true,)"
         R"("jvmTelemetry":true,"trustedCertificates":["pem"],"jvmOptions":["-Xmx1g"],"runtime":"camel-main",)"
         R"("startOffline":true,"secretNames":["s"],"variableNames":["v"],"restartNonce":3,"state":"started",)"
         R"("memoryMb":512,"javaMin":"17","camelVersion":"4.8.0","bundleDigest":"sha256:ab","version":"1.0",)"
         R"("integrationUid":"i","projectUid":"p","environmentUid":"e","uid":"u","name":"n","project":"pn",)"
         R"("environment":"dev"})",
         R"({"environment":"dev","project":"pn","name":"n",)" IDS
         R"(,"version":"1.0","bundleDigest":"sha256:ab",)"
         R"("camelVersion":"4.8.0","javaMin":17,"memoryMb":512,"state":"started","restartNonce":3,)"
         R"("variableNames":["v"],"secretNames":["s"],"startOffline":true,"runtime":"camel-main",)"
         R"("jvmOptions":["-Xmx1g"],"trustedCertificates":["pem"],"jvmTelemetry":true,"singleton":true,)"
         R"("whenHubUnreachable":"standDown","offlineStartMaxAge":"1d12h","traceSampling":0.5})"},
    };
    CheckSpecCases<RuntimeSpec>(cases);
    // The lenient cases above drop the same unknown member; only the strict read turns it into a
    // failure.
    EXPECT_THROW(DuvranJson::Read<RuntimeSpec>("{" IDS R"(,"version":"1.0","zz":1})", DuvranJson::Strict),
                 json::JsonError);
}

TEST(RuntimeSpec, TheFiveAloneReadAsTheDefaults) {
    // Uses the smallest input that reads: the uids and a null version. The result must equal a
    // spec built in code from the uids alone, so the defaults of the struct and those of the
    // reader can't drift apart.
    const auto spec = DuvranJson::Read<RuntimeSpec>("{" IDS R"(,"version":null})", DuvranJson::Lenient);
    EXPECT_EQ(spec,
              (RuntimeSpec{.uid = "u", .environmentUid = "e", .projectUid = "p", .integrationUid = "i"}));
    // The null satisfies the rule that version must appear, but it leaves no value behind, so code
    // that uses the version has to test it first.
    EXPECT_FALSE(spec.version);
    EXPECT_FALSE(spec.traceSampling);
}

TEST(AgentDesiredView, ReadsAndWritesBack) {
    // The view has two lists named runtimes: one inside desired with the specs, and one beside it
    // with details by deployment uid. They aren't matched on reading, so details for d9 stay
    // although desired lists no runtime. A spec without its uids fails the whole view, not just
    // its own entry. An absent revision is written as 0, while a null one is refused.
    const SpecCase cases[] = {
        {"empty view", "{}", "{}"},
        {"revision from text", R"({"desired":{"revision":"7"}})", R"({"desired":{"revision":7}})"},
        {"null revision fails", R"({"desired":{"revision":null}})", nullptr},
        {"a runtime without its uids fails the view", R"({"desired":{"runtimes":[{"version":"1"}]}})",
         nullptr},
        {"details for a runtime that is not there stay",
         R"({"runtimes":[{"matchedRequirements":[{"value":"linux","identifier":"os"}],"deploymentUid":"d9"}],)"
         R"("desired":{"storeGeneration":"g","runtimes":[],"revision":2}})",
         R"({"desired":{"revision":2,"runtimes":[],"storeGeneration":"g"},)"
         R"("runtimes":[{"deploymentUid":"d9","matchedRequirements":[{"identifier":"os","value":"linux"}]}]})"},
        {"unknown members dropped", R"({"zz":1,"desired":{"zz":2}})", R"({"desired":{"revision":0}})",
         R"({"desired":{"revision":0}})"},
    };
    CheckSpecCases<AgentDesiredView>(cases);
    // Looks at the number held in memory, since the cases above compare only the written text.
    const auto view =
        DuvranJson::Read<AgentDesiredView>(R"({"desired":{"revision":"7"}})", DuvranJson::Lenient);
    ASSERT_TRUE(view.desired);
    EXPECT_EQ(view.desired->revision, 7);
}

TEST(AgentDiff, ReadsAndWritesBack) {
// The two states are written for a row even when the input gives neither, so a row read from {}
// isn't written as {}.
#define ROW_TAIL R"("desiredState":"unknown","actualState":"unknown")"
    // States go by word or number here too: 5 is running and 1 is started. Both default to
    // unknown, but null or a word that names no state fails the reply. A row may be stopped
    // without a desired version, so code that goes through the rows can't count on one. Unknown
    // members are dropped from the rows and from the reply around them.
    const SpecCase cases[] = {
        {"no rows", R"({"rows":[]})", R"({"rows":[]})"},
        {"rows absent", "{}", "{}"},
        {"actual state by its number", R"({"rows":[{"actualState":5}]})",
         R"({"rows":[{"desiredState":"unknown","actualState":"running"}]})"},
        {"stopped without a version", R"({"rows":[{"desiredState":"stopped","deploymentUid":"d"}]})",
         R"({"rows":[{"deploymentUid":"d","desiredState":"stopped","actualState":"unknown"}]})"},
        {"null actual state fails", R"({"rows":[{"actualState":null}]})", nullptr},
        {"a word that names no state fails", R"({"rows":[{"actualState":"halted"}]})", nullptr},
        {"every member in order",
         R"({"rows":[{"detail":"x","actualState":"absent","actualVersion":"0.9","desiredState":1,)"
         R"("desiredVersion":"1.0","outcome":"version-differs","environmentUid":"eu","integrationUid":"iu",)"
         R"("name":"n","project":"p","environment":"e","deploymentUid":"d","zz":1}]})",
         R"({"rows":[{"deploymentUid":"d","environment":"e","project":"p","name":"n","integrationUid":"iu",)"
         R"("environmentUid":"eu","outcome":"version-differs","desiredVersion":"1.0","desiredState":"started",)"
         R"("actualVersion":"0.9","actualState":"absent","detail":"x"}]})"},
        {"unknown member dropped", R"({"rows":[{"zz":1}],"yy":2})", R"({"rows":[{)" ROW_TAIL "}]}",
         R"({"rows":[{)" ROW_TAIL "}]}"},
    };
#undef ROW_TAIL
    CheckSpecCases<AgentDiff>(cases);
    const auto absent = DuvranJson::Read<AgentDiff>("{}", DuvranJson::Lenient);
    const auto empty = DuvranJson::Read<AgentDiff>(R"({"rows":[]})", DuvranJson::Lenient);
    // Absent rows and an empty list must stay apart in memory, just as they are written
    // differently, as {} and {"rows":[]}.
    EXPECT_FALSE(absent.rows);
    ASSERT_TRUE(empty.rows);
    EXPECT_TRUE(empty.rows->empty());
    // Reads a row on its own, without the reply around it, to check the state value itself and,
    // below, its default.
    const auto row = DuvranJson::Read<AgentDiffRow>(R"({"actualState":5})", DuvranJson::Lenient);
    EXPECT_EQ(row.actualState, RuntimeState::running);
    EXPECT_EQ(DuvranJson::Read<AgentDiffRow>("{}", DuvranJson::Lenient).actualState, RuntimeState::unknown);
}

TEST(LaunchDefaults, KeepsThePropertyOrderAndUnknownMembersLeniently) {
    // Serves as the input and also as the text expected from the lenient write at the end, so its
    // members must stand in the order they are written, with the unknown x last.
    constexpr const char* stored =
        R"({"properties":{"camel.main.shutdownTimeout":"90","a":"1"},"jvmOptions":["-Xmx512m"],"x":1})";
    const auto defaults = DuvranJson::Read<LaunchDefaults>(stored, DuvranJson::Lenient);
    ASSERT_TRUE(defaults.properties);
    std::vector<std::string> keys;
    // The longer key was stored first and sorts after a, so a container that sorts its keys would
    // give them the other way round and fail.
    for (const auto& [key, value] : *defaults.properties) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"camel.main.shutdownTimeout", "a"}));
    ASSERT_TRUE(defaults.extra);
    // The unknown member is kept beside the known ones, where it can be looked up by name.
    EXPECT_NE(defaults.extra->Find("x"), nullptr);
    // The strict write leaves x out although it is still held, so strict text can't be used to
    // store the defaults again without losing it.
    EXPECT_EQ(DuvranJson::Write(defaults, DuvranJson::Strict),
              R"({"properties":{"camel.main.shutdownTimeout":"90","a":"1"},"jvmOptions":["-Xmx512m"]})");
    // The lenient write must give the stored text back character for character, with the property
    // order and the unknown member kept.
    EXPECT_EQ(DuvranJson::Write(defaults, DuvranJson::Lenient), stored);
}

#undef IDS
#undef DEFAULTS
#undef WITH_STATE

}  // namespace
}  // namespace duvran::contracts
