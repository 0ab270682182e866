/*
 * Sets out how OriginRef and RecordRef treat names they don't declare, names in another case, and
 * missing or null members. OriginRef keeps undeclared members as extra data when read leniently,
 * and RecordRef skips them; under strict options both refuse them. Most checks read a text, write
 * it back and compare the JSON, so member order is tested along with content.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/OriginRef.h"
#include "contracts/records/RecordRef.h"

namespace duvran::contracts {
namespace {

// The nested value and the 2.50 are there to show that extra data is kept as written and not
// rebuilt from parsed numbers.
constexpr const char* kOriginWithExtra = R"({"repository":"r","ref":"main","commit":"c1","x":{"k":[1,2.50]}})";

TEST(OriginRefTest, KeepsUndeclaredMembersOnlyWhenLenient) {
    auto origin = DuvranJson::Read<OriginRef>(kOriginWithExtra, DuvranJson::Lenient);
    EXPECT_EQ(origin.repository, "r");
    EXPECT_EQ(origin.ref, "main");
    EXPECT_EQ(origin.commit, "c1");
    // Stops the test when there is no extra data, because the next line dereferences it.
    ASSERT_TRUE(origin.extra.has_value());
    EXPECT_EQ(origin.extra->size(), 1u);
    // The options of the write decide by themselves: the same value gives its extra data back
    // leniently and loses it strictly, even though it was read leniently.
    EXPECT_EQ(DuvranJson::Write(origin, DuvranJson::Lenient), kOriginWithExtra);
    EXPECT_EQ(DuvranJson::Write(origin, DuvranJson::Strict), R"({"repository":"r","ref":"main","commit":"c1"})");

    try {
        DuvranJson::Read<OriginRef>(kOriginWithExtra, DuvranJson::Strict);
        FAIL() << "read";
    } catch (const json::JsonError& error) {
        // The whole message is compared, including the type name and the path "$.x" that leads to
        // the member.
        EXPECT_EQ(std::string(error.what()), "The JSON member 'x' is not a member of OriginRef. Path: $.x.");
    }
}

TEST(OriginRefTest, MatchesNamesWithoutRegardToCaseOnlyWhenLenient) {
    for (const char* text : {R"({"REPOSITORY":"r"})", R"({"Repository":"r"})"}) {
        SCOPED_TRACE(text);
        auto origin = DuvranJson::Read<OriginRef>(text, DuvranJson::Lenient);
        EXPECT_EQ(origin.repository, "r");
        // A name that matched in another case must fill the declared member only. If it also
        // landed in the extra data, a lenient write would give it out twice.
        EXPECT_FALSE(origin.extra.has_value());
        EXPECT_THROW(DuvranJson::Read<OriginRef>(text, DuvranJson::Strict), json::JsonError);
    }
}

TEST(OriginRefTest, EmptyObjectAndTheExtraName) {
    // No undeclared member means no extra data at all, rather than an empty collection; that is
    // what makes the value equal to a default one.
    auto empty = DuvranJson::Read<OriginRef>("{}", DuvranJson::Lenient);
    EXPECT_EQ(empty, OriginRef{});
    EXPECT_FALSE(empty.extra.has_value());
    EXPECT_EQ(DuvranJson::Write(empty, DuvranJson::Lenient), "{}");

    // The extension data is never matched by name: a member "extra" is just another undeclared one.
    auto named = DuvranJson::Read<OriginRef>(R"({"extra":1,"zz":true,"yy":{"k":[]}})", DuvranJson::Lenient);
    // Extra members keep the order they were read in, so "zz" stays ahead of "yy".
    EXPECT_EQ(DuvranJson::Write(named, DuvranJson::Lenient), R"({"extra":1,"zz":true,"yy":{"k":[]}})");
    EXPECT_EQ(DuvranJson::Write(named, DuvranJson::Strict), "{}");
}

// Extra data takes part in this equality, unlike that of Capability or RateLimit: the same three
// members with and without "x" are different values.
TEST(OriginRefTest, ComparesByContent) {
    const char* plain = R"({"repository":"r","ref":"main","commit":"c1"})";
    EXPECT_EQ(DuvranJson::Read<OriginRef>(plain, DuvranJson::Lenient),
              DuvranJson::Read<OriginRef>(plain, DuvranJson::Lenient));
    EXPECT_EQ(DuvranJson::Read<OriginRef>(kOriginWithExtra, DuvranJson::Lenient),
              DuvranJson::Read<OriginRef>(kOriginWithExtra, DuvranJson::Lenient));
    EXPECT_NE(DuvranJson::Read<OriginRef>(plain, DuvranJson::Lenient),
              DuvranJson::Read<OriginRef>(kOriginWithExtra, DuvranJson::Lenient));
}

// Output follows the declared order, so "id" before "kind" in the input comes out reversed. A null
// name is treated as absent and isn't written.
TEST(RecordRefTest, ReadsAndWritesPresentMembersInOrder) {
    struct Case {
        const char* name;
        const char* json;
        const char* written;  // leniently read, strictly written
    } cases[] = {
        {"two members", R"({"id":"production.finance.erp-invoice-export","kind":"deployment"})",
         R"({"kind":"deployment","id":"production.finance.erp-invoice-export"})"},
        {"null name", R"({"kind":"secret","id":"s","name":null,"uid":"u1"})", R"({"kind":"secret","id":"s","uid":"u1"})"},
        {"undeclared member skipped", R"({"kind":"api","id":"a","owner":"x"})", R"({"kind":"api","id":"a"})"},
        {"all members",
         R"({"kind":"k","id":"i","name":"n","uid":"u","environment":"e","integration":"g","api":"a","version":"v"})",
         R"({"kind":"k","id":"i","name":"n","uid":"u","environment":"e","integration":"g","api":"a","version":"v"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<RecordRef>(c.json, DuvranJson::Lenient), DuvranJson::Strict),
                  c.written);
    }
    EXPECT_THROW(DuvranJson::Read<RecordRef>(R"({"kind":"api","owner":"x"})", DuvranJson::Strict), json::JsonError);

    // The four members not given here start out absent. The strict round trip must leave them so,
    // or the final comparison would fail.
    RecordRef first{"deployment", "d", "n", "u"};
    EXPECT_FALSE(first.environment || first.integration || first.api || first.version);
    EXPECT_EQ(DuvranJson::Read<RecordRef>(DuvranJson::Write(first, DuvranJson::Strict), DuvranJson::Strict), first);
}

}  // namespace
}  // namespace duvran::contracts
