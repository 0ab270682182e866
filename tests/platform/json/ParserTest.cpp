/*
 * Pins down what the JSON parser accepts, what it refuses and what it keeps. Accepted texts are
 * parsed and written again, so the compact output shows number spelling and member order; refused
 * ones must throw JsonError. IsJson is checked beside Parse because it judges the same grammar
 * with a much deeper nesting limit. The last test applies both to a corpus of files.
 */
#include "platform/json/Parser.h"

#include <gtest/gtest.h>

#include "platform/json/JsonError.h"
#include "platform/json/Writer.h"
#include "support/Corpus.h"

namespace duvran::json {
namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ParserTest, ReadsValuesKeepingNumberTextAndMemberOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;  // compact, standard escaping
    } cases[] = {
        {"number text kept", "[1,2.50,-0,1E+2,1e-7,123456789012345678901234567890]",
         "[1,2.50,-0,1E+2,1e-7,123456789012345678901234567890]"},
        {"member order kept", R"({"b":1,"a":2})", R"({"b":1,"a":2})"},
        {"later duplicate replaces in place", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {"white space around", " \t\r\n{ \"a\" : [ true , false , null ] }\n ", R"({"a":[true,false,null]})"},
        {"escapes decoded", R"(["\u00e9\n\/\"","\ud83d\ude00"])", R"(["\u00E9\n/\u0022","\uD83D\uDE00"])"},
        {"scalar document", "\"x\"", "\"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(Parse(c.text)), c.written);
    }
}

TEST(ParserTest, LargeObjectsWithRepeatedMembersKeepFirstPlaceAndLastValue) {
    // Members k0 to k39 come first, then k3 and k39 again, which makes 42 in the text but 40 in
    // the object. k3 must stay at index 3 with its new value.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k3\":\"again\",\"k39\":true}";
    Value value = Parse(text);
    const Value::Object& object = value.AsObject();
    ASSERT_EQ(object.size(), 40u);
    EXPECT_EQ(object.begin()[3].first, "k3");
    EXPECT_EQ(object.begin()[3].second.AsString(), "again");
    EXPECT_TRUE(object.Find("k39")->AsBool());
}

TEST(ParserTest, RefusesWhatIsNotStandardJson) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"trailing comma in array", "[1,]"},
        {"trailing comma in object", R"({"a":1,})"},
        {"block comment", "/*c*/1"},
        {"line comment", "[1]//c"},
        {"lone leading surrogate", R"(["\ud800"])"},
        {"lone trailing surrogate", R"(["\udc00"])"},
        {"leading surrogate and a letter", R"(["\ud800x"])"},
        {"invalid UTF-8", "[\"\xC3\x28\"]"},
        {"content after the value", "[1] 2"},
        {"empty text", ""},
        {"only white space", "  "},
        {"single quotes", "['a']"},
        {"NaN", "NaN"},
        {"65 nested arrays", Nested(65)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Parse(c.text), JsonError);
        // 65 levels exceed Parse's default limit but are still valid for IsJson, so that row is
        // left out.
        if (c.text != Nested(65)) {
            EXPECT_FALSE(IsJson(c.text));
        }
    }
}

TEST(ParserTest, IsJsonChecksOneValueAtAnyReasonableDepth) {
    EXPECT_TRUE(IsJson(" {\"a\":[1,2.5e3,\"\\u00e9\",null,true]}\n"));
    EXPECT_TRUE(IsJson(Nested(2048)));
    EXPECT_FALSE(IsJson(Nested(2049)));
    EXPECT_FALSE(IsJson(std::string(100000, '[')));
    EXPECT_FALSE(IsJson("{"));
}

TEST(ParserTest, NestsUpToTheDepthLimit) {
    EXPECT_NO_THROW(Parse(Nested(64)));
    EXPECT_NO_THROW(Parse(Nested(100), ParseOptions{.maxDepth = 100}));
}

TEST(ParserTest, NamesTheLineAndColumnOfAFault) {
    try {
        Parse("{\n  \"a\": 1,\n}");
        FAIL() << "parsed";
    } catch (const JsonError& error) {
        EXPECT_NE(std::string(error.what()).find("(line 3, column 1)"), std::string::npos) << error.what();
    }
}

// The public JSON conformance suite: y_ files must parse, n_ files must be refused, i_ files may
// go either way; none may crash.
TEST(ParserTest, ConformanceSuite) {
    auto files = testing::CorpusFiles("json-test-suite", ".json");
    int accepted = 0, refused = 0;
    for (const auto& path : files) {
        std::string name = path.filename().string();
        if (name.size() < 2 || name[1] != '_') continue;
        SCOPED_TRACE(name);
        std::string text = testing::ReadFile(path);
        bool parsed = true;
        try {
            Value value = Parse(text);
            // Whatever is read must write and read back to the same value.
            EXPECT_EQ(Parse(Write(value)), value);
        } catch (const JsonError&) {
            parsed = false;
        }
        if (name[0] == 'y') {
            EXPECT_TRUE(parsed);
            EXPECT_TRUE(IsJson(text));
        } else if (name[0] == 'n') {
            EXPECT_FALSE(parsed);
            EXPECT_FALSE(IsJson(text));
        }
        (parsed ? accepted : refused)++;
    }
    // With an empty corpus the loop would check nothing and the test would pass but for these two
    // lines.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace duvran::json
