/*
 * Checks that the original text of a JSON value can be recovered and written out again unchanged.
 * Parse gives a tree without the source's spacing, and ParsedSource pairs that tree with its text
 * so TextOf can find the part belonging to one value. RawText holds such a part by itself, and
 * Writer puts it among other values.
 */
#include "platform/json/RawText.h"

#include <gtest/gtest.h>

#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::json {
namespace {

// The text the source gives for the value at a path of member names and indexes ("a.1.b").
std::optional<std::string> TextAt(const ParsedSource& source, const Value& root, std::string_view path) {
    const Value* at = &root;
    while (!path.empty() && at != nullptr) {
        // For "a.1" the first round takes step "a" and leaves "1"; the second finds no dot, takes
        // the rest and empties path, which ends the loop. An empty path skips the loop and means
        // the root.
        const std::size_t dot = path.find('.');
        const std::string step(path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        at = at->IsArray() ? &at->AsArray().at(std::stoul(step)) : at->AsObject().Find(step);
    }
    // A missing value gets its own marker so it cannot pass for a value without known text, which
    // gives nullopt.
    if (at == nullptr) return "(no such value)";
    const auto text = source.TextOf(*at);
    if (!text) return std::nullopt;
    return text->Text();
}

TEST(RawTextTest, TheSourceTellsEachValuesExactText) {
    const std::string text =
        " { \"a\" : [ 1 , 2.50e0 , \"]\\\"}\" ] ,\n\"b\":{\"c\" :null, \"d\":{ } },"
        "\"\\u0065\":\"x\", \"f\":-0 , \"f\" : [ ] } ";
    const Value root = Parse(text);
    const ParsedSource source(text, root);
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"",
         "{ \"a\" : [ 1 , 2.50e0 , \"]\\\"}\" ] ,\n\"b\":{\"c\" :null, \"d\":{ } },\"\\u0065\":\"x\", "
         "\"f\":-0 , \"f\" : [ ] }"},
        {"a", "[ 1 , 2.50e0 , \"]\\\"}\" ]"},
        {"a.1", "2.50e0"},
        {"a.2", "\"]\\\"}\""},
        {"b", "{\"c\" :null, \"d\":{ } }"},
        {"b.c", "null"},
        {"b.d", "{ }"},
        // A key written with an escape is the key it stands for.
        {"e", "\"x\""},
        // Of a member named twice, the tree holds the later one.
        {"f", "[ ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TextAt(source, root, c.path), c.text);
    }
    // The tree holds an equal null at b.c, yet this one has no text: the lookup goes by the value
    // object itself, not by what it equals.
    const Value elsewhere = Value::Null();
    EXPECT_FALSE(source.TextOf(elsewhere).has_value());
}

TEST(RawTextTest, ValuesMovedOutOfTheTreeLeaveTheOthersFound) {
    const std::string text = R"({"x":{"y":[1,2]},"z":{ "w" : true }})";
    Value root = Parse(text);
    // The move takes x's content before the source is built, so text and tree no longer agree
    // there, and z must still be matched to its own text.
    Value taken = std::move(*root.AsObject().Find("x"));
    const ParsedSource source(text, root);
    EXPECT_EQ(TextAt(source, root, "z"), R"({ "w" : true })");
    EXPECT_EQ(TextAt(source, root, "z.w"), "true");
    EXPECT_FALSE(source.TextOf(taken.AsObject().Find("y")->AsArray()[0]).has_value());
}

TEST(RawTextTest, ParseKeepsOneValueAndRefusesTheRest) {
    EXPECT_EQ(RawText::Parse(" \n{ \"a\" : 1 }\t")->Text(), "{ \"a\" : 1 }");
    EXPECT_EQ(RawText::Parse("\"\\u0041\"")->Text(), "\"\\u0041\"");
    for (const char* refused : {"", "  ", "1 2", "{", "[1,]", "{\"a\":1}x", "nul"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(RawText::Parse(refused).has_value());
    }
    EXPECT_TRUE(RawText().HoldsNothing());
    EXPECT_TRUE(RawText::Of(Value()).HoldsNothing());
    // Of writes the value afresh in compact form, whereas Parse keeps inner spacing and escapes as
    // given.
    EXPECT_EQ(RawText::Of(Parse(R"({ "a" : [ 1 , "é" ] })")).Text(), R"({"a":[1,"\u00E9"]})");
}

TEST(RawTextTest, WrittenAsItStandsAmongOtherValues) {
    Writer writer;
    writer.StartArray();
    writer.Int64(1);
    writer.Raw(*RawText::Parse("{ \"a\" : 1 }"));
    writer.Raw(*RawText::Parse("null"));
    writer.EndArray();
    EXPECT_EQ(writer.Text(), "[1,{ \"a\" : 1 },null]");

    Writer empty;
    // The refusal must come before anything is written, so the output stays empty.
    EXPECT_THROW(empty.Raw(RawText()), JsonError);
    EXPECT_EQ(empty.Text(), "");
}

}  // namespace
}  // namespace duvran::json
