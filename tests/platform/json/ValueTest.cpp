/*
 * Exercises the JSON value types by filling them, copying or moving them and asking for the
 * contents back. Sizes are picked around two thresholds: the text length at which storage leaves
 * the 16-byte object, and the member count at which Object starts to answer by hash index.
 * Behaviour has to be the same on both sides of each. The later tests take their values from
 * Parse, so they also depend on the parser keeping member order.
 */
#include "platform/json/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/json/Parser.h"

namespace duvran::json {
namespace {

// A field that makes either class larger stops the build here. The inline lengths used below, 14
// and 15, belong to this size.
static_assert(sizeof(Value) == 16);
static_assert(sizeof(Key) == 16);

// Texts on both sides of the length that still fits inside a value (14) and a name (15).
TEST(ValueTest, TextsOfEveryLengthKeepTheirBytesThroughCopiesAndMoves) {
    // 13 and 14 fit inside both types, 15 fits a name but no longer a value, and 16 and 100 fit
    // neither.
    for (std::size_t length : {0u, 1u, 13u, 14u, 15u, 16u, 100u}) {
        SCOPED_TRACE(length);
        // A NUL byte inside, which a text kept by length must keep.
        std::string text;
        // Length 13 gives 'a', NUL, 'c' and so on to 'm'. Code that measured the text with strlen
        // would keep one byte of it.
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(i == 1 ? '\0' : static_cast<char>('a' + i % 26));

        const Value string = Value::String(text);
        const Value number = Value::Number(text);
        Value copy = string;
        Value moved = std::move(copy);
        // A moved-from Value is promised to be undefined, which is more than the unspecified state
        // a standard type usually leaves.
        EXPECT_TRUE(copy.IsUndefined());
        EXPECT_EQ(moved.AsString(), text);
        EXPECT_EQ(number.AsNumberText(), text);
        // The same bytes held as a string and as a number differ, so the kind takes part in
        // equality.
        EXPECT_FALSE(string == number);
        copy = moved;
        EXPECT_EQ(copy, string);

        const Key key(text);
        Key keyCopy = key;
        const Key keyMoved = std::move(keyCopy);
        EXPECT_EQ(keyMoved.View(), text);
        EXPECT_EQ(keyCopy.View(), "");
        EXPECT_EQ(key, keyMoved);
    }
}

TEST(ValueTest, AskingForAnotherKindThrows) {
    const Value number = Value::Number(1);
    EXPECT_THROW(number.AsString(), std::bad_variant_access);
    EXPECT_THROW(number.AsObject(), std::bad_variant_access);
    // Undefined doesn't pass for false: reading it as a boolean throws as well.
    EXPECT_THROW(Value().AsBool(), std::bad_variant_access);
    EXPECT_EQ(number.AsNumberText(), "1");
    EXPECT_TRUE(Value::Boolean(true).AsBool());
    EXPECT_FALSE(Value::Boolean(false).AsBool());
}

// Past 16 members a hash index answers; it must agree with a scan whatever way the object was filled.
TEST(ValueTest, ObjectsFindSetAndAppendAlikeBelowAndAboveTheIndex) {
    // With 16, the duplicate append below makes the 17th member, so that object crosses the
    // threshold while it is being filled.
    for (int count : {3, 16, 17, 40, 1000}) {
        SCOPED_TRACE(count);
        Object object;
        for (int i = 0; i < count; ++i) object.Append("member-name-" + std::to_string(i), Value::Number(i));
        // A name appended twice keeps its first place; Set replaces there.
        object.Append("member-name-0", Value::String("second"));
        // Append doesn't replace, so two members now share this name and Find has to give the
        // first.
        EXPECT_EQ(object.Find("member-name-0")->AsNumberText(), "0");
        object.Set("member-name-0", Value::Null());
        EXPECT_TRUE(object.begin()->second.IsNull());
        // This name is new, so Set adds it at the end. For a count of 3 the size becomes 3 + 1
        // duplicate + 1 = 5.
        object.Set(std::to_string(count), Value::Boolean(true));
        // Starts at 1 because member 0 is null by now, and AsNumberText would throw on it.
        for (int i = 1; i < count; ++i)
            ASSERT_EQ(object.Find("member-name-" + std::to_string(i))->AsNumberText(), std::to_string(i));
        EXPECT_EQ(object.Find("absent"), nullptr);
        EXPECT_EQ(object.size(), static_cast<std::size_t>(count) + 2);
        EXPECT_EQ(object.end()[-1].first, std::to_string(count));

        const Object copy = object;
        EXPECT_EQ(copy, object);
        EXPECT_NE(copy.Find("member-name-1"), nullptr);
        Object cleared = copy;
        cleared.Clear();
        EXPECT_TRUE(cleared.empty());
        // Clear has to empty the index too, or a lookup could lead to a member that's gone.
        EXPECT_EQ(cleared.Find("member-name-1"), nullptr);
    }
}

// Removing below and above the index: the others keep their order and stay found.
TEST(ValueTest, RemovingAMemberKeepsTheOthersInOrder) {
    for (int count : {3, 17, 40}) {
        SCOPED_TRACE(count);
        Object object;
        for (int i = 0; i < count; ++i) object.Append("m" + std::to_string(i), Value::Number(i));
        // Looking up before the removal means that the larger objects have their index by then,
        // even if it's built only when first asked.
        ASSERT_NE(object.Find("m2"), nullptr);
        EXPECT_TRUE(object.Remove("m1"));
        EXPECT_FALSE(object.Remove("m1"));
        EXPECT_EQ(object.Find("m1"), nullptr);
        // 17 members become 16 here, which takes the object back over the threshold.
        EXPECT_EQ(object.size(), static_cast<std::size_t>(count) - 1);
        int expected = 0;
        for (const auto& [name, value] : object) {
            // Steps over the removed member, so the names expected are m0, m2, m3 and onwards.
            if (expected == 1) ++expected;
            EXPECT_EQ(name, "m" + std::to_string(expected));
            EXPECT_EQ(object.Find(name)->AsNumberText(), std::to_string(expected));
            ++expected;
        }
        // A removed name that is set again goes to the end, not to its old place.
        object.Set("m1", Value::Null());
        EXPECT_TRUE(object.end()[-1].second.IsNull());
    }
}

// Texts and names go where strings went: into strings, joined with +, and to string parameters.
TEST(ValueTest, TextsAndNamesServeWhereStringsAre) {
    const Value value = Parse(R"({"a name longer than fifteen":"a text longer than fourteen","n":"x"})");
    const auto& [name, text] = *value.AsObject().begin();
    const std::string& held = text.AsString();
    const std::string copied = name;
    auto takesString = [](const std::string& given) { return given.size(); };
    EXPECT_EQ(held, "a text longer than fourteen");
    EXPECT_EQ(copied, "a name longer than fifteen");
    EXPECT_EQ("<" + text.AsString() + ">", "<a text longer than fourteen>");
    EXPECT_EQ(std::string("[") + name + ']', "[a name longer than fifteen]");
    // Position 2 skips "a ", and the four characters from there are "text".
    EXPECT_EQ(text.AsString().substr(2, 4) + "!", "text!");
    EXPECT_EQ(takesString(name), 26u);
    EXPECT_EQ(takesString(value.AsObject().Find("n")->AsString()), 1u);
    EXPECT_TRUE(name < Key("b"));
}

TEST(ValueTest, NestedValuesCopyDeeplyAndCompareByContent) {
    Value original = Parse(R"({"a":[1,{"b":"a text longer than fourteen bytes"}],"c":{}})");
    Value copy = original;
    // The change is made two containers down. If copies shared their nested arrays or objects, the
    // original would change with it.
    copy.AsObject().Find("a")->AsArray()[1].AsObject().Set("b", Value::String("changed"));
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(original.AsObject().Find("a")->AsArray()[1].AsObject().Find("b")->AsString(),
              "a text longer than fourteen bytes");
    EXPECT_EQ(Parse(R"({"x":1,"y":2})"), Value(Object{{"x", Value::Number(1)}, {"y", Value::Number(2)}}));
    // Member order counts in equality, so the same members in another order make a different
    // object.
    EXPECT_FALSE(Parse(R"({"x":1,"y":2})") == Parse(R"({"y":2,"x":1})"));
}

}  // namespace
}  // namespace duvran::json
