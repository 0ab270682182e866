/*
 * Checks how a Document is read from JSON, written back, and asked for its status and served
 * names, mostly with the spec kept as a raw json::Value. Each test reads its text through
 * DuvranJson::Read in Lenient mode; Strict comes in for a refusal and for writing. A document
 * holds its status as untyped JSON, and StatusAs turns that into a record afterwards, so a badly
 * typed status shows up there and not while the document is read.
 */
#include <gtest/gtest.h>

#include "contracts/api/DocumentStatus.h"
#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {
namespace {

// Stands in for a kind's status record.
struct SampleStatus {
    std::optional<std::string> phase;
    std::int32_t ready = 0;
    // Takes the members the record does not declare: a status with zz set to 1 puts zz here.
    ExtensionData extra;
    friend bool operator==(const SampleStatus&, const SampleStatus&) = default;
};
// Boost.Describe sees just the members named in this list, so a new field has to be added here as
// well as to the struct.
BOOST_DESCRIBE_STRUCT(SampleStatus, (), (phase, ready, extra))

using RawDocument = Document<json::Value>;

TEST(Document, LenientReadsWhatStrictRefuses) {
    // The number is written as text and Kind has a capital. Strict refuses the text as a whole, so
    // the last check does not tell which member caused it.
    constexpr std::string_view text = R"({"v":"3","Kind":"x","etag":"e","status":"ok"})";
    auto document = DuvranJson::Read<RawDocument>(text, DuvranJson::Lenient);
    EXPECT_EQ(document.v, 3);
    EXPECT_EQ(document.kind, "x");
    EXPECT_EQ(document.status, json::Value::String("ok"));
    EXPECT_FALSE(StatusAs<SampleStatus>(document));
    EXPECT_THROW(DuvranJson::Read<RawDocument>(text, DuvranJson::Strict), json::JsonError);
}

TEST(Document, EmptyObjectWritesTheAlwaysPresentMembers) {
    auto document = DuvranJson::Read<RawDocument>("{}", DuvranJson::Lenient);
    EXPECT_TRUE(document.spec.IsUndefined());
    EXPECT_FALSE(document.kind);
    // The version and both times are written even though the input gave none, while the undefined
    // spec and empty kind leave no trace.
    constexpr std::string_view written =
        R"({"v":0,"createdAt":"0001-01-01T00:00:00+00:00","updatedAt":"0001-01-01T00:00:00+00:00"})";
    EXPECT_EQ(DuvranJson::Write(document, DuvranJson::Strict), written);
    EXPECT_EQ(DuvranJson::Write(document, DuvranJson::Lenient), written);
}

TEST(Document, SpecNullIsARawNullOrAnAbsentRecord) {
    // A raw spec tells null from missing, which reads as undefined; a typed spec has only one
    // empty state.
    auto raw = DuvranJson::Read<RawDocument>(R"({"spec":null,"status":null})", DuvranJson::Lenient);
    EXPECT_TRUE(raw.spec.IsNull());
    EXPECT_FALSE(raw.status);
    auto typed = DuvranJson::Read<Document<SampleStatus>>(R"({"spec":null})", DuvranJson::Lenient);
    EXPECT_FALSE(typed.spec);
    auto withSpec = DuvranJson::Read<Document<SampleStatus>>(
        R"({"spec":{"phase":"p"},"origin":{"ref":"main"}})", DuvranJson::Lenient);
    ASSERT_TRUE(withSpec.spec);
    EXPECT_EQ(withSpec.spec->phase, "p");
    EXPECT_EQ(withSpec.origin->ref, "main");
}

// A missing, null or non-object status gives no record and no error, but an empty object counts as
// a status with default values.
TEST(Document, StatusAsReadsOnlyObjects) {
    struct Case {
        const char* json;
        bool present;
    } cases[] = {
        {R"({})", false},
        {R"({"status":null})", false},
        {R"({"status":[]})", false},
        {R"({"status":"ok"})", false},
        {R"({"status":3})", false},
        {R"({"status":true})", false},
        {R"({"status":{}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto document = DuvranJson::Read<RawDocument>(c.json, DuvranJson::Lenient);
        auto status = StatusAs<SampleStatus>(document);
        EXPECT_EQ(status.has_value(), c.present);
        // EXPECT_EQ does not end the test, so without this check a status wrongly missing would be
        // dereferenced while empty.
        if (status) {
            EXPECT_EQ(*status, SampleStatus{});
        }
    }
}

TEST(Document, StatusAsIsLenientAndReportsWrongTypes) {
    auto document = DuvranJson::Read<RawDocument>(R"({"status":{"PHASE":"running","ready":"2","zz":1}})",
                                                  DuvranJson::Lenient);
    auto status = StatusAs<SampleStatus>(document);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->phase, "running");
    EXPECT_EQ(status->ready, 2);
    EXPECT_EQ(status->extra, (json::Value::Object{{"zz", json::Value::Number(1)}}));

    // The document reads well because its status is still raw; the boolean in place of a number
    // fails only in StatusAs.
    auto wrong = DuvranJson::Read<RawDocument>(R"({"status":{"ready":true}})", DuvranJson::Lenient);
    EXPECT_THROW(StatusAs<SampleStatus>(wrong), json::JsonError);
}

TEST(Document, ServedNamesAreNeverAbsent) {
    auto document = DuvranJson::Read<RawDocument>(R"({"name":"n","version":"1.0"})", DuvranJson::Lenient);
    EXPECT_EQ(Served::NameOf(&document), "n");
    EXPECT_EQ(Served::EnvironmentOf(&document), "");
    EXPECT_EQ(Served::VersionOf(&document), "1.0");
    // The template argument is spelled out because nullptr gives the compiler nothing to deduce it
    // from.
    EXPECT_EQ(Served::NameOf<json::Value>(nullptr), "");
}

TEST(Document, ArrayOfDocuments) {
    EXPECT_TRUE(DuvranJson::Read<std::vector<std::optional<RawDocument>>>("[]", DuvranJson::Lenient).empty());
    EXPECT_FALSE(DuvranJson::Read<std::optional<std::vector<std::optional<RawDocument>>>>(
        "null", DuvranJson::Lenient));
}

}  // namespace
}  // namespace duvran::contracts
