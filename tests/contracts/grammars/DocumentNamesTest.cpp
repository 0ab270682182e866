#include <gtest/gtest.h>

#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/DocumentScalars.h"

namespace duvran::contracts {
namespace {

constexpr const char* kUlid = "01j9zq3m5k7v8w2x4y6z8a0b1c";

TEST(DocumentNames, IsValid) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"my-app", true}, {"a", true},      {"0", true},        {"---", true},           {std::string(300, 'a'), true},
        {"My-App", false}, {"my_app", false}, {"", false},      {kUlid, false},          {"01J9ZQ3M5K7V8W2X4Y6Z8A0B1C", false},
        {"81j9zq3m5k7v8w2x4y6z8a0b1c", true},  // starts above 7: not a ULID
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentNames::IsValid(c.name), c.valid);
    }
}

TEST(DocumentNames, Suggest) {
    struct Case {
        const char* name;
        std::optional<std::string> suggestion;
    } cases[] = {
        {"MyProject", "my-project"}, {"fooBar2Baz", "foo-bar2-baz"}, {"My Project!", "my-project"},
        {"ABC", "abc"},              {"___", std::nullopt},          {"a--b", "a--b"},
        {"-x_-y-", "x--y"},           {"caf\xC3\xA9 bar", "caf-bar"}, {"Caf\xC3\xA9", "caf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentNames::Suggest(c.name), c.suggestion);
    }
}

TEST(DocumentNames, Refusals) {
    struct Case {
        std::string actual;
        std::string expected;
    } cases[] = {
        {DocumentNames::Refusal("My_App"),
         "'My_App' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such as 'my-app'."},
        {DocumentNames::Refusal(kUlid), std::string("'") + kUlid + "' isn't a valid name. A name can't look like an ID."},
        {DocumentNames::Refusal("___"), "'___' isn't a valid name. A name can use only lower-case letters, digits and hyphens."},
        {DocumentNames::EnvironmentRefusal("DEFAULT"),
         "'DEFAULT' isn't a valid name. A name can use only lower-case letters, digits and hyphens. 'default' is the "
         "name of the value every environment reads. Choose another name for the environment."},
        {DocumentNames::EnvironmentRefusal("Prod"),
         "'Prod' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such as 'prod'."},
        {DocumentNames::KameletNameRefusal("my.kamelet"),
         "'my.kamelet' can't name a kamelet: Camel reads a kamelet file name only up to its first '.', so "
         "kamelet:my.kamelet fails at startup. Use ASCII letters, digits, '_' and '-'."},
        {DocumentNames::KameletNameRefusal(std::string(201, 'k')),
         "'" + std::string(201, 'k') +
             "' isn't a kamelet name. Use only ASCII letters (A-Z, a-z), digits, '_' and '-', with at most 200 characters."},
        {DocumentNames::ApiVersionNameRefusal("v1."),
         "'v1.' is not a valid API version name. Use letters, digits and the characters '-', '_', '=', '/' and '.', "
         "with no '.' at either end and no two '.' together."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DocumentNames, ApiVersionNames) {
    for (const char* ok : {"v1", "v1.2", "release/2024=a", "A_b-c"}) EXPECT_TRUE(DocumentNames::IsApiVersionName(ok)) << ok;
    for (const char* bad : {".v1", "v1.", "v1..2", "v 1", ""}) EXPECT_FALSE(DocumentNames::IsApiVersionName(bad)) << bad;
}

using K = ScalarValue::Kind;

TEST(DocumentScalars, ReadPlainAndQuoted) {
    struct Case {
        std::optional<std::string> text;
        bool plain;
        bool holdsText;
        std::optional<std::string> tag;
        K kind;
        std::string json;  // the JSON text, or the text of a Text value
    } cases[] = {
        {"null", true, false, {}, K::Null, "null"},
        {"Null", true, false, {}, K::Null, "null"},
        {"~", true, false, {}, K::Null, "null"},
        {"", true, false, {}, K::Null, "null"},
        {std::nullopt, true, false, {}, K::Null, "null"},
        {"True", true, false, {}, K::Bool, "true"},
        {"yes", true, false, {}, K::Text, "yes"},
        {"on", true, false, {}, K::Text, "on"},
        {"12", true, false, {}, K::Integer, "12"},
        {"+12", true, false, {}, K::Integer, "12"},
        {"-0", true, false, {}, K::Integer, "0"},
        {"012", true, false, {}, K::Text, "012"},
        {"1.5", true, false, {}, K::Float, "1.5"},
        {".5", true, false, {}, K::Float, "0.5"},
        {"1.", true, false, {}, K::Float, "1"},
        {"1e3", true, false, {}, K::Float, "1000"},
        {"0e5", true, false, {}, K::Text, "0e5"},
        {"9223372036854775808", true, false, {}, K::Text, "9223372036854775808"},
        {"0x1A", true, false, {}, K::Text, "0x1A"},
        {"Infinity", true, false, {}, K::Text, "Infinity"},
        {"1_000", true, false, {}, K::Text, "1_000"},
        {"12", false, false, {}, K::Text, "12"},  // quoted
        {"12", false, false, "tag:yaml.org,2002:int", K::Text, "12"},
        {std::nullopt, false, false, {}, K::Text, ""},
        {"12", true, false, "tag:yaml.org,2002:int", K::Number, "12"},
        {"1.0", true, false, "tag:yaml.org,2002:float", K::Number, "1.0"},
        {"007", true, false, "tag:yaml.org,2002:int", K::Text, "007"},
        {"twelve", true, false, "tag:yaml.org,2002:int", K::Text, "twelve"},
        {"yes", true, false, "tag:yaml.org,2002:bool", K::Text, "yes"},
        {"True", true, false, "tag:yaml.org,2002:bool", K::Bool, "true"},
        {"12", true, true, {}, K::Text, "12"},      // held text keeps numbers as written
        {"1.50", true, true, {}, K::Text, "1.50"},
        {"TRUE", true, true, {}, K::Text, "TRUE"},
        {"null", true, true, {}, K::Null, "null"},  // but null stays null
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>") + (c.plain ? " plain" : " quoted") + (c.holdsText ? " held" : ""));
        std::optional<std::string_view> text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
        std::optional<std::string_view> tag = c.tag ? std::optional<std::string_view>(*c.tag) : std::nullopt;
        ScalarValue v = DocumentScalars::Read(text, c.plain, c.holdsText, tag);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.kind == K::Text ? v.text : *v.JsonText(), c.json);
    }
}

TEST(DocumentScalars, Written) {
    struct Case {
        const char* json;
        bool holdsText;
        const char* yaml;
    } cases[] = {
        {"42", false, "42"},
        {"1.5", false, "1.5"},
        {"1.0", false, "!!float 1.0"},
        {"1e3", false, "!!float 1e3"},
        {"-0", false, "!!int -0"},
        {"12345678901234567890", false, "!!int 12345678901234567890"},
        {"1e400", false, "!!float 1e400"},  // reads back as an infinity
        {"true", false, "true"},
        {"true", true, "!!bool true"},
        {"42", true, "!!int 42"},
        {"hello", false, "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DocumentScalars::Written(c.json, c.holdsText), c.yaml);
    }
}

TEST(DocumentScalars, ResolvesToStringAndHoldsText) {
    EXPECT_FALSE(DocumentScalars::ResolvesToString("12"));
    EXPECT_FALSE(DocumentScalars::ResolvesToString("true"));
    EXPECT_FALSE(DocumentScalars::ResolvesToString("~"));
    EXPECT_FALSE(DocumentScalars::ResolvesToString("1."));
    EXPECT_TRUE(DocumentScalars::ResolvesToString("012"));
    EXPECT_TRUE(DocumentScalars::ResolvesToString("yes"));
    EXPECT_TRUE(DocumentScalars::HoldsText("integration", "metadata"));
    EXPECT_TRUE(DocumentScalars::HoldsText("telemetry-forwarding", "metadata"));
    EXPECT_FALSE(DocumentScalars::HoldsText("integration", "spec"));
    EXPECT_FALSE(DocumentScalars::HoldsText("Integration", "metadata"));
    EXPECT_FALSE(DocumentScalars::HoldsText(std::nullopt, "metadata"));
}

}  // namespace
}  // namespace duvran::contracts
