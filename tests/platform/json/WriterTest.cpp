/*
 * Checks the exact text the JSON writer produces, and the errors it throws for what it refuses.
 * Some tests drive a Writer call by call and read Text(); others pass a whole Value to Write,
 * which takes the same kind of options. Expected texts are compared byte for byte, so spacing,
 * exponent form and the case of hex digits are all part of the contract. Refusals arrive as
 * JsonWriteError, which carries the limit that was hit and, inside FromFile, the file's name.
 */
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
        {"minimal short escapes", "\\\b\t\n\f\r/\x1F\x7F", Escaping::Minimal,
         R"("\\\b\t\n\f\r/\u001F\u007F")"},
        {"minimal escapes C1 controls", "a\xC2\x85z", Escaping::Minimal, R"("a\u0085z")"},
        {"minimal escapes the direction controls and marks",
         "a\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F\xE2\x80\x8E\xD8\x9Cz",
         Escaping::Minimal, "\"a\\u202a\\u202e\\u2066\\u2069\\u200f\\u200e\\u061cz\""},
        {"minimal escapes the line and paragraph separators and the byte-order mark",
         "a\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBFz", Escaping::Minimal, R"("a\u2028\u2029\ufeffz")"},
        {"malformed UTF-8 becomes U+FFFD", "a\xFFz", Escaping::Standard, R"("a\uFFFDz")"},
        {"malformed UTF-8 becomes U+FFFD, minimal", "a\xFFz", Escaping::Minimal, "\"a\xEF\xBF\xBDz\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new writer for each case, since Text() holds all that a writer has written so far.
        Writer writer({.escaping = c.escaping});
        writer.String(c.text);
        EXPECT_EQ(writer.Text(), c.written);
    }
}

TEST(WriterTest, LaysOutCompactAndIndented) {
    Value value = Parse(R"({"a":1,"b":[true,null,"x"],"c":{},"d":[],"e":{"f":[{}]}})");
    EXPECT_EQ(Write(value), R"({"a":1,"b":[true,null,"x"],"c":{},"d":[],"e":{"f":[{}]}})");
    // Each level indents by two spaces, so the empty object inside "f", three levels down, gets
    // six. Empty containers stay on one line.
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
        // Whole doubles carry no fraction, 0.1 is written in its short form, and exponents have a
        // capital E, a sign and at least two digits.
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
    // The lowest int64 has no positive counterpart in its type, so writing it by negating first
    // would overflow. The uint64 maximum below would come out as -1 if it passed through a signed
    // type.
    writer.Int64(std::numeric_limits<std::int64_t>::min());
    writer.UInt64(std::numeric_limits<std::uint64_t>::max());
    writer.EndArray();
    EXPECT_EQ(writer.Text(), "[-9223372036854775808,18446744073709551615]");

    // JSON has no notation for these two, so Double has to throw rather than write something a
    // parser would reject.
    for (const auto& [number, detail] :
         {std::pair{std::numeric_limits<double>::infinity(), "the number Infinity isn't a finite number."},
          std::pair{std::numeric_limits<double>::quiet_NaN(), "the number NaN isn't a finite number."}}) {
        SCOPED_TRACE(detail);
        Writer infinite;
        try {
            infinite.Double(number);
            // Reached only if Double didn't throw.
            ADD_FAILURE() << "written";
        } catch (const JsonWriteError& failure) {
            EXPECT_EQ(failure.GetLimit(), JsonWriteError::Limit::NotANumber);
            EXPECT_EQ(failure.Detail(), detail);
        }
    }
}

TEST(WriterTest, RefusesNestingBeyondTheLimit) {
    Writer writer;
    // 64 open levels are accepted. The object below would be the 65th, which shows that arrays and
    // objects share one count.
    for (int i = 0; i < 64; ++i) writer.StartArray();
    try {
        writer.StartObject();
        ADD_FAILURE() << "written";
    } catch (const JsonWriteError& failure) {
        EXPECT_EQ(failure.GetLimit(), JsonWriteError::Limit::Depth);
        EXPECT_STREQ(failure.what(),
                     "Couldn't write a value as JSON: it nests arrays and objects more than 64 levels deep.");
        // No FromFile surrounds this write, so the error names no file.
        EXPECT_EQ(failure.File(), std::nullopt);
    }
}

TEST(WriterTest, AWriteOfAFilesValueNamesTheFile) {
    Value deep = Value::Null();
    // Wraps null from the inside out in 65 arrays, one more than the limit.
    for (int i = 0; i < 65; ++i) deep = Value(Value::Array{std::move(deep)});
    try {
        FromFile("orders.yaml", [&] { return Write(deep); });
        ADD_FAILURE() << "written";
    } catch (const JsonWriteError& failure) {
        EXPECT_EQ(failure.File(), "orders.yaml");
    }
    // When nothing is thrown, FromFile hands back what the callback returned.
    EXPECT_EQ(FromFile("orders.yaml", [] { return Write(Value::Null()); }), "null");
}

TEST(WriterTest, WritesUndefinedAsNull) {
    // The undefined element still takes its place in the array; leaving it out would shift those
    // after it.
    Value::Array array{Value(), Value::Null()};
    EXPECT_EQ(Write(Value(array)), "[null,null]");
}

}  // namespace
}  // namespace duvran::json
