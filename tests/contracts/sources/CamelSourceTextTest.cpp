/*
 * Checks the scanners that blank comments, and for Java optionally all code outside literals,
 * before other rules search a source. They write spaces over what they drop instead of cutting it,
 * so the expected texts line up with the inputs byte for byte. CamelText picks a scanner from the
 * path; the remaining tests call each scanner directly. The corpus and random tests check only
 * that the shape survives, while the tables pin exact output.
 */
#include "contracts/sources/CamelSourceText.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "contracts/sources/PlaceholderGrammar.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

// The scanned text must overlay the input: same length, and a line feed exactly where the input
// has one, so a position or line found in one is the same in the other.
void ExpectSameShape(std::string_view input, std::string_view output) {
    // A fatal check, because the loop below indexes both texts by the input's length.
    ASSERT_EQ(output.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Only line feeds are compared, since a scanner may blank a carriage return: the YAML one
        // turns the '\r' at the end of a comment into a space.
        if ((input[i] == '\n') != (output[i] == '\n')) {
            ADD_FAILURE() << "line break differs at byte " << i;
            // One report is enough; after a shift nearly every later line would differ as well.
            return;
        }
    }
}

struct ScanCase {
    const char* name;
    const char* input;
    const char* expected;
};

TEST(CamelSourceText, KeepsLengthAndLineBreaksOfEveryCorpusSource) {
    std::size_t scanned = 0;
    for (const char* folder : {"camel-routes", "kamelets"}) {
        for (const auto& path : testing::CorpusFiles(folder)) {
            std::string ext = path.extension().string();
            if (ext != ".yaml" && ext != ".yml" && ext != ".java" && ext != ".xml" && ext != ".properties")
                continue;
            SCOPED_TRACE(path.string());
            std::string text = testing::ReadFile(path);
            ExpectSameShape(text, CamelSourceText::CamelText(path.string(), text));
            // Java has two scanners: CamelText keeps only the contents of literals, this one keeps
            // the code as well.
            if (ext == ".java") ExpectSameShape(text, CamelSourceText::JavaWithoutComments(text));
            ++scanned;
        }
    }
    // Without this count the test would pass on an empty or misplaced corpus, having compared
    // nothing.
    EXPECT_GT(scanned, 300u);
}

// Texts made of the characters the scanners decide on, in every order: no scanner may run past
// the text, lose its shape or fail, and the rules built on them must cope too.
TEST(CamelSourceText, RandomTextsKeepTheirShape) {
    // Longer tokens such as '<!--' and the triple quote are whole pieces because single characters
    // would rarely line up to form them. The two non-ASCII pieces take two and three bytes, so a
    // scanner that confuses bytes with characters loses its length.
    static constexpr std::string_view kPieces[] = {
        " ", "\t", "\n", "\r",       "\"",      "'",    "\\",   "/",   "*",      "#",           "!",
        "-", ":",  "|",  ">",        "<",       "{",    "}",    "[",   "]",      ",",           "&",
        "a", "1",  "0",  "\xC3\xA9", "kamelet", "name", "<!--", "-->", "\"\"\"", "\xE3\x80\x80"};
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(14);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += kPieces[piece(random)];
        SCOPED_TRACE(text);
        // JavaStrings writes one number per input byte, so the buffer must be as long as the text.
        std::vector<std::int32_t> numbers(text.size());
        ExpectSameShape(text, CamelSourceText::JavaStrings(text, numbers));
        ExpectSameShape(text, CamelSourceText::JavaWithoutComments(text));
        ExpectSameShape(text, CamelSourceText::PropertiesWithoutComments(text));
        ExpectSameShape(text, CamelSourceText::XmlWithoutComments(text));
        ExpectSameShape(text, CamelSourceText::CamelYamlText(text));
        for (const char* path : {"r.yaml", "R.java", "r.xml"}) {
            // The same text is read as YAML, Java and XML in turn, as the path selects the
            // scanner. The results are dropped: the calls only have to return.
            PlaceholderGrammar::File file{path, text};
            PlaceholderGrammar::PlaceholdersOf({&file, 1});
            PlaceholderGrammar::KameletReferencesOf({&file, 1});
            PlaceholderGrammar::PropertyReferencesOf({&file, 1});
            PlaceholderGrammar::Classify(path, text, {}, {});
        }
    }
}

TEST(CamelSourceText, EmptyInputGivesEmptyOutput) {
    std::vector<std::int32_t> none;
    EXPECT_EQ(CamelSourceText::CamelText("a.yaml", ""), "");
    EXPECT_EQ(CamelSourceText::JavaStrings("", none), "");
    EXPECT_EQ(CamelSourceText::JavaWithoutComments(""), "");
    EXPECT_EQ(CamelSourceText::PropertiesWithoutComments(""), "");
    EXPECT_EQ(CamelSourceText::XmlWithoutComments(""), "");
    EXPECT_EQ(CamelSourceText::CamelYamlText(""), "");
}

TEST(CamelSourceText, ChoosesTheScannerByPathIgnoringCase) {
    // For Java even the code 'x' and the quotes become spaces, leaving just the literal's 's' at
    // its old position.
    EXPECT_EQ(CamelSourceText::CamelText("R.JAVA", "x // c\n\"s\""), "      \n s ");
    EXPECT_EQ(CamelSourceText::CamelText("a.Properties", "# c\nk=v"), "   \nk=v");
    EXPECT_EQ(CamelSourceText::CamelText("a.XML", "<!--c--><a/>"), "        <a/>");
    EXPECT_EQ(CamelSourceText::CamelText("a.YML", "a: 1 # c"), "a: 1    ");
    // An extension without a scanner returns the text unchanged, comment included.
    EXPECT_EQ(CamelSourceText::CamelText("notes.txt", "# c"), "# c");
    EXPECT_TRUE(CamelSourceText::IsYaml("x.Yaml"));
    EXPECT_FALSE(CamelSourceText::IsYaml("x.yaml.bak"));
}

TEST(CamelSourceText, YamlBlanksCommentsOnly) {
    // A '#' opens a comment only at the start of a line or after white space, and a quote opens a
    // scalar only where a value begins, so the apostrophe in "it's" is plain text. In a block
    // scalar, indentation decides: under '  data:' the line indented by four is kept, and the one
    // back at two ends the block and is blanked.
    const ScanCase cases[] = {
        {"single-quoted value with an escaped quote and a hash", "key: 'it''s # here'",
         "key: 'it''s # here'"},
        {"apostrophe inside a plain scalar opens no quote", "text: it's # note", "text: it's       "},
        {"hash without a space before it", "a: b#c", "a: b#c"},
        {"comment line and end-of-line comment", "# top\na: 1 # one\n", "     \na: 1      \n"},
        {"double-quoted scalar holding space and hash", "k: \"a # {{a}}\" # c", "k: \"a # {{a}}\"    "},
        {"escaped double quote", "k: \"a\\\" # b\" # c", "k: \"a\\\" # b\"    "},
        {"double-quoted scalar over two lines", "k: \"a\n  # b\" # c\n", "k: \"a\n  # b\"    \n"},
        {"tag before a quote", "k: !!str 'x # y' # z", "k: !!str 'x # y'    "},
        {"anchor in a flow sequence before a quote", "k: [&a 'x # y'] # z", "k: [&a 'x # y']    "},
        {"sequence item quote", "- 'x # y' # z", "- 'x # y'    "},
        {"block scalar keeps its comment-like lines", "script: |\n  # {{a}}\n\n  x # y\nb: 1 # c\n",
         "script: |\n  # {{a}}\n\n  x # y\nb: 1    \n"},
        {"block scalar under a sequence dash", "- |\n  # kept\n- # gone\n", "- |\n  # kept\n-       \n"},
        {"folded block with header and properties", "  data: !t &x >-2\n    # kept\n  # gone\n",
         "  data: !t &x >-2\n    # kept\n        \n"},
        {"header holding 0 opens no block", "key: |10\n  # gone\n", "key: |10\n        \n"},
        {"carriage returns stay outside comments", "a: 1 # x\r\nb: 2\r\n", "a: 1     \nb: 2\r\n"},
        {"unterminated quote runs to the end", "k: 'a\n# b", "k: 'a\n# b"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CamelSourceText::CamelYamlText(c.input), c.expected);
    }
}

TEST(CamelSourceText, JavaStringsKeepsOnlyLiteralContentsAndNumbersThem) {
    // The quotes are blanked but escapes stay as written, backslash included, since decoding them
    // would change the length. An unterminated string stops at its line's end, so the next line is
    // scanned afresh.
    const ScanCase cases[] = {
        {"slashes inside a literal", "s = \"a//b\"; // \"c\"", "     a//b         "},
        {"quote inside a line comment opens nothing", "// it's \"x\"\nf(\"y\");", "           \n   y   "},
        {"escaped quote does not end a literal", "\"a\\\"b\" + x", " a\\\"b     "},
        {"character literal leaves only spaces", "c = '{'; s = \"{{p}}\";", "              {{p}}  "},
        {"block comment over lines", "/* \"a\"\n*/ \"b\"", "      \n    b "},
        {"unterminated literal ends at its line", "\"abc\nx \"d\"", " abc\n   d "},
        {"text block keeps its lines", "s = \"\"\"\n  {{x}}\n  \"\"\";", "       \n  {{x}}\n      "},
        {"unterminated block comment", "a /* \"b\"\n", "        \n"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = c.input;
        std::vector<std::int32_t> numbers(input.size());
        EXPECT_EQ(CamelSourceText::JavaStrings(input, numbers), c.expected);
    }

    // Literals are numbered from 1 in order of appearance, which lets a caller tell neighbouring
    // ones apart; bytes outside them, quotes included, hold 0.
    std::string code = "f('x', \"ab\", \"\"\"\ncd\"\"\");";
    std::vector<std::int32_t> numbers(code.size());
    CamelSourceText::JavaStrings(code, numbers);
    std::vector<std::int32_t> expected(code.size(), 0);
    expected[3] = 1;                                 // the character literal keeps its mark
    expected[8] = expected[9] = 2;                   // "ab"
    expected[16] = expected[17] = expected[18] = 3;  // the text block's line break and "cd"
    EXPECT_EQ(numbers, expected);
}

TEST(CamelSourceText, JavaWithoutCommentsKeepsLiterals) {
    EXPECT_EQ(CamelSourceText::JavaWithoutComments("x(\"/* no */\"); /* a\nb */ y('/'); // z"),
              "x(\"/* no */\");     \n     y('/');     ");
    EXPECT_EQ(CamelSourceText::JavaWithoutComments("s = \"a // b\" // c"), "s = \"a // b\"     ");
}

TEST(CamelSourceText, PropertiesBlanksCommentLines) {
    // '#' and '!' count only as the first visible character of a line, so 'key=a#b' is kept whole.
    // The indentation and the carriage return stay too.
    EXPECT_EQ(CamelSourceText::PropertiesWithoutComments("  !x\nkey=a#b\n\t# c\r\nz=1"),
              "    \nkey=a#b\n\t   \r\nz=1");
    // A carriage return alone ends a line too.
    EXPECT_EQ(CamelSourceText::PropertiesWithoutComments("# a\rb=1"), "   \rb=1");
}

TEST(CamelSourceText, XmlBlanksCommentsButNotCdata) {
    EXPECT_EQ(CamelSourceText::XmlWithoutComments("<a><!-- one\ntwo\nthree --></a>"),
              "<a>        \n   \n         </a>");
    // Inside CDATA the comment marks are ordinary text, so the scanner must recognise the section
    // first.
    EXPECT_EQ(CamelSourceText::XmlWithoutComments("<![CDATA[<!-- kept -->]]><!-- gone -->"),
              "<![CDATA[<!-- kept -->]]>             ");
    // A comment that is not closed is blanked to the end of the text.
    EXPECT_EQ(CamelSourceText::XmlWithoutComments("<a/><!-- open"), "<a/>         ");
}

TEST(CamelSourceText, Helpers) {
    // U+3000 is white space; PreviousVisible steps over it.
    EXPECT_EQ(CamelSourceText::PreviousVisible("a.\xE3\x80\x80 kamelet", 6), U'.');
    EXPECT_EQ(CamelSourceText::PreviousVisible("  x", 2), std::nullopt);
    // The character before the space takes two bytes and must come back decoded, not as its last
    // byte.
    EXPECT_EQ(CamelSourceText::PreviousVisible("\xC3\xA9 x", 3), U'\u00E9');
    // SkipBlanks stops at the line feed, offset 2. SkipWhitespace below goes over it and over the
    // two-byte no-break space: 3 + 2 = 5.
    EXPECT_EQ(CamelSourceText::SkipBlanks(" \t\nx", 0), 2u);
    EXPECT_EQ(CamelSourceText::SkipWhitespace(" \t\n\xC2\xA0x", 0), 5u);
}

}  // namespace
}  // namespace duvran::contracts
