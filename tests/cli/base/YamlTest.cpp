/*
 * Checks reading YAML into JSON values and writing JSON values as YAML. ParseDocuments reads
 * resource documents, with a lower nesting limit, restricted aliases and typing that depends on
 * the document's kind; ParseFile and ParseOne read other YAML without these rules. The round-trip
 * tests send a value through YamlText::Write and Yaml::ParseOne and compare both sides as compact
 * JSON, so the writer must choose a form that this reader takes back unchanged. The last two tests
 * widen this to generated strings and to the cases of the YAML test suite.
 */
#include "cli/base/Yaml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "cli/base/YamlText.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"
#include "support/Corpus.h"
#include "support/YamlSuite.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;

// Turns a value into one line of JSON so that two values can be compared as text. The order of
// members counts in such a comparison.
std::string Compact(const json::Value& value) {
    return json::Write(value, {.escaping = json::Escaping::Minimal});
}

// Block mappings nested `levels` deep, one per line, the innermost holding a scalar.
std::string NestedMappings(int levels) {
    std::string text;
    for (int level = 0; level < levels; ++level) {
        text.append(static_cast<std::size_t>(level), ' ');
        text.append(level + 1 == levels ? "a: x\n" : "a:\n");
    }
    return text;
}

std::string NestedLists(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Catches the CliException of ParseDocuments and ParseFile, the calls that are given a file name.
// The YamlError of ParseOne is tested separately.
std::optional<std::string> RefusalOf(const std::function<void()>& read) {
    try {
        read();
        return std::nullopt;
    } catch (const CliException& failure) {
        // Checked here so that each refusal in these tests must carry exit code 8, while the
        // callers compare the message.
        EXPECT_EQ(failure.Error().ExitCode, 8);
        return failure.Error().Message;
    }
}

// Tries both limits at the last depth accepted and the first refused: 64 and 65 for resource
// documents, 1000 and 1001 for files. The message shows 'deep.yaml' although 'folder/deep.yaml'
// was passed in.
TEST(Yaml, NestingLimits) {
    EXPECT_EQ(Yaml::ParseDocuments("deep.yaml", NestedMappings(64)).size(), 1u);
    EXPECT_EQ(
        RefusalOf([] { Yaml::ParseDocuments("folder/deep.yaml", NestedMappings(65)); }),
        "'deep.yaml' can't be read as YAML at line 65: A document can nest lists and mappings at most 64 "
        "levels deep. Use fewer levels. Fix the file.");
    EXPECT_TRUE(Yaml::ParseFile("config.yaml", NestedLists(1000)).has_value());
    EXPECT_EQ(
        RefusalOf([] { Yaml::ParseFile("config.yaml", NestedLists(1001)); }),
        "'config.yaml' can't be read as YAML at line 1: Lists and mappings are nested more than 1000 levels "
        "deep. Use fewer levels. Fix the file.");
}

// Limits how far aliases can swell a small text. Each alias here counts as 11 values, the list and
// its ten items: 9090 aliases make 99990 and pass, and 9091 make 100001 and are refused.
TEST(Yaml, AliasesRepeatAtMost100000Values) {
    const auto text = [](int aliases) {
        std::string yaml = "list: &a [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\ncopies:\n";
        for (int i = 0; i < aliases; ++i) yaml.append("- *a\n");
        return yaml;
    };
    const auto read = Yaml::ParseOne(text(9090));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->AsObject().Find("copies")->AsArray().size(), 9090u);
    EXPECT_EQ(
        RefusalOf([&] { Yaml::ParseFile("big.yaml", text(9091)); }),
        "'big.yaml' can't be read as YAML at line 9093: Aliases repeat more than 100000 values. Write the "
        "values out where they're used. Fix the file.");
}

// Each text must fail in three ways that agree: ParseFile refuses it with file and line, ParseOne
// throws a YamlError, and DocumentCount still counts one document in the broken text.
TEST(Yaml, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        // The part that follows " at ", compared as a beginning. The last row gives just the line,
        // leaving the wording of that error open.
        std::string message;
    } cases[] = {
        {"an alias inside its own anchor", "&a [*a]\n",
         "line 1: An alias refers to the list or mapping it's in. Write the value out where it's used."},
        {"a key written twice", "a: 1\nb: 2\na: 3\n",
         "line 3: The key 'a' is written twice in one mapping. Write each key once."},
        {"a sequence as a key", "x: 1\n? [a]\n: 1\n",
         "line 2: a mapping key must be plain text, not a sequence or a mapping."},
        {"an unclosed list", "a: [1, 2\n\n\n",
         "line 1: A '[' or '{' isn't closed. Close it with ']' or '}'."},
        {"an error after trailing empty lines points at the last line with content", "a: 1\nb: \"x\n\n\n",
         "line 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = RefusalOf([&] { Yaml::ParseFile("f.yaml", c.text); });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->starts_with("'f.yaml' can't be read as YAML at " + c.message)) << *refusal;
        EXPECT_TRUE(refusal->ends_with(" Fix the file.")) << *refusal;
        EXPECT_THROW(Yaml::ParseOne(c.text), YamlError);
        EXPECT_EQ(Yaml::DocumentCount(c.text), 1);
    }
    // The lines before a block of a larger file count.
    EXPECT_EQ(RefusalOf([] { Yaml::ParseDocuments("all.yaml", "a: 1\na: 2\n", 10); }),
              "'all.yaml' can't be read as YAML at line 12: The key 'a' is written twice in one mapping. "
              "Write each "
              "key once. Fix the file.");
}

// A resource document may use aliases below spec.collector when its kind is telemetry-forwarding.
// Both conditions are tried by breaking one at a time.
TEST(Yaml, AliasesInResourceDocuments) {
    const std::string forwarding =
        "kind: telemetry-forwarding\nspec:\n  collector:\n    a: &x {b: 1}\n    c: *x\n";
    const auto read = Yaml::ParseDocuments("f.yaml", forwarding);
    ASSERT_EQ(read.size(), 1u);
    // The alias is replaced by a full copy of the mapping, so nothing in the JSON shows that there
    // was one.
    EXPECT_EQ(Compact(read.front()),
              R"({"kind":"telemetry-forwarding","spec":{"collector":{"a":{"b":1},"c":{"b":1}}}})");

    // The right kind, but the alias is in spec itself and not below collector.
    EXPECT_EQ(
        RefusalOf([] {
            Yaml::ParseDocuments("f.yaml", "kind: telemetry-forwarding\nspec:\n  a: &x 1\n  b: *x\n");
        }),
        "'f.yaml' can't be read as YAML at line 4: Aliases aren't allowed in a document. Write the value out "
        "where it's used. Fix the file.");
    EXPECT_EQ(
        RefusalOf([] {
            Yaml::ParseDocuments("f.yaml",
                                 "kind: settings\nspec:\n  collector:\n    a: &x 1\n    b: *x\n    c: *x\n");
        }),
        "'f.yaml' can't be read as YAML at line 5: Aliases aren't allowed in a document. Write the value out "
        "where it's used. Fix the file.");
    // Anchors do not reach into the next document.
    EXPECT_THROW(Yaml::ParseOne("a: &x 1\n---\nb: *x\n"), YamlError);
}

// ParseDocuments looks at the kind before it decides whether a scalar is text or a number.
// Directly under a known kind's metadata a scalar is text, so 12 becomes "12", while null stays
// null and labels, one level further down, are typed as usual. In the routes of an api-version,
// RouteId and Timeout are text and Order is a number.
TEST(Yaml, ScalarsAreTypedWithTheDocumentsKindInView) {
    struct Case {
        const char* name;
        std::string text;
        // Shows the scalar rules too: yes stays text, 1.50 becomes 1.5, 007 is kept as text even
        // with the !!int tag, and 1e400 stays a number although no double can hold it.
        std::string json;
    } cases[] = {
        {"plain scalars by the scalar rules",
         "a: 12\nb: yes\nc: ~\nd: 1.50\ne: '12'\nf: !!int 007\ng: 1e400\n",
         R"({"a":12,"b":"yes","c":null,"d":1.5,"e":"12","f":"007","g":1e400})"},
        {"a quoted key 1 is the member named 1", "\"1\": x\n", R"({"1":"x"})"},
        {"the scalars directly under a known kind's metadata are text",
         "kind: project\nmetadata:\n  name: 12\n  on: true\n  none: null\n  labels:\n    n: 5\nspec:\n  n: "
         "5\n",
         R"({"kind":"project","metadata":{"name":"12","on":"true","none":null,"labels":{"n":5}},"spec":{"n":5}})"},
        {"an unknown kind's metadata is typed", "kind: other\nmetadata:\n  name: 12\n",
         R"({"kind":"other","metadata":{"name":12}})"},
        {"an api-version's proxy positions are text",
         "kind: api-version\nspec:\n  routes:\n    - RouteId: 7\n      Timeout: 30\n      Order: 2\n",
         R"({"kind":"api-version","spec":{"routes":[{"RouteId":"7","Timeout":"30","Order":2}]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Yaml::ParseDocuments("f.yaml", c.text);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(Compact(read.front()), c.json);
    }
    // Local files have no kind in view.
    EXPECT_EQ(Compact(*Yaml::ParseOne("kind: project\nmetadata:\n  name: 12\n")),
              R"({"kind":"project","metadata":{"name":12}})");
}

// An empty text has no documents, and ParseOne returns nothing for it. Of several documents
// ParseOne returns the first, while ParseDocuments returns them all.
TEST(Yaml, DocumentsAndTheirCount) {
    EXPECT_EQ(Yaml::DocumentCount(""), 0);
    EXPECT_EQ(Yaml::DocumentCount("a: 1\n---\nb: 2\n"), 2);
    EXPECT_EQ(Yaml::ParseOne(""), std::nullopt);
    EXPECT_EQ(Compact(*Yaml::ParseOne("a: 1\n---\nb: 2\n")), R"({"a":1})");
    EXPECT_EQ(Yaml::ParseDocuments("f.yaml", "a: 1\n---\nb: 2\n").size(), 2u);

    // SyntaxProblem reports through its result and doesn't throw. Line and Detail come separately,
    // without the file name or the closing "Fix the file.".
    const auto problem = Yaml::SyntaxProblem("a: 1\nb: [\n");
    EXPECT_TRUE(problem.Found);
    EXPECT_EQ(problem.Line, 2);
    EXPECT_EQ(problem.Detail, "A '[' or '{' isn't closed. Close it with ']' or '}'.");
    EXPECT_FALSE(Yaml::SyntaxProblem("a: 1\n").Found);
}

// The object of the writer's own description, as the lines it must give.
constexpr std::string_view kSample =
    R"({"name":"123","n":123,"s":"a\nb","t":"a\nb\n","u":"a\n\nb","e":[],"o":{},"z":null,)"
    R"("l":[{"a":1,"b":2}],"y":"yes","d":"-x"})";

// One value for each form the writer has. "123" and "-x" are quoted because they'd read back as
// something else or not at all. Text of several lines becomes a block, with '|-' when it has no
// final line break and '|' when it has one; the empty line in "u" rules out a block and forces
// quotes.
TEST(YamlText, WritesEachValueTheWayItReadsBack) {
    EXPECT_EQ(YamlText::Write(json::Parse(kSample)),
              "name: \"123\"\n"
              "n: 123\n"
              "s: |-\n"
              "  a\n"
              "  b\n"
              "t: |\n"
              "  a\n"
              "  b\n"
              "u: \"a\\n\\nb\"\n"
              "e: []\n"
              "o: {}\n"
              "z: null\n"
              "l:\n"
              "  - a: 1\n"
              "    b: 2\n"
              "y: yes\n"
              "d: \"-x\"\n");
}

// Each row gathers values that are easy to lose on the way: control characters, keys that look
// like numbers or lists, white space at line ends, and numbers past the 64-bit signed range such
// as 9223372036854775808.
TEST(YamlText, ReadingTheTextBackGivesTheSameJson) {
    // kSample is a view, but it covers a whole literal, so its data ends in a zero and can stand
    // among the C strings.
    const char* cases[] = {
        kSample.data(),
        R"({"list":["a\nb","",1.50,true,null,[],{},[1,[2,[]]],{"k":{"x":"y"}}]})",
        R"({"quotes":"say \"hi\"\\","tab":"a\tb","cr":"a\r\nb","bell":"\u0007","c1":"\u0085","bidi":"\u202e"})",
        R"({"keys":{"":1,"a: b":2,"#x":3,"-":4,"true":5,"12":6," s":7}})",
        R"({"words":["~","Null","FALSE","on","no","0x1A","012","1e3","- a","a #b","a:","@at","`x","'q'"]})",
        R"({"blocks":{"trailing space ":"a \nb","indent":"  a\nb","tabs":"a\tb\nc","last":"a\nb\n"}})",
        R"({"n":-0,"big":9223372036854775808,"exp":1E+20,"frac":0.000001})",
        R"({"kind":"api-version","spec":{"routes":[{"Timeout":30,"Order":2,"RouteId":"7"}]}})",
        R"([{"a":[{"b":[]}]},[[1]],"x"])",
        R"({"\ufeff\"":"\ufeffv","mid\ufeffdle":"x\uffffy\ufffe","block":"a\n\ufeffb","l":["\ufeff"]})",
        R"({"... c\"":"d","...":"...","--- x":"---","k":{"...":1}})",
        R"({"a\u2028b":"c\u2029d","l":["x\u2028"],"\u2028":"k","block":"a\nb\u2028c"})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto value = json::Parse(text);
        const std::string yaml = YamlText::Write(value);
        // ParseOne has no kind in view, so the api-version row keeps its number 30, which
        // ParseDocuments could take as text.
        const auto back = Yaml::ParseOne(yaml);
        ASSERT_TRUE(back.has_value()) << yaml;
        EXPECT_EQ(Compact(*back), Compact(value)) << yaml;
    }
}

// The writer's limit lies at 1000 characters: the key of 1000 is written as "key: v", and the one
// of 1001 takes the '? key' form.
TEST(YamlText, AKeyTooLongForAReaderToTakeAsAPlainKeyIsWrittenAsAnExplicitOne) {
    const std::string longest(1000, 'k');
    const std::string longer(1001, 'k');
    json::Value::Object inner;
    inner.Append(longer, json::Value::String("v"));
    json::Value::Object root;
    root.Append(longest, json::Value::String("v"));
    root.Append(longer, json::Value(std::move(inner)));
    // This key has 600 characters, but each quote is written as \", so it takes 1200 between its
    // quotes. That is past the 1024 that YAML allows a key without '?', so its written length
    // matters.
    root.Append(std::string(600, '"'), json::Parse("[1, {}]"));
    const json::Value value(std::move(root));
    const std::string yaml = YamlText::Write(value);
    // After an explicit key, a mapping starts on the line below the ':', two spaces further in,
    // and a scalar follows on the same line.
    EXPECT_TRUE(yaml.starts_with(longest + ": v\n? " + longer + "\n:\n  ? " + longer + "\n  : v\n")) << yaml;
    const auto back = Yaml::ParseOne(yaml);
    ASSERT_TRUE(back.has_value()) << yaml;
    EXPECT_EQ(Compact(*back), Compact(value));
}

// Quotes are needed where the plain text would be read as something else, such as null, True or
// 12, or would lose its ends or be cut at ': ' or ' #'. 0x1A, yes, on and 012 stay plain because
// this reader takes them as text, and "a:b" and "a#b" because no space marks a separator.
TEST(YamlText, StringRules) {
    struct Case {
        const char* text;
        bool needsQuotes;
    } cases[] = {
        {"", true},     {" a", true},      {"a ", true},   {"null", true}, {"True", true},  {"~", true},
        {"-x", true},   {"@x", true},      {"#x", true},   {"a: b", true}, {"a #b", true},  {"a:", true},
        {"a\tb", true}, {"a\u0085", true}, {"12", true},   {"1.5", true},  {"0x1A", false}, {"yes", false},
        {"on", false},  {"a-b", false},    {"a:b", false}, {"a#b", false}, {"café", false}, {"012", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YamlText::NeedsQuotes(c.text), c.needsQuotes);
    }
    EXPECT_EQ(YamlText::Quote("a\t\"\\\r\n\x01\x7f\u0085é"), R"("a\t\"\\\r\n\u0001\u007f\u0085é")");
    EXPECT_EQ(YamlText::Quote("\ufeffa\uffff"), R"("\ufeffa\uffff")");
    EXPECT_TRUE(YamlText::NeedsQuotes("\ufeffa"));
    EXPECT_TRUE(YamlText::NeedsQuotes("... a"));
    EXPECT_FALSE(YamlText::NeedsQuotes("a..."));
    // A block needs a line break inside, no empty line, no carriage return and no leading space,
    // and it may end in one line break at most. A tab is fine in a block, though it forces quotes
    // on a single line.
    EXPECT_TRUE(YamlText::IsBlock("a\nb\n"));
    EXPECT_TRUE(YamlText::IsBlock("a\tb\nc"));
    EXPECT_FALSE(YamlText::IsBlock("a\n\nb"));
    EXPECT_FALSE(YamlText::IsBlock("a\nb\n\n"));
    EXPECT_FALSE(YamlText::IsBlock("a\r\nb"));
    EXPECT_FALSE(YamlText::IsBlock(" a\nb"));
    // A null pointer stands for a missing value and is written as null.
    EXPECT_EQ(YamlText::Scalar(nullptr, false), "null");
    const auto number = json::Value::Number("30");
    EXPECT_EQ(YamlText::Scalar(&number, false), "30");
    // With true, a number gets the !!int tag, which marks it as a number where a plain 30 could be
    // read as text.
    EXPECT_EQ(YamlText::Scalar(&number, true), "!!int 30");
    // In a list, text of several lines is quoted and not written as a block.
    EXPECT_EQ(YamlText::Write(json::Parse(R"({"l":["a\nb"]})")), "l:\n  - \"a\\nb\"\n");
}

// Characters a YAML reader folds, refuses or a terminal obeys: written escaped in double quotes,
// and read back as they were.
TEST(YamlText, CharactersOutsideYamlsPrintableSetAreEscaped) {
    struct Case {
        const char* name;
        std::string text;
        // The form Scalar must give. The dots show the rule for a document's end: "..." alone or
        // followed by a space is quoted, while "...x" stays plain.
        std::string written;
    } cases[] = {
        {"line separator", "orders\u2028eu", R"("orders\u2028eu")"},
        {"paragraph separator", "a\u2029", R"("a\u2029")"},
        {"next line", "a\u0085b", R"("a\u0085b")"},
        {"noncharacters", "a\xEF\xBF\xBE\xEF\xBF\xBF", R"("a\ufffe\uffff")"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a",
         R"("\ufeffa")"},
        {"direction override", "evil\u202Etxt.exe", R"("evil\u202etxt.exe")"},
        {"direction isolates", "\u2066a\u2069", R"("\u2066a\u2069")"},
        {"a document's end", "...", R"("...")"},
        {"a document's end and more", "... x", R"("... x")"},
        {"dots that end nothing", "...x", "...x"},
        {"the direction marks", "a\u200Fb\u200E\u061C", R"("a\u200fb\u200e\u061c")"},
        {"an emoji stays", "\U0001F600", "\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary value lives until the end of the whole statement, so the pointer is good
        // for the length of the call.
        EXPECT_EQ(YamlText::Scalar(std::make_unique<json::Value>(json::Value::String(c.text)).get(), false),
                  c.written);
        // Here the string is the whole document, where dots at the start of a line could end it.
        const auto back = Yaml::ParseOne(YamlText::Write(json::Value::String(c.text)));
        ASSERT_TRUE(back && back->IsString());
        EXPECT_EQ(back->AsString(), c.text);
    }
    // A block has no escapes, so one such character on any of its lines rules the block out.
    EXPECT_FALSE(YamlText::IsBlock("a\u2028\nb"));
    EXPECT_FALSE(YamlText::IsBlock("a\n\u202Eb"));
    // Malformed UTF-8 can't be written as it is: it reads back as U+FFFD.
    const auto back =
        Yaml::ParseOne(YamlText::Write(json::Value::String("a\xFF"
                                                           "b")));
    ASSERT_TRUE(back && back->IsString());
    EXPECT_EQ(back->AsString(), "a\uFFFDb");
}

// Long keys inside long keys: a short neighbour in the same mapping keeps the plain form, as
// "nested: {}" shows.
TEST(YamlText, AKeyTooLongForASimpleKeyIsWrittenAsAnExplicitOne) {
    const std::string key(1200, 'k');
    json::Value::Object object;
    object.Append(key, json::Value::String("v"));
    object.Append("nested", json::Value(json::Value::Object{}));
    json::Value::Object outer;
    outer.Append(key, json::Value(std::move(object)));
    const json::Value value(std::move(outer));
    const std::string yaml = YamlText::Write(value);
    EXPECT_TRUE(yaml.starts_with("? " + key + "\n:\n  ? " + key + "\n  : v\n  nested: {}\n")) << yaml;
    const auto back = Yaml::ParseOne(yaml);
    ASSERT_TRUE(back);
    EXPECT_EQ(Compact(*back), Compact(value));
}

// Generated strings of every plane, with controls, quotes, white space at either end and the words
// a reader might type, each written as a value, a list item, a key and a whole document: every one
// reads back as the same string.
TEST(YamlText, EveryGeneratedStringReadsBackAsItself) {
    // A fixed seed gives the same strings on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20240102);
    // Gives an index from 0 to count - 1. The count must be at least 1, as 0 - 1 would wrap round
    // to the largest value.
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Both ends are included.
    const auto between = [&random](char32_t low, char32_t high) {
        return std::uniform_int_distribution<char32_t>(low, high)(random);
    };
    static const char* const kWords[] = {
        "yes", "~",  "0x1", "1e3", "null", "True", "-", "...", "---", "- a", "? b",  ": c", "#",  "a: b",
        "a #", "&x", "*x",  "!x",  "|",    ">",    "%", "@",   "`",   "0o7", ".inf", "-.5", "+1", "012"};
    static const char32_t kSpecial[] = {0x0,    0x7,    0x9,    0xA,    0xD,    0x1B,   0x7F,
                                        0x85,   0x9B,   0xA0,   0x2028, 0x2029, 0x202E, 0x2066,
                                        0x200F, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF};
    // Draws one of eight equal chances. The first five give characters that are likely to cause
    // trouble, and the other three printable ASCII, so strings mix both.
    const auto character = [&]() -> char32_t {
        switch (pick(8)) {
            case 0:
                return kSpecial[pick(std::size(kSpecial))];
            case 1:
                return between(0x0, 0x1F);
            case 2:
                return U"'\" \\:#-"[pick(7)];
            case 3: {
                char32_t c = between(0x80, 0xFFFF);
                // D800 to DFFF are surrogates, which UTF-8 can't encode. Moving them down by 0x800
                // gives D000 to D7FF, which are ordinary characters.
                return c >= 0xD800 && c <= 0xDFFF ? c - 0x800 : c;
            }
            case 4:
                return between(0x10000, 0x10FFFF);
            default:
                return between(0x20, 0x7E);
        }
    };
    int checked = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string text;
        if (pick(4) == 0) text = kWords[pick(std::size(kWords))];
        // Adds 0 to 9 characters, so the text may stay empty or be one of the words exactly as it
        // stands.
        for (std::size_t length = pick(10); length > 0; --length) text::AppendUtf8(text, character());
        if (pick(6) == 0) text.insert(0, " ");
        if (pick(6) == 0) text.push_back(' ');
        if (pick(8) == 0) text += "\n";

        json::Value::Object object;
        object.Append("value", json::Value::String(text));
        object.Append("items", json::Value(json::Value::Array{json::Value::String(text)}));
        // The prefix keeps this key different from "value" and "items" whatever the text is.
        object.Append("key " + text, json::Value::String("k"));
        const json::Value written(std::move(object));
        // Two documents in each round: the whole object, then the bare string under "value". Find
        // gives a pointer, and [0] with & passes the same address on.
        for (const json::Value* value : {&written, &written.AsObject().Find("value")[0]}) {
            const std::string yaml = YamlText::Write(*value);
            std::optional<json::Value> back;
            // A refusal by the reader is caught here so that the text can be shown and the
            // remaining rounds still run.
            try {
                back = Yaml::ParseOne(yaml);
            } catch (const YamlError& failure) {
                ADD_FAILURE() << failure.what() << " reading " << yaml;
                // Skips the count below, so the total at the end falls short as well.
                continue;
            }
            ASSERT_TRUE(back) << yaml;
            EXPECT_EQ(Compact(*back), Compact(*value)) << yaml;
            ++checked;
        }
    }
    // 10000 rounds with two documents each; this shows that none was skipped.
    EXPECT_EQ(checked, 20000);
}

// Every case of the YAML test suite read into JSON: each one the suite marks as an error is refused
// (but where the reader is known to part from the suite), and none crashes.
TEST(Yaml, TheYamlTestSuite) {
    const auto cases = testing::YamlSuiteCases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string text = testing::ReadFile(c.dir / "in.yaml");
        bool refused = false;
        // The result is dropped, because this test asks whether the text is refused and not what
        // it means. The limits are those for files.
        try {
            Yaml::Read(Yaml::Load(text, yaml::LoadLimits::ForFiles()));
        } catch (const YamlError& failure) {
            refused = true;
            EXPECT_FALSE(failure.Error().message.empty());
        }
        // A case counts as invalid when its folder has an 'error' entry and its id isn't on the
        // list of known exceptions.
        const bool invalid =
            fs::exists(c.dir / "error") && !testing::YamlSuiteInvalidAccepted().contains(c.id);
        // Fails for an invalid case that was accepted. A valid case that is refused passes, so
        // this test doesn't show that the reader takes all valid YAML.
        EXPECT_TRUE(refused || !invalid);
    }
}

}  // namespace
}  // namespace duvran::cli
