/*
 * Checks how the reply to a rename is read: its records, the references that still use a name, and
 * its warnings. The tests build a reply text, read it leniently or strictly, and look at the three
 * optional lists. RenamedRecord then picks out the renamed record, or gives a null pointer and
 * fills in an error for the caller to report.
 */
#include <gtest/gtest.h>

#include "contracts/api/Renamed.h"
#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {
namespace {

// Stands in for a resource spec.
struct SampleSpec {
    std::optional<std::string> displayName;
    ExtensionData extra;
    friend bool operator==(const SampleSpec&, const SampleSpec&) = default;
};
// Lists the members for Boost.Describe. A member added to the struct but not here would be
// invisible to code that goes by the description.
BOOST_DESCRIBE_STRUCT(SampleSpec, (), (displayName, extra))

constexpr std::string_view kRecord = R"({"v":1,"kind":"project","name":"new","spec":{"displayName":"New"}})";

// Adds only the outer braces; the caller supplies the members with their quotes and commas, which
// lets a test splice kRecord into a list.
std::string Reply(std::string_view members) {
    return "{" + std::string(members) + "}";
}

TEST(Renamed, ReadsRecordsReferencesAndWarnings) {
    // The capitalised list names and the unknown etag suit only a lenient read, so the same text
    // serves below to show the strict read refusing it.
    const std::string text =
        Reply(R"("Records":[)" + std::string(kRecord) +
              R"(],"References":[{"kind":"deployment","name":"d","detail":"Still named:",)"
              R"("details":["duvran deploy x"]}],"Warnings":["w"],"etag":"x")");
    auto reply = DuvranJson::Read<Renamed<SampleSpec>>(text, DuvranJson::Lenient);
    // Stops the test if the list has another length, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(reply.records->size(), 1u);
    EXPECT_EQ(reply.records->front()->spec->displayName, "New");
    ASSERT_EQ(reply.references->size(), 1u);
    EXPECT_EQ(reply.references->front(),
              (NameReference{"deployment", "d",
                             "Still named:", std::vector<std::optional<std::string>>{"duvran deploy x"}}));
    EXPECT_EQ(reply.warnings, std::vector<std::optional<std::string>>{"w"});
    EXPECT_THROW(DuvranJson::Read<Renamed<SampleSpec>>(text, DuvranJson::Strict), json::JsonError);

    std::string error;
    const Document<SampleSpec>* renamed = reply.RenamedRecord(error);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name, "new");
    // Success has to leave the error empty, so that a caller doesn't report a problem next to a
    // good record.
    EXPECT_EQ(error, "");
}

TEST(Renamed, MissingListsStayAbsent) {
    // A list missing from the reply stays unset and doesn't turn into an empty one; the second
    // half of the test shows the empty lists being kept as such.
    auto reply = DuvranJson::Read<Renamed<SampleSpec>>(Reply(R"("records":[)" + std::string(kRecord) + "]"),
                                                       DuvranJson::Lenient);
    EXPECT_EQ(reply.records->size(), 1u);
    EXPECT_FALSE(reply.references);
    EXPECT_FALSE(reply.warnings);

    auto empty = DuvranJson::Read<Renamed<json::Value>>(R"({"records":[],"references":[],"warnings":[]})",
                                                        DuvranJson::Lenient);
    EXPECT_TRUE(empty.references->empty());
    EXPECT_TRUE(empty.warnings->empty());
}

TEST(Renamed, ListsMustBeArrays) {
    EXPECT_THROW(DuvranJson::Read<Renamed<SampleSpec>>(R"({"records":{}})", DuvranJson::Lenient),
                 json::JsonError);
    // The list itself is an array here, but its entry is a number where text is expected, and that
    // one entry fails the whole reply.
    EXPECT_THROW(DuvranJson::Read<Renamed<SampleSpec>>(R"({"warnings":[1]})", DuvranJson::Lenient),
                 json::JsonError);
    // Null is the one value other than an array that is accepted for the list, and it reads as
    // absent.
    EXPECT_FALSE(DuvranJson::Read<Renamed<SampleSpec>>(R"({"records":null})", DuvranJson::Lenient).records);
}

TEST(Renamed, AReplyWithoutRecordsGivesAnErrorToReport) {
    // Absent and empty records are different when read, but both leave nothing to return, so they
    // must give the same error.
    for (const char* text : {"{}", R"({"records":[]})"}) {
        SCOPED_TRACE(text);
        auto reply = DuvranJson::Read<Renamed<json::Value>>(text, DuvranJson::Lenient);
        std::string error;
        // The reply itself reads without an exception; the failure shows only in the null pointer
        // and the message, so a caller has to test the pointer before using it.
        EXPECT_EQ(reply.RenamedRecord(error), nullptr);
        EXPECT_EQ(error, "The server's rename reply holds no renamed record.");
    }
}

TEST(NameReference, DetailsAbsentEmptyOrListed) {
    auto absent =
        DuvranJson::Read<NameReference>(R"({"kind":"k","name":"n","detail":"d"})", DuvranJson::Lenient);
    EXPECT_FALSE(absent.details);
    auto empty = DuvranJson::Read<NameReference>(R"({"detail":"d","details":[]})", DuvranJson::Lenient);
    EXPECT_TRUE(empty.details && empty.details->empty());
    // Strict reading refuses unknown members, not missing optional ones, so a deployment without
    // an environment still reads and is written back without it.
    auto deployment =
        DuvranJson::Read<NamingDeployment>(R"({"project":"p","deployment":"d"})", DuvranJson::Strict);
    EXPECT_FALSE(deployment.environment);
    EXPECT_EQ(DuvranJson::Write(deployment, DuvranJson::Strict), R"({"project":"p","deployment":"d"})");
}

}  // namespace
}  // namespace duvran::contracts
