/*
 * Checks the YAML event reader and the emitter, which work in opposite directions. The reader is
 * pulled: Next moves to an event and Current shows it, and its texts have to be copied before the
 * next step. The tests compare positions, styles, tags and the place of syntax errors. The emitter
 * is fed events in document order and its text is compared exactly, then loaded again to see that
 * the meaning survived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/yaml/YamlEmitter.h"
#include "platform/yaml/YamlEvents.h"
#include "platform/yaml/YamlNodes.h"
#include "platform/yaml/YamlPrinters.h"

namespace duvran::yaml {
namespace {

// The scalar events in order, with their texts copied out of the reader.
struct ScalarAt {
    std::string value;
    Mark start;
    Mark end;
};

std::vector<ScalarAt> ScalarsOf(std::string_view text) {
    std::vector<ScalarAt> scalars;
    EventReader reader(text);
    while (reader.Next()) {
        const Event& e = reader.Current();
        // The value is a view into the reader, so it is copied into a string here; the marks can
        // be kept as they are.
        if (e.type == EventType::Scalar) scalars.push_back({std::string(e.value), e.start, e.end});
    }
    return scalars;
}

TEST(YamlEvents, MarksAreLineFeedLinesAndByteColumns) {
    struct Expected {
        const char* value;
        // A mark is line, column and byte offset. Line and column count from 1, the offset from 0,
        // and an end lies just past the last byte: the two-byte é runs from {1, 1, 0} to {1, 3,
        // 2}.
        Mark start;
        Mark end;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> scalars;
    } cases[] = {
        {"two-byte characters before a value",
         "é: ü\nb: x",
         {{"é", {1, 1, 0}, {1, 3, 2}}, {"ü", {1, 5, 4}, {1, 7, 6}}, {"b", {2, 1, 7}, {2, 2, 8}}, {"x", {2, 4, 10}, {2, 5, 11}}}},
        {"four-byte character in a flow sequence",
         "[\xF0\x9F\x98\x80, z]",
         {{"\xF0\x9F\x98\x80", {1, 2, 1}, {1, 6, 5}}, {"z", {1, 8, 7}, {1, 9, 8}}}},
        {"CR LF line ends",
         "a: 1\r\nb: 2\r\n",
         {{"a", {1, 1, 0}, {1, 2, 1}}, {"1", {1, 4, 3}, {1, 5, 4}}, {"b", {2, 1, 6}, {2, 2, 7}}, {"2", {2, 4, 9}, {2, 5, 10}}}},
        {"a line separator inside a quoted scalar is no line",
         "a: 'x\xE2\x80\xA8y'\nb: 1",
         {{"a", {1, 1, 0}, {1, 2, 1}}, {"x\xE2\x80\xA8y", {1, 4, 3}, {1, 11, 10}}, {"b", {2, 1, 11}, {2, 2, 12}},
          {"1", {2, 4, 14}, {2, 5, 15}}}},
        {"a byte order mark counts in the first line's columns",
         "\xEF\xBB\xBF" "a: 1",
         {{"a", {1, 4, 3}, {1, 5, 4}}, {"1", {1, 7, 6}, {1, 8, 7}}}},
        {"a multi-line plain scalar ends on its last line",
         "k: one\n  two\nn: 3",
         {{"k", {1, 1, 0}, {1, 2, 1}}, {"one two", {1, 4, 3}, {2, 6, 12}}, {"n", {3, 1, 13}, {3, 2, 14}},
          {"3", {3, 4, 16}, {3, 5, 17}}}},
    };
    // Every byte counts, including a carriage return: after "a: 1\r\n" the next key starts at
    // offset 6. U+2028 inside the quotes adds three bytes but no line, so that scalar, quotes
    // included, spans offsets 3 to 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScalarAt> scalars = ScalarsOf(c.text);
        // The loop indexes both lists, so a difference in size has to end the test first.
        ASSERT_EQ(scalars.size(), c.scalars.size());
        for (std::size_t i = 0; i < scalars.size(); ++i) {
            SCOPED_TRACE(c.scalars[i].value);
            EXPECT_EQ(scalars[i].value, c.scalars[i].value);
            EXPECT_EQ(scalars[i].start, c.scalars[i].start);
            EXPECT_EQ(scalars[i].end, c.scalars[i].end);
        }
    }
}

TEST(YamlEvents, CarryAnchorsTagsStylesAndFlowFlags) {
    std::string text =
        "--- !!map\n"
        "a: &x 'q'\n"
        "b: !local \"d\"\n"
        "c: |\n  lit\n"
        "d: >-\n  fold\n"
        "e: *x\n"
        "f: &s [1, {g: h}]\n"
        "...\n";
    std::vector<Event> events;
    std::vector<std::string> texts;  // anchor|tag|value of each event, copied while it was current
    EventReader reader(text);
    while (reader.Next()) {
        const Event& e = reader.Current();
        // Only the type, style, flags and marks of these copies are used afterwards; their texts
        // are taken from `texts`.
        events.push_back(e);
        texts.push_back(std::string(e.anchor) + "|" + std::string(e.tag) + "|" + std::string(e.value));
    }
    ASSERT_FALSE(reader.Failure());
    std::vector<EventType> types;
    for (const Event& e : events) types.push_back(e.type);
    using T = EventType;
    // The checks below pick events by index, so this order has to hold first. The mapping opens at
    // 2, and keys and values alternate from 3, which puts the value of a at 4 and that of b at 6.
    EXPECT_EQ(types, (std::vector<T>{T::StreamStart, T::DocumentStart, T::MappingStart, T::Scalar, T::Scalar, T::Scalar,
                                     T::Scalar, T::Scalar, T::Scalar, T::Scalar, T::Scalar, T::Scalar, T::Alias,
                                     T::Scalar, T::SequenceStart, T::Scalar, T::MappingStart, T::Scalar, T::Scalar,
                                     T::MappingEnd, T::SequenceEnd, T::MappingEnd, T::DocumentEnd, T::StreamEnd}));
    // The text writes both --- and ..., so neither the document's start nor its end, event 22, is
    // implied.
    EXPECT_FALSE(events[1].implicit);
    EXPECT_FALSE(events[22].implicit);
    // The !! shorthand is reported as the full tag, while !local below stays as written.
    EXPECT_EQ(texts[2], "|tag:yaml.org,2002:map|");
    EXPECT_FALSE(events[2].flow);
    EXPECT_EQ(texts[4], "x||q");
    EXPECT_EQ(events[4].style, ScalarStyle::SingleQuoted);
    EXPECT_EQ(texts[6], "|!local|d");
    EXPECT_EQ(events[6].style, ScalarStyle::DoubleQuoted);
    // The literal | keeps its final line feed; the >- further down strips it, leaving "fold".
    EXPECT_EQ(texts[8], "||lit\n");
    EXPECT_EQ(events[8].style, ScalarStyle::Literal);
    EXPECT_EQ(texts[10], "||fold");
    EXPECT_EQ(events[10].style, ScalarStyle::Folded);
    EXPECT_EQ(texts[12], "x||");
    EXPECT_EQ(events[12].start, (Mark{8, 4, 61}));
    EXPECT_EQ(events[12].end, (Mark{8, 6, 63}));
    EXPECT_EQ(texts[14], "s||");
    EXPECT_TRUE(events[14].flow);
    EXPECT_TRUE(events[16].flow);
    EXPECT_EQ(events[20].start, (Mark{9, 17, 80}));  // the closing bracket
    EXPECT_EQ(events[20].end, (Mark{9, 18, 81}));
}

TEST(YamlEvents, SyntaxErrorsSayWhere) {
    struct Case {
        const char* name;
        const char* text;
        Mark at;
        const char* message;
    } cases[] = {
        {"a key without its colon points at the key", "a: 1\nb\nc: 2\n", {2, 1, 5},
         "While scanning a simple key, could not find expected ':'."},
        {"an unclosed flow sequence points at the last event", "key: [a, b\n\n", {1, 10, 9},
         "A '[' or '{' isn't closed. Close it with ']' or '}'."},
        {"an unclosed flow mapping with a comment after it", "m: {x: 1 # open\n", {1, 8, 7},
         "A '[' or '{' isn't closed. Close it with ']' or '}'."},
        {"a flow sequence that goes on badly", "[a, b c: d: e]", {1, 11, 10},
         "While parsing a flow sequence, did not find expected ',' or ']'."},
        {"a tab as indentation", "a:\n\tb: 1\n", {2, 1, 3},
         "While scanning for the next token, found character that cannot start any token."},
        {"invalid UTF-8", "a: \xC3(\n", {1, 5, 4}, "Invalid trailing UTF-8 octet."},
    };
    // An error is a single point, so start and end agree. For an unclosed bracket it is where the
    // last event starts, not the end of the text: in "key: [a, b" that is b at offset 9. For
    // invalid UTF-8 it is the byte that should have continued the character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Error> error = FirstSyntaxError(c.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->start, c.at);
        EXPECT_EQ(error->end, c.at);
        EXPECT_FALSE(error->limit);
    }
    EXPECT_FALSE(FirstSyntaxError("a: [1, 2]\n"));
    // An empty text counts as valid.
    EXPECT_FALSE(FirstSyntaxError(""));
}

TEST(YamlEmitter, WritesEventsWithItsSettings) {
    Emitter emitter;
    emitter.StreamStart();
    emitter.DocumentStart();
    emitter.MappingStart();
    emitter.Scalar("name");
    emitter.Scalar("123", ScalarStyle::DoubleQuoted);
    emitter.Scalar("list");
    // The first argument chooses between block and flow form, and l is the anchor that the later
    // alias refers to.
    emitter.SequenceStart(false, "l");
    emitter.Scalar("a");
    // No style is asked for, but b: c written plainly would read as a mapping, so the emitter has
    // to choose quotes itself.
    emitter.Scalar("b: c");
    emitter.SequenceEnd();
    emitter.Scalar("again");
    emitter.Alias("l");
    emitter.Scalar("text");
    emitter.Scalar("one\ntwo\n", ScalarStyle::Literal);
    emitter.Scalar("flow");
    emitter.MappingStart(true);
    emitter.Scalar("k");
    // nullopt leaves the style to the emitter, which writes v plain after its tag.
    emitter.Scalar("v", std::nullopt, "!t");
    emitter.MappingEnd();
    emitter.MappingEnd();
    emitter.DocumentEnd();
    emitter.StreamEnd();
    // The exact text also fixes the layout: no --- line, dashes level with their key, and two
    // spaces before literal lines.
    EXPECT_EQ(emitter.Text(),
              "name: \"123\"\n"
              "list: &l\n"
              "- a\n"
              "- 'b: c'\n"
              "again: *l\n"
              "text: |\n"
              "  one\n"
              "  two\n"
              "flow: {k: !t v}\n");

    LoadResult back = Load(emitter.Text());
    ASSERT_TRUE(back.Ok());
    const Document& doc = back.documents.at(0);
    // The member "again" holds only an alias; Followed leads from it to the anchored list, where
    // both items are found.
    NodeId list = doc.Followed(doc.Member(doc.Root(), "again"));
    ASSERT_EQ(doc.Items(list).size(), 2u);
    EXPECT_EQ(doc[doc.Items(list)[1]].value, "b: c");
}

TEST(YamlEmitter, EventsOutOfOrderAreAProgrammingError) {
    Emitter emitter;
    emitter.StreamStart();
    // No mapping is open, so the caller broke the order. That is thrown, unlike an error in a YAML
    // text, which is returned as a value.
    EXPECT_THROW(emitter.MappingEnd(), std::logic_error);
    Emitter other;
    other.StreamStart();
    other.DocumentStart();
    // An alias would be allowed at this point, so only its empty name can be the cause. The first
    // emitter has already failed, hence a new one.
    EXPECT_THROW(other.Alias(""), std::logic_error);
}

}  // namespace
}  // namespace duvran::yaml
