#include "platform/json/Writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::json {
namespace {

TEST(WriterTest, EscapesTextByMode) {
    const std::string text = "\"<a&b'c+d>`\xC3\xA9\xF0\x9F\x98\x80\x01";
    struct Case {
        const char* name;
        std::string text;
        Escaping escaping;
        std::string written;
    } cases[] = {
        {"standard", text, Escaping::Standard,
         R"("\u0022\u003Ca\u0026b\u0027c\u002Bd\u003E\u0060\u00E9\uD83D\uDE00\u0001")"},
        {"minimal keeps UTF-8", text, Escaping::Minimal, "\"\\\"<a&b'c+d>`\xC3\xA9\xF0\x9F\x98\x80\\u0001\""},
        {"standard short escapes", "\\\b\t\n\f\r/\x1F\x7F", Escaping::Standard,
         R"("\\\b\t\n\f\r/\u001F\u007F")"},
        {"minimal short escapes", "\\\b\t\n\f\r/\x1F\x7F", Escaping::Minimal, R"("\\\b\t\n\f\r/\u001F\u007F")"},
        {"minimal escapes C1 controls", "a\xC2\x85z", Escaping::Minimal, R"("a\u0085z")"},
        {"malformed UTF-8 becomes U+FFFD", "a\xFFz", Escaping::Standard, R"("a\uFFFDz")"},
        {"malformed UTF-8 becomes U+FFFD, minimal", "a\xFFz", Escaping::Minimal, "\"a\xEF\xBF\xBDz\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer writer({.escaping = c.escaping});
        writer.String(c.text);
        EXPECT_EQ(writer.Text(), c.written);
    }
}

TEST(WriterTest, LaysOutCompactAndIndented) {
    Value value = Parse(R"({"a":1,"b":[true,null,"x"],"c":{},"d":[],"e":{"f":[{}]}})");
    EXPECT_EQ(Write(value), R"({"a":1,"b":[true,null,"x"],"c":{},"d":[],"e":{"f":[{}]}})");
    EXPECT_EQ(Write(value, {.indented = true}),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": [\n"
              "    true,\n"
              "    null,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"c\": {},\n"
              "  \"d\": [],\n"
              "  \"e\": {\n"
              "    \"f\": [\n"
              "      {}\n"
              "    ]\n"
              "  }\n"
              "}");
}

TEST(WriterTest, WritesNumbers) {
    struct Case {
        double value;
        const char* written;
    } cases[] = {{1, "1"}, {0.1, "0.1"}, {1e20, "1E+20"}, {1e-5, "1E-05"}, {-2.5, "-2.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Writer writer;
        writer.Double(c.value);
        EXPECT_EQ(writer.Text(), c.written);
    }
    Writer writer;
    writer.StartArray();
    writer.Int64(std::numeric_limits<std::int64_t>::min());
    writer.UInt64(std::numeric_limits<std::uint64_t>::max());
    writer.EndArray();
    EXPECT_EQ(writer.Text(), "[-9223372036854775808,18446744073709551615]");

    Writer infinite;
    EXPECT_THROW(infinite.Double(std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(infinite.Double(std::numeric_limits<double>::quiet_NaN()), JsonError);
}

TEST(WriterTest, RefusesNestingBeyondTheLimit) {
    Writer writer;
    for (int i = 0; i < 64; ++i) writer.StartArray();
    EXPECT_THROW(writer.StartObject(), JsonError);
}

TEST(WriterTest, WritesUndefinedAsNull) {
    Value::Array array{Value(), Value::Null()};
    EXPECT_EQ(Write(Value(array)), "[null,null]");
}

}  // namespace
}  // namespace duvran::json
