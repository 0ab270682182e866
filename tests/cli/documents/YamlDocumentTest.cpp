/*
 * Checks how a YAML file is cut into documents at its marker lines and what can be read from each
 * one. Split gives every document its text and the number of file lines before it, so that an
 * error in a later document can be reported at its line in the file. The marker that opens a
 * document is mostly blanked out with spaces, not removed, which keeps lines and columns in place.
 * Refusals arrive as CliException, whose exit code and message the tests compare.
 */
#include "cli/documents/YamlDocument.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/base/CliError.h"

namespace duvran::cli {
namespace {

// Gives the error that read was refused with, or nullopt if it went through. Another type of
// exception isn't caught and fails the test.
std::optional<CliError> RefusalOf(const std::function<void()>& read) {
    try {
        read();
        return std::nullopt;
    } catch (const CliException& failure) {
        return failure.Error();
    }
}

// What is compared of a document. Line n of text is line linesBefore + n of the file.
struct Piece {
    std::string text;
    std::int32_t linesBefore;
};

std::vector<Piece> PiecesOf(std::string_view text) {
    std::vector<Piece> pieces;
    for (const YamlDocument& document : YamlDocument::Split("/work/f.yaml", text)) {
        EXPECT_EQ(document.File, "/work/f.yaml");
        pieces.push_back({document.Text, document.LinesBefore});
    }
    return pieces;
}

TEST(YamlDocumentSplit, CutsAtMarkerLinesKeepingTheLinesOfTheFile) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Piece> pieces;
    } cases[] = {
        {"two documents", "a: 1\n---\nb: 2\n", {{"a: 1\n", 0}, {"   \nb: 2\n", 1}}},
        {"a leading marker gives no empty document", "---\na: 1\n", {{"   \na: 1\n", 0}}},
        {"directives stay with their document",
         "%YAML 1.2\n---\nkind: project\n",
         {{"%YAML 1.2\n---\nkind: project\n", 0}}},
        {"an end marker, then directives",
         "kind: a\n...\n%YAML 1.2\n---\nkind: b\n",
         {{"kind: a\n", 0}, {"   \n%YAML 1.2\n---\nkind: b\n", 1}}},
        {"only a comment", "# only a comment\n", {}},
        {"nothing", "", {}},
        {"two bare markers", "---\n---\n", {}},
        {"what follows a marker stays",
         "a: 1\n--- # second\nb: 2",
         {{"a: 1\n", 0}, {"    # second\nb: 2\n", 1}}},
        {"TABs after the marker turn to spaces",
         "a: 1\n---\t# two\nb: 2\n",
         {{"a: 1\n", 0}, {"    # two\nb: 2\n", 1}}},
        {"an indented marker is text", "a: |\n  x\n  ---\nb: 2\n", {{"a: |\n  x\n  ---\nb: 2\n", 0}}},
        {"four dashes are text", "----\n", {{"----\n", 0}}},
        {"a marker after a space is text", " ---\n", {{" ---\n", 0}}},
        {"a marker at column 0 ends a block scalar",
         "a: |\n  x\n---\nb: 2\n",
         {{"a: |\n  x\n", 0}, {"   \nb: 2\n", 2}}},
        {"CR LF ends kept", "a: 1\r\n---\r\nb: 2\r\n", {{"a: 1\r\n", 0}, {"   \r\nb: 2\r\n", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Piece> pieces = PiecesOf(c.text);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            EXPECT_EQ(pieces[index].text, c.pieces[index].text);
            EXPECT_EQ(pieces[index].linesBefore, c.pieces[index].linesBefore);
        }
    }
}

TEST(YamlDocumentSplit, ACrLfFileSplitsLikeItsLfTwin) {
    const std::string lf = "kind: a\n---\n# b\nkind: b\nmetadata:\n  name: x\n...\nkind: c\n";
    std::string crlf;
    // Turns each LF into CR LF, so both texts have the same lines and differ in nothing but their
    // ends.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto one = YamlDocument::Split("f.yaml", lf);
    const auto two = YamlDocument::Split("f.yaml", crlf);
    // "---" opens the second document and "..." ends it, which makes "kind: c" a third one without
    // a marker of its own.
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(two.size(), one.size());
    for (std::size_t index = 0; index < one.size(); ++index) {
        std::string expected;
        for (char c : one[index].Text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(two[index].Text, expected);
        // A CR LF pair counts as one line break, so the line numbers don't shift.
        EXPECT_EQ(two[index].LinesBefore, one[index].LinesBefore);
        EXPECT_EQ(two[index].Kind(), one[index].Kind());
    }
    // The CR at the line's end must not become part of the value.
    EXPECT_EQ(two[1].Name(), "x");
}

TEST(YamlDocumentSplit, ABlockWithALineBreakOfAnotherKindIsRefusedAtItsLine) {
    const std::string tail =
        ", which ends in a line break that is neither a newline nor a carriage return and newline. Save the "
        "file "
        "with Unix or Windows line ends and run the command again.";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"CR alone", "a: 1\r---\rb: 2\r", "'f.yaml' could not be split into its documents at line 1" + tail},
        {"after CR LF lines and a document", "x: 1\n---\r\na: 1\r\nb: 2\r---\rc: 3\n",
         "'f.yaml' could not be split into its documents at line 4" + tail},
        {"a line separator",
         "a: 1\n\xE2\x80\xA8---\xE2\x80\xA8"
         "b: 2\n",
         "'f.yaml' could not be split into its documents at line 2" + tail},
        {"a next-line character",
         "a: 1\n\n\xC2\x85---\xC2\x85"
         "b: 2\n",
         "'f.yaml' could not be split into its documents at line 3" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages name the file without its folders, though Split gets the full path.
        auto refusal = RefusalOf([&] { YamlDocument::Split("/any/where/f.yaml", c.text); });
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->ExitCode, 8);
        EXPECT_EQ(refusal->Message, c.message);
    }
}

TEST(YamlDocumentSplit, YamlFailuresAreCountedInLinesOfTheFile) {
    auto refusal = RefusalOf([] { YamlDocument::Split("/w/f.yaml", "a: 1\n---\nb: [1\n"); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->ExitCode, 8);
    // What follows the colon is the detail of the failure and isn't pinned here.
    EXPECT_TRUE(refusal->Message.starts_with("'f.yaml' can't be read as YAML at line 3: "))
        << refusal->Message;
}

TEST(YamlDocument, MembersAreStringsOnlyAndMetadataMustBeAMapping) {
    const auto documents = YamlDocument::Split("f.yaml",
                                               "kind: integration\nmetadata:\n  name: orders\n  project: "
                                               "finance\n  environment: dev\n  integration: i\n"
                                               "  api: a\n---\nkind: 5\nmetadata: \"x\"\n---\nkind: "
                                               "\"5\"\nmetadata:\n  name: 7\n---\n- 1\n- 2\n---\nplain\n");
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_EQ(documents[0].Kind(), "integration");
    EXPECT_EQ(documents[0].Name(), "orders");
    EXPECT_EQ(documents[0].Project(), "finance");
    EXPECT_EQ(documents[0].Environment(), "dev");
    EXPECT_EQ(documents[0].Integration(), "i");
    EXPECT_EQ(documents[0].Api(), "a");
    // An unquoted 5 is a number and gives no kind, while the quoted "5" below is a string and
    // does.
    EXPECT_EQ(documents[1].Kind(), std::nullopt);
    // Metadata is a string in this document, so it has no members to look up; that reads as
    // absent, not as an error.
    EXPECT_EQ(documents[1].Name(), std::nullopt);
    EXPECT_EQ(documents[2].Kind(), "5");
    EXPECT_EQ(documents[2].Name(), std::nullopt);
    for (std::size_t index : {3u, 4u}) {
        // A sequence or a plain scalar at the root leaves Node null, and the accessors must bear
        // that.
        EXPECT_EQ(documents[index].Node, nullptr);
        EXPECT_EQ(documents[index].Kind(), std::nullopt);
        EXPECT_EQ(documents[index].Project(), std::nullopt);
    }
    EXPECT_EQ(documents[3].LinesBefore, 14);
}

TEST(YamlDocument, OpensWithDirectivesOnlyWhenDirectivesComeBeforeTheStartMarker) {
    // Comments and blank lines may come before a directive; the third text is the shape Split
    // leaves after a "..." line. Content before the marker, or a directive with no marker after
    // it, gives false.
    struct Case {
        const char* text;
        bool opens;
    } cases[] = {
        {"%YAML 1.2\n---\nkind: project\n", true},
        {"# note\n\n%TAG ! tag:x,2024:\n---\nkind: a\n", true},
        {"   \n%YAML 1.2\n---\nkind: b\n", true},
        {"kind: a\n", false},
        {"kind: a\n---\n", false},
        {"%YAML 1.2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Built by hand with a null Node, so the answer can come from the text alone. The extra
        // parentheses keep the macro from splitting its argument at the commas inside the braces.
        EXPECT_EQ((YamlDocument{"f", c.text, nullptr, 0}.OpensWithDirectives()), c.opens);
    }
}

}  // namespace
}  // namespace duvran::cli
