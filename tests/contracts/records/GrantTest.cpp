/*
 * Fixes the difference between empty and absent lists in a Grant, the handling of undeclared
 * members in a BoundGrant, and what makes two Capability values equal. The distinctions are
 * checked by writing values out and comparing the JSON text, or by comparing values read from
 * different texts.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/Capability.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {
namespace {

using Names = std::vector<std::optional<std::string>>;

// An empty list and an absent one are distinct states, and both must survive: writing [] for an
// absent list, or dropping an empty one, would merge them.
TEST(Grant, EmptyListsAreWrittenAbsentOnesAreNot) {
    Grant all{"p", "viewer", Names{}, Names{}, Names{}};
    EXPECT_EQ(DuvranJson::Write(all, DuvranJson::Strict),
              R"({"project":"p","role":"viewer","environments":[],"integrations":[],"apis":[]})");
    auto read = DuvranJson::Read<Grant>(R"({"project":"p","role":"viewer"})", DuvranJson::Strict);
    EXPECT_FALSE(read.environments);
    EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict), R"({"project":"p","role":"viewer"})");
}

TEST(BoundGrant, ExtraOnlyUnderLenient) {
    constexpr std::string_view text = R"({"project":"p","role":"r","projectUid":"u1","zz":true})";
    auto grant = DuvranJson::Read<BoundGrant>(text, DuvranJson::Lenient);
    EXPECT_EQ(DuvranJson::Write(grant, DuvranJson::Lenient), text);
    EXPECT_EQ(DuvranJson::Write(grant, DuvranJson::Strict),
              R"({"project":"p","role":"r","projectUid":"u1"})");
    EXPECT_THROW(DuvranJson::Read<BoundGrant>(text, DuvranJson::Strict), json::JsonError);

    // A Grant has no project uid to pass on, so the converted value is written without
    // "projectUid". The empty lists stay empty instead of turning absent.
    auto fromGrant = BoundGrant::From(Grant{"p", "r", Names{"dev"}, Names{}, Names{}});
    EXPECT_EQ(DuvranJson::Write(fromGrant, DuvranJson::Strict),
              R"({"project":"p","role":"r","environments":["dev"],"integrations":[],"apis":[]})");
}

// "since" is read but left out of the comparison, so both values are equal. Identifiers are
// compared by case: "os" and "OS" differ.
TEST(Capability, EqualityIgnoresUnknownMembers) {
    auto plain = DuvranJson::Read<Capability>(R"({"identifier":"os","value":"linux"})", DuvranJson::Lenient);
    auto extra =
        DuvranJson::Read<Capability>(R"({"identifier":"os","value":"linux","since":1})", DuvranJson::Lenient);
    EXPECT_EQ(plain, extra);
    EXPECT_NE(plain, (Capability{"OS", "linux", {}}));
    EXPECT_EQ(DuvranJson::Read<Capability>(R"({"identifier":"os"})", DuvranJson::Lenient),
              (Capability{"os", {}, {}}));

    // An empty element is written as null to hold its place in the list, whereas an absent member
    // of an object is simply omitted.
    std::vector<std::optional<Capability>> list{Capability{"os", "linux", {}}, std::nullopt};
    EXPECT_EQ(DuvranJson::Write(list, DuvranJson::Strict), R"([{"identifier":"os","value":"linux"},null])");
}

}  // namespace
}  // namespace duvran::contracts
