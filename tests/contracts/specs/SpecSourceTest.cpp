/*
 * Checks the helpers that pull typed facts out of an integration's raw source: its files, its
 * channel sink and content mode, and its flags and definition. The source can be any JSON, so each
 * helper is also given the wrong shapes and must answer with an empty result or a fallback instead
 * of failing. Each spec is made by a real read, so the source passes through the same reader as a
 * stored one.
 */
#include "contracts/specs/SpecSource.h"

#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {
namespace {

// The argument is pasted in as JSON, so a text source must bring its own quotes.
IntegrationSpec WithSource(const char* source) {
    return DuvranJson::Read<IntegrationSpec>(std::string(R"({"source":)") + source + "}",
                                             DuvranJson::Lenient);
}

TEST(SpecSource, IntegrationFilesSkipEntriesWithoutAPath) {
    // The entry with only a sha256 and the bare 5 are skipped, so eight entries give six files. A
    // wrong type resets just that field: a size of true or 1.5 reads as 0 and a sha256 of 1 as
    // empty, while the text "12" reads as 12.
    const auto files = SpecSource::Files(WithSource(
        R"({"files":[{"path":"a.yaml","sha256":"sha256:ab","size":3},{"sha256":"x"},5,{"path":"b","size":true},)"
        R"({"path":7},{"path":"c","sha256":1,"size":"12"},{"path":"d","size":1.5},{"path":null,"size":7}]})"));
    // A path that is no text still names an entry, with an empty path.
    const std::vector<FileRef> expected = {{"a.yaml", "sha256:ab", 3, {}},
                                           {"b", "", 0, {}},
                                           {"", "", 0, {}},
                                           {"c", "", 12, {}},
                                           {"d", "", 0, {}},
                                           {"", "", 7, {}}};
    EXPECT_EQ(files, expected);
    // Files come only from an array under files in an object; even a single entry not wrapped in
    // an array gives none.
    for (const char* source : {"null", "[1]", R"("files")", R"({"files":{}})", R"({"files":{"path":"a"}})"}) {
        SCOPED_TRACE(source);
        EXPECT_TRUE(SpecSource::Files(WithSource(source)).empty());
    }
    // A spec built in code has an undefined source, which gives no files either.
    EXPECT_TRUE(SpecSource::Files(IntegrationSpec{}).empty());
}

TEST(SpecSource, ChannelSinkAndContentMode) {
    struct Case {
        const char* source;
        std::optional<std::string> sink;
        std::string mode;
    };
    // An empty, null or missing type gives no sink. Other values become text: 3 gives "3", false
    // gives "false" and an object gives its own JSON. The mode is binary unless cloudEvents says
    // "structured", so true and "" fall back to it.
    const Case cases[] = {
        {R"({"type":""})", std::nullopt, "binary"},
        {R"({"type":null})", std::nullopt, "binary"},
        {"{}", std::nullopt, "binary"},
        {R"({"type":3,"cloudEvents":true})", "3", "binary"},
        {R"({"type":{"kind":"http"}})", R"({"kind":"http"})", "binary"},
        {R"({"type":false})", "false", "binary"},
        {R"({"type":"http"})", "http", "binary"},
        {R"({"type":"http","cloudEvents":""})", "http", "binary"},
        {R"({"type":"http","cloudEvents":"structured"})", "http", "structured"},
        {R"(["type"])", std::nullopt, "binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto spec = WithSource(c.source);
        EXPECT_EQ(SpecSource::ChannelSink(spec), c.sink);
        EXPECT_EQ(SpecSource::ChannelContentMode(spec), c.mode);
    }
}

TEST(SpecSource, MftFlagsAndDefinition) {
    const auto mft = WithSource(R"({"flags":["delete",1,"archive"],"type":"sftp"})");
    // Entries that are not text are left out, so the 1 between the two flags disappears and their
    // order stays.
    EXPECT_EQ(SpecSource::MftFlags(mft), (std::vector<std::string>{"delete", "archive"}));
    // Both members must be there before the first one is looked at below.
    ASSERT_EQ(SpecSource::Definition(mft).size(), 2u);
    EXPECT_EQ(SpecSource::Definition(mft).begin()->first, "flags");
    EXPECT_TRUE(SpecSource::Definition(WithSource("[1]")).empty());
    EXPECT_TRUE(SpecSource::Definition(IntegrationSpec{}).empty());
    EXPECT_TRUE(SpecSource::MftFlags(WithSource(R"({"flags":"delete"})")).empty());
}

}  // namespace
}  // namespace duvran::contracts
