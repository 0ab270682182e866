#include "cli/output/Records.h"

#include <gtest/gtest.h>

#include "cli/output/JsonRows.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

TEST(Records, IndentKeepsOrderNumberTextAndLetters) {
    EXPECT_EQ(Records::Indent(R"({"b":2.50,"a":1e3,"c":"\u00e9","d":[],"e":{"f":[1,null]},"g":"<&'>\"\\\n"})"),
              "{\n"
              "  \"b\": 2.50,\n"
              "  \"a\": 1e3,\n"
              "  \"c\": \"\xC3\xA9\",\n"
              "  \"d\": [],\n"
              "  \"e\": {\n"
              "    \"f\": [\n"
              "      1,\n"
              "      null\n"
              "    ]\n"
              "  },\n"
              "  \"g\": \"<&'>\\\"\\\\\\n\"\n"
              "}\n");
    EXPECT_EQ(Records::Compose("[]", OutputFormat::Json), "[]\n");
    EXPECT_EQ(Records::Compose("\"x\"", OutputFormat::Table), "\"x\"\n");
    EXPECT_THROW(Records::Indent("{\"a\":"), json::JsonError);
}

TEST(Records, YamlForTheYamlFormat) {
    EXPECT_EQ(Records::Compose(R"({"kind":"project","metadata":{"name":"12"},"spec":{"n":1.50,"tags":["a"]}})",
                               OutputFormat::Yaml),
              "kind: project\n"
              "metadata:\n"
              "  name: \"12\"\n"
              "spec:\n"
              "  n: !!float 1.50\n"
              "  tags:\n"
              "    - a\n");
    EXPECT_THROW(Records::Compose("<html>", OutputFormat::Yaml), json::JsonError);
}

TEST(Records, EveryWriteIsOneCallOfTheComposedText) {
    constexpr std::string_view kText = R"({"name":"orders","n":1.50,"privateKey":"k"})";
    const auto drop = [](json::Value& value) { value.AsObject().Remove("privateKey"); };
    for (const OutputFormat format : {OutputFormat::Json, OutputFormat::Yaml}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string shown = Records::Compose(R"({"name":"orders","n":1.50})", format);
        console::StringWriter composed;
        Records::WriteComposed(composed, R"({"name":"orders","n":1.50})", format);
        EXPECT_EQ(composed.Text(), shown);
        // A reply goes through its redaction first, whatever it holds.
        console::StringWriter reply;
        Records::Write(reply, kText, format, drop);
        EXPECT_EQ(reply.Text(), shown);
        console::StringWriter value;
        Records::Write(value, json::Parse(R"({"name":"orders","n":1.50})"), format);
        EXPECT_EQ(value.Text(), shown);
    }
    console::StringWriter out;
    EXPECT_THROW(Records::Write(out, "<html>", OutputFormat::Json, drop), json::JsonError);
    EXPECT_EQ(out.Text(), "");
}

// A record this program composes of the hub's texts prints none that holds a private key, as no reply
// does; only a reply's own redaction keeps what the record reveals.
TEST(Records, AComposedRecordPrintsNoPrivateKey) {
    const std::string key = R"("-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n")";
    const std::string composed = R"({"kind":"user","name":)" + key + R"(,"rows":[)" + key + R"(,"a"],)" +
                                 R"("outcome":"deleted",)" + key + R"(:1})";
    const std::string shown = Records::Compose(R"({"kind":"user","rows":["a"],"outcome":"deleted"})",
                                               OutputFormat::Json);
    console::StringWriter written;
    Records::WriteComposed(written, composed, OutputFormat::Json);
    EXPECT_EQ(written.Text(), shown);
    console::StringWriter value;
    Records::Write(value, json::Parse(composed), OutputFormat::Json);
    EXPECT_EQ(value.Text(), shown);
    console::StringWriter revealed;
    Records::Write(revealed, R"({"credential":)" + key + "}", OutputFormat::Json, [](json::Value&) {});
    EXPECT_NE(revealed.Text().find("MIIE"), std::string::npos);
}

TEST(Records, CompactHasNoWhiteSpaceAndMinimalEscaping) {
    EXPECT_EQ(Records::Compact(json::Parse(R"({ "a" : [ 1 , "\u00e9<" ] , "b" : 1.50 })")),
              "{\"a\":[1,\"\xC3\xA9<\"],\"b\":1.50}");
}

TEST(JsonRows, TextsOfMembers) {
    json::Value row = json::Parse(
        R"({"whole":5,"fraction":5.0,"exp":1e3,"negative":-12,"big":123456789012345678901,"yes":true,"no":false,)"
        R"("name":"orders","nothing":null,"nested":{"a":1},"list":["a",2,null,{"b":true}],"empty":[],"flag":"true"})");
    struct Case {
        const char* member;
        const char* text;
    } cases[] = {
        {"whole", "5"},    {"fraction", "5.0"}, {"exp", "1e3"},       {"negative", "-12"},
        {"big", "123456789012345678901"},       {"yes", "yes"},       {"no", "no"},
        {"name", "orders"}, {"nothing", ""},    {"nested", ""},       {"list", ""},
        {"missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(JsonRows::Text(row, c.member), c.text);
    }
    EXPECT_EQ(JsonRows::Text(nullptr, "whole"), "");
    EXPECT_EQ(JsonRows::Number(row, "whole"), 5);
    EXPECT_EQ(JsonRows::Number(row, "fraction"), std::nullopt);
    EXPECT_EQ(JsonRows::Number(row, "big"), std::nullopt);
    EXPECT_EQ(JsonRows::OptionalText(row, "name"), "orders");
    EXPECT_EQ(JsonRows::OptionalText(row, "whole"), std::nullopt);
    EXPECT_TRUE(JsonRows::Flag(row, "yes"));
    EXPECT_FALSE(JsonRows::Flag(row, "flag"));  // the string "true" is no flag
    EXPECT_EQ(JsonRows::List(row, "list"), "a, 2, , {\"b\":true}");
    EXPECT_EQ(JsonRows::List(row, "empty"), "");
    EXPECT_EQ(JsonRows::Items(row, "list"), (std::vector<std::string>{"a", "2", "", "{\"b\":true}"}));
    EXPECT_TRUE(JsonRows::Items(row, "name").empty());
    EXPECT_THROW(JsonRows::Text(json::Parse("[1]"), "a"), std::logic_error);
}

TEST(JsonRows, ReadingRepliesNeverFails) {
    EXPECT_EQ(JsonRows::Read("[1,2]").AsArray().size(), 2u);
    EXPECT_TRUE(JsonRows::Read("{}").AsArray().empty());
    EXPECT_TRUE(JsonRows::Read("not json").AsArray().empty());
    EXPECT_EQ(JsonRows::Rows(R"({"items":[{"name":"a"}]})").AsArray().size(), 1u);
    EXPECT_TRUE(JsonRows::Rows(R"({"items":{"name":"a"}})").AsArray().empty());
    EXPECT_TRUE(JsonRows::Rows("null").AsArray().empty());
    EXPECT_TRUE(JsonRows::Rows("{").AsArray().empty());
    EXPECT_TRUE(JsonRows::One(R"({"a":1})").has_value());
    EXPECT_FALSE(JsonRows::One("[]").has_value());
    EXPECT_FALSE(JsonRows::One("").has_value());

    json::Value document = json::Parse(R"({"spec":{"image":"x"},"status":"ok"})");
    EXPECT_EQ(JsonRows::Text(JsonRows::Spec(document), "image"), "x");
    EXPECT_TRUE(JsonRows::Spec(json::Parse(R"({"spec":"text"})")).AsObject().empty());
    EXPECT_TRUE(JsonRows::Spec(nullptr).AsObject().empty());
}

TEST(JsonRows, Bytes) {
    EXPECT_EQ(JsonRows::Bytes(0), "");
    EXPECT_EQ(JsonRows::Bytes(std::nullopt), "");
    EXPECT_EQ(JsonRows::Bytes(1536), "1.5 KiB");
}

}  // namespace
}  // namespace duvran::cli
