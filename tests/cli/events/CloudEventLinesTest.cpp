// The CloudEvents attributes of an event's headers: which headers carry one, their order, the
// percent-decoding of their values, the other headers as stored; and the body under a detail.
#include "cli/events/CloudEventLines.h"

#include <gtest/gtest.h>

#include "cli/events/EventCommands.h"

namespace duvran::cli {
namespace {

using Lines = std::vector<std::string>;

// The prefix ce- is matched in any case and the rest is shown in lower case, so CE-Type gives
// type. Without the hyphen, cex and ce are ordinary headers. Attributes with no rank of their own
// follow by name, and the other headers keep their spelling and sort by byte, which puts
// Duvran-Agent-Id before ce.
TEST(CloudEventLines, AttributesComeInTheirOwnOrderAndOtherHeadersByName) {
    const CloudEventLines::Headers headers{{"ce-specversion", "1.0"},
                                           {"CE-Type", "order.created"},
                                           {"content-type", "application/json"},
                                           {"ce-id", "7"},
                                           {"Ce-Source", "/shop"},
                                           {"ce-partitionkey", "12"},
                                           {"ce-zeta", "z"},
                                           {"Duvran-Agent-Id", "a1"},
                                           {"ce-alpha", "a"},
                                           {"cex", "not one"},
                                           {"ce", "nor this"},
                                           {"ce-Time", "2024-01-02T03:04:05Z"}};

    EXPECT_EQ(CloudEventLines::Lines(headers),
              (Lines{"type: order.created", "source: /shop", "id: 7", "time: 2024-01-02T03:04:05Z",
                     "specversion: 1.0", "alpha: a", "partitionkey: 12", "zeta: z"}));
    EXPECT_EQ(
        CloudEventLines::OtherHeaders(headers),
        (Lines{"Duvran-Agent-Id: a1", "ce: nor this", "cex: not one", "content-type: application/json"}));
    EXPECT_EQ(CloudEventLines::Lines({}), Lines{});
}

// Ranks 0 to 7 belong to known attributes and 8 is shared by the rest. Case matters here, so a
// name must be in lower case before it is ranked; CE-Type would otherwise sort among the unknown
// ones.
TEST(CloudEventLines, RanksMatchExactly) {
    EXPECT_EQ(CloudEventLines::Rank("type"), 0);
    EXPECT_EQ(CloudEventLines::Rank("specversion"), 7);
    EXPECT_EQ(CloudEventLines::Rank("Type"), 8);
    EXPECT_EQ(CloudEventLines::Rank("partitionkey"), 8);
}

// %C3%A9 are the two bytes of é. A value stays as stored if an escape lacks two hex digits, where
// a sign as in %+1 is no digit, or if the decoded bytes aren't UTF-8.
TEST(CloudEventLines, ValuesArePercentDecodedOrLeftAsStored) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"Caf%C3%A9%20au%20lait", "Café au lait"},
        {"%2fshop%2F", "/shop/"},
        {"100%", "100%"},
        {"50%2", "50%2"},
        {"%zz", "%zz"},
        {"%+1x", "%+1x"},
        {"%C3", "%C3"},        // cut short
        {"%C3x", "%C3x"},      // cut short before a plain character
        {"%FF%FE", "%FF%FE"},  // never UTF-8
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CloudEventLines::Value(c.stored), c.shown);
    }
}

// Raw keeps the layout and control characters, but malformed UTF-8 is still replaced: the byte FF
// becomes EF BF BD, which is U+FFFD. Otherwise the escape byte is shown as \x1b, a CR before a
// line feed is dropped, and U+202E inside JSON becomes a JSON escape, so the output still parses.
TEST(CloudEventLines, BodiesAreIndentedWhenJsonAndTerminalSafeOtherwise) {
    const auto bytes = [](std::string_view text) { return contracts::Bytes(text.begin(), text.end()); };
    struct Case {
        const char* name;
        std::optional<contracts::Bytes> body;
        bool raw;
        std::string shown;
    };
    const Case cases[] = {
        {"JSON", bytes(R"({"a":1})"), false, "{\n  \"a\": 1\n}"},
        {"JSON as stored", bytes(R"({"a":1})"), true, R"({"a":1})"},
        {"text", bytes("hello"), false, "hello"},
        {"text with controls", bytes("a\x1b[2Jb\r\nc"), false, "a\\x1b[2Jb\nc"},
        {"raw text with controls", bytes("a\x1b[2Jb"), true, "a\x1b[2Jb"},
        {"a direction control inside JSON", bytes("[\"\xE2\x80\xAE\"]"), false, "[\n  \"\\u202e\"\n]"},
        {"malformed UTF-8", bytes("a\xFF"), true, "a\xEF\xBF\xBD"},
        {"no body", std::nullopt, false, ""},
        {"an empty body", bytes(""), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventCommands::Body(c.body, c.raw), c.shown);
    }
}

}  // namespace
}  // namespace duvran::cli
