/*
 * Checks how an applied path record and its list of members pass through JSON. A table of cases
 * covers reading and writing back, and a second test looks into the parsed object, where an absent
 * list, an empty list and a null element have to remain three different things.
 */
#include "contracts/specs/AppliedPathSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"

namespace duvran::contracts {
namespace {

TEST(AppliedPathSpec, ReadsAndWritesBack) {
    const SpecCase cases[] = {
        {"empty members", R"({"name":"prod","path":"deploy/","members":[]})",
         R"({"name":"prod","path":"deploy/","members":[]})"},
        {"no members", R"({"name":"prod"})", R"({"name":"prod"})"},
        {"null members", R"({"members":null})", "{}"},
        {"a member keeps what it does not know", R"({"members":[{"uid":"u","x":1}]})",
         R"({"members":[{"uid":"u"}]})", R"({"members":[{"uid":"u","x":1}]})"},
        {"a member that is not an object fails", R"({"members":["u"]})", nullptr},
        {"a null member stays null", R"({"members":[null,{"uid":"u"}]})",
         R"({"members":[null,{"uid":"u"}]})"},
    };
    CheckSpecCases<AppliedPathSpec>(cases);
}

// Both forms would look alike to code that only loops over members, so presence is asserted apart
// from emptiness.
TEST(AppliedPathSpec, EmptyAndAbsentMembersStayApart) {
    const auto empty = DuvranJson::Read<AppliedPathSpec>(R"({"members":[]})", DuvranJson::Lenient);
    ASSERT_TRUE(empty.members);
    EXPECT_TRUE(empty.members->empty());
    EXPECT_FALSE(DuvranJson::Read<AppliedPathSpec>("{}", DuvranJson::Lenient).members);

    const auto kept =
        DuvranJson::Read<AppliedPathSpec>(R"({"members":[{"uid":"u","x":1}]})", DuvranJson::Lenient);
    ASSERT_EQ(kept.members->size(), 1u);
    // Elements are optional too, because a null member stays null, so front() has to be checked
    // before it is dereferenced.
    ASSERT_TRUE(kept.members->front());
    const AppliedMember& member = *kept.members->front();
    EXPECT_EQ(member.uid, "u");
    ASSERT_TRUE(member.extra);
    EXPECT_EQ(*member.extra, (json::Value::Object{{"x", json::Value::Number(1)}}));
    // The unknown x belongs to the member that carried it and must not surface on the enclosing
    // record.
    EXPECT_FALSE(kept.extra);
}

}  // namespace
}  // namespace duvran::contracts
