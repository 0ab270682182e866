/*
 * Pins how the integration and kamelet records turn JSON text into fields and back into text. The
 * first tests read replies directly and look at single fields, while a table run by CheckSpecCases
 * compares whole texts. A member can be missing, null or given, and the cases keep those apart,
 * because a missing member may take a default where a null one is dropped or refused. The last
 * test sends real kamelet files through a write and a read and expects the same text back.
 */
#include "contracts/specs/IntegrationSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

// The text written for a spec that was given nothing: the three members that have a default
// appear, and the absent ones are left out rather than written as null.
constexpr const char* kBare = R"({"startOffline":true,"runtime":"camel-main","editableInBrowser":false})";

// Gives only type, labels, requirements and an undeclared variableDefaults, so each other field
// asserted here shows what a missing member becomes.
TEST(IntegrationSpec, ReplyWithoutOptionalMembersTakesTheDeclaredDefaults) {
    const auto spec = DuvranJson::Read<IntegrationSpec>(
        R"({"type":"integration","labels":{},"requirements":[],"variableDefaults":{}})", DuvranJson::Lenient);
    EXPECT_EQ(spec.type, "integration");
    EXPECT_TRUE(spec.startOffline);
    EXPECT_EQ(spec.runtime, "camel-main");
    EXPECT_FALSE(spec.editableInBrowser);
    // A missing source is undefined, which differs from a JSON null.
    EXPECT_TRUE(spec.source.IsUndefined());
    EXPECT_EQ(spec.labels, json::OrderedMap<std::optional<std::string>>{});
    EXPECT_EQ(spec.requirements, std::vector<std::optional<Capability>>{});
    // One assertion covers twelve members, so a failure doesn't say which of them was set. It
    // includes extra, so variableDefaults must not be collected as an unknown member.
    EXPECT_FALSE(spec.description || spec.latestVersion || spec.declaredVersion || spec.camelVersion ||
                 spec.bundleRetention || spec.dependencies || spec.kamelets || spec.jvm || spec.singleton ||
                 spec.whenHubUnreachable || spec.delivery || spec.extra);
}

TEST(IntegrationSpec, MembersReadAndWriteBack) {
    // Numbers may come as text, so keepVersions "3" is written as 3, yet the flag startOffline
    // refuses the text "true". Durations are written in normal form: 90m is 60 + 30 minutes and
    // comes back as 1h30m. An enum is read by name or number, so 1 and "standDown" both write
    // "standDown". A null runtime drops the member instead of restoring camel-main. The source is
    // kept raw, so 1.50 keeps its final zero and z stays ahead of a.
    const SpecCase cases[] = {
        {"empty object", "{}", kBare},
        {"null runtime is absent, not the default", R"({"runtime":null})",
         R"({"startOffline":true,"editableInBrowser":false})"},
        {"null startOffline fails", R"({"startOffline":null})", nullptr},
        {"text startOffline fails", R"({"startOffline":"true"})", nullptr},
        {"flags given", R"({"startOffline":false,"editableInBrowser":true})",
         R"({"startOffline":false,"runtime":"camel-main","editableInBrowser":true})"},
        {"null keepVersions fails", R"({"bundleRetention":{"keepVersions":null}})", nullptr},
        {"retention with an age", R"({"bundleRetention":{"keepVersions":"3","maxAge":"90m"}})",
         R"({"startOffline":true,"bundleRetention":{"keepVersions":3,"maxAge":"1h30m"},"runtime":"camel-main","editableInBrowser":false})"},
        {"standDown by name", R"({"whenHubUnreachable":"standDown"})",
         R"({"startOffline":true,"runtime":"camel-main","whenHubUnreachable":"standDown","editableInBrowser":false})"},
        {"standDown by number", R"({"whenHubUnreachable":1})",
         R"({"startOffline":true,"runtime":"camel-main","whenHubUnreachable":"standDown","editableInBrowser":false})"},
        {"unknown word fails", R"({"whenHubUnreachable":"leave"})", nullptr},
        {"null whenHubUnreachable is absent", R"({"whenHubUnreachable":null,"singleton":null})", kBare},
        {"source array kept", R"({"source":[1]})",
         R"({"source":[1],"startOffline":true,"runtime":"camel-main","editableInBrowser":false})"},
        {"source null kept as null", R"({"source":null})",
         R"({"source":null,"startOffline":true,"runtime":"camel-main","editableInBrowser":false})"},
        {"source object kept in order", R"({"source":{"z":1.50,"a":{"files":[]}}})",
         R"({"source":{"z":1.50,"a":{"files":[]}},"startOffline":true,"runtime":"camel-main","editableInBrowser":false})"},
        {"unknown member kept only by the lenient write", R"({"newThing":{"k":[1,2.50]},"type":"mft"})",
         R"({"type":"mft","startOffline":true,"runtime":"camel-main","editableInBrowser":false})",
         R"({"type":"mft","startOffline":true,"runtime":"camel-main","editableInBrowser":false,"newThing":{"k":[1,2.50]}})"},
        {"null elements stay null", R"({"labels":{"a":null},"requirements":[null],"kamelets":[null,"k"]})",
         R"({"labels":{"a":null},"requirements":[null],"startOffline":true,"runtime":"camel-main","kamelets":[null,"k"],"editableInBrowser":false})"},
        {"members in declaration order",
         R"({"editableInBrowser":true,"requirements":[{"identifier":"os","value":"linux"}],"type":"schedule","labels":{"b":"1","a":"2"},"jvm":{"telemetry":"on"},"kamelets":["k"]})",
         R"({"type":"schedule","labels":{"b":"1","a":"2"},"requirements":[{"identifier":"os","value":"linux"}],"startOffline":true,"runtime":"camel-main","kamelets":["k"],"jvm":{"telemetry":true},"editableInBrowser":true})"},
    };
    CheckSpecCases<IntegrationSpec>(cases);
}

// The raw source has three states that must not merge, since the write leaves out a missing source
// but writes a null one as null.
TEST(IntegrationSpec, SourceKeepsMissingNullAndValueApart) {
    EXPECT_TRUE(DuvranJson::Read<IntegrationSpec>("{}", DuvranJson::Lenient).source.IsUndefined());
    EXPECT_TRUE(DuvranJson::Read<IntegrationSpec>(R"({"source":null})", DuvranJson::Lenient).source.IsNull());
    EXPECT_TRUE(
        DuvranJson::Read<IntegrationSpec>(R"({"source":"x"})", DuvranJson::Lenient).source.IsString());
}

// An empty yaml is a given text, and only a missing member reads as nullopt.
TEST(KameletSpec, EmptyAndMissingYamlStayApart) {
    EXPECT_EQ(DuvranJson::Read<KameletSpec>(R"({"yaml":""})", DuvranJson::Lenient).yaml, "");
    EXPECT_EQ(DuvranJson::Read<KameletSpec>("{}", DuvranJson::Lenient).yaml, std::nullopt);
}

TEST(KameletSpec, EveryCorpusKameletSurvivesAStrictWriteAndALenientRead) {
    const auto files = testing::CorpusFiles("kamelets");
    // With no files the loop below would run zero times and the test would pass without checking
    // anything.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::string text = testing::ReadFile(path);
        // Kamelet YAML has quotes, line breaks and indentation, which the writer must escape and
        // the reader restore exactly.
        const std::string written = DuvranJson::Write(KameletSpec{text, {}}, DuvranJson::Strict);
        const auto read = DuvranJson::Read<KameletSpec>(written, DuvranJson::Lenient);
        // Stops before the dereference below if the yaml was lost.
        ASSERT_TRUE(read.yaml);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both whole texts; the trace
        // above names the file.
        EXPECT_TRUE(*read.yaml == text);
        EXPECT_FALSE(read.extra);
    }
}

}  // namespace
}  // namespace duvran::contracts
