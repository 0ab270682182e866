#include "cli/base/TerminalText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace duvran::cli {
namespace {

TEST(TerminalText, VisibleWritesOutWhatCouldMoveOrReorderTheText) {
    struct Case {
        const char* name;
        std::string text;
        std::string visible;
    } cases[] = {
        {"TAB kept", "a\tb", "a\tb"},
        {"BEL", "a\x07", "a\\x07"},
        {"ESC", "\x1b[2J", "\\x1b[2J"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "\x7f", "\\x7f"},
        {"LF and CR", "a\nb\rc", "a\\nb\\rc"},
        {"NEL U+0085", "\xC2\x85", "\\x85"},
        {"CSI U+009B", "x\xC2\x9By", "x\\x9by"},
        {"right-to-left override U+202E", "\xE2\x80\xAE", "\\u202e"},
        {"pop directional isolate U+2069", "\xE2\x81\xA9", "\\u2069"},
        {"right-to-left mark U+200F", "\xE2\x80\x8F", "\\u200f"},
        {"left-to-right mark U+200E", "a\xE2\x80\x8E", "a\\u200e"},
        {"Arabic letter mark U+061C", "\xD8\x9C", "\\u061c"},
        {"line separator U+2028", "a\xE2\x80\xA8z", "a\\u2028z"},
        {"paragraph separator U+2029", "a\xE2\x80\xA9z", "a\\u2029z"},
        {"byte-order mark U+FEFF", "\xEF\xBB\xBFx", "\\ufeffx"},
        {"paragraph sign and other letters kept", "\xC2\xB6\xE2\x80\x90", "\xC2\xB6\xE2\x80\x90"},
        {"backslash not doubled", "a\\nb", "a\\nb"},
        {"letters and emoji kept", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"invalid UTF-8 becomes U+FFFD", "a\xFF\xC2", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an encoded C1 control from outside is still caught",
         "\xC2\x9B"
         "31m",
         "\\x9b31m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalText::Visible(std::string_view(c.text)), c.visible);
        EXPECT_EQ(TerminalText::NeedsWritingOut(c.text), c.text != c.visible);
    }
}

TEST(TerminalText, CleanTextIsReturnedWithoutACopy) {
    std::string text(64, 'a');
    text += "\tb";
    const char* buffer = text.data();
    std::string visible = TerminalText::Visible(std::move(text));
    EXPECT_EQ(visible.data(), buffer);
}

TEST(TerminalText, VisibleLinesKeepsLineBreaks) {
    EXPECT_EQ(TerminalText::VisibleLines("a\r\nb\r"), "a\nb\\r");
    EXPECT_EQ(TerminalText::VisibleLines("a\n\nb"), "a\n\nb");
    EXPECT_EQ(TerminalText::VisibleLines("\x1b\nok\n"), "\\x1b\nok\n");
    EXPECT_EQ(TerminalText::VisibleLines("plain"), "plain");
}

// A key's text as the hub or a file holds it; none of its key lines may reach a terminal.
const std::string kKey =
    "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\nkqhkiG9w0BAQ==\n-----END PRIVATE KEY-----";

bool ShowsKey(std::string_view shown) {
    return shown.find("MIIE") != std::string_view::npos || shown.find("kqhk") != std::string_view::npos;
}

TEST(TerminalText, APrivateKeyShowsAsTheMarkWhereverItStands) {
    const std::string mark(TerminalText::kWithheld);
    struct Case {
        const char* name;
        std::string text;
        std::string visible;
    } cases[] = {
        {"the whole text", kKey, mark},
        {"inside a sentence, the rest terminal-safe", "bad key '" + kKey + "\n' for\x1b edge",
         "bad key '" + mark + "\\n' for\\x1b edge"},
        {"with CR LF line ends and its end line's own line end", "a\r\n" + kKey + "\r\n",
         "a\\r\\n" + mark + "\\r\\n"},
        {"without an end line: to the text's end",
         "key: -----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIIrYSSNQFaA2Hwf1\nmore", "key: " + mark},
        {"a begin line first on its line, without an end line",
         "key:\n-----BEGIN EC PRIVATE KEY-----\nMIIE\nmore", "key:\\n" + mark},
        {"an encrypted legacy key",
         "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\nMIIE\n"
         "-----END RSA PRIVATE KEY-----",
         mark},
        {"on one line, as a field pasted with blanks",
         "-----BEGIN PRIVATE KEY----- MIIEvQ -----END PRIVATE KEY----- after", mark + " after"},
        {"in JSON text, its line breaks escaped",
         R"({"k":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n","n":1})",
         R"({"k":")" + mark + R"(\n","n":1})"},
        {"two keys", kKey + " and " + kKey, mark + " and " + mark},
        {"from the line's first begin marker", "-----BEGIN X -----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl",
         mark},
        {"a key begun on its block's end line",
         "-----BEGIN PRIVATE KEY-----\n-----END -----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----",
         "-----BEGIN PRIVATE KEY-----\\n-----END " + mark},
        {"a begin line with nothing after it says what a key file starts with",
         "Use a PEM file that starts with -----BEGIN PRIVATE KEY-----.",
         "Use a PEM file that starts with -----BEGIN PRIVATE KEY-----."},
        {"an empty block holds no key", "-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----",
         "-----BEGIN PRIVATE KEY-----\\n-----END PRIVATE KEY-----"},
        {"a certificate stays", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----",
         "-----BEGIN CERTIFICATE-----\\nMIIB\\n-----END CERTIFICATE-----"},
        {"a label cut by a line break is no key", "-----BEGIN RSA\nPRIVATE KEY-----\nMIIE",
         "-----BEGIN RSA\\nPRIVATE KEY-----\\nMIIE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalText::Visible(std::string_view(c.text)), c.visible);
        EXPECT_EQ(TerminalText::Visible(std::string(c.text)), c.visible);
        EXPECT_EQ(TerminalText::HoldsKey(c.text), c.visible.find(mark) != std::string::npos);
    }
}

TEST(TerminalText, EveryFormOfPrintedTextWithholdsTheKey) {
    const std::string mark(TerminalText::kWithheld);
    const std::string text = "note\n" + kKey + "\nend\x07";
    EXPECT_EQ(TerminalText::VisibleLines(text), "note\n" + mark + "\nend\\x07");
    EXPECT_EQ(TerminalText::Withheld(text), "note\n" + mark + "\nend\x07");
    EXPECT_EQ(TerminalText::Withheld("plain"), "plain");
    for (const std::string& shown :
         {TerminalText::Visible(text), TerminalText::VisibleLines(text), TerminalText::Withheld(text)}) {
        EXPECT_FALSE(ShowsKey(shown)) << shown;
    }
}

// Texts printed one after the other (a column, a list's lines): a key written over several shows
// as the mark in each of them, from its begin line through its end line, what stood before the begin
// marker staying; a begin line after other words shows as it stands, and the key's lines after it
// as the mark.
TEST(TerminalText, AKeyOverSeveralTextsIsTheMarkInEachOfThem) {
    const std::string mark(TerminalText::kWithheld);
    const struct {
        std::vector<std::string> texts;
        std::vector<std::string> shown;
    } cases[] = {
        {{"a", "  -----BEGIN PRIVATE KEY-----\r", "  MIIE\x1b\r", "-----END PRIVATE KEY-----", "b\x1b"},
         {"a", "  " + mark, mark, mark, "b\\x1b"}},
        {{"a", "key: -----BEGIN PRIVATE KEY-----\r", "  MIIEvQIBADANBgkqhkiG9w0B\x1b\r",
          "-----END PRIVATE KEY-----\r", "b\x1b"},
         {"a", "key: -----BEGIN PRIVATE KEY-----\\r", mark, mark + "\\r", "b\\x1b"}},
    };
    for (const auto& c : cases) {
        contracts::KeyRun run;
        std::vector<std::string> shown;
        for (const std::string& text : c.texts)
            shown.push_back(TerminalText::Visible(TerminalText::InRun(run, text)));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(TerminalText, ARevealedSecretIsShownWholeAndTerminalSafe) {
    EXPECT_EQ(
        TerminalText::Revealed(text::Secret(kKey + "\x1b")),
        "-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADANBg\\nkqhkiG9w0BAQ==\\n-----END PRIVATE KEY-----\\x1b");
    EXPECT_EQ(TerminalText::Revealed(text::Secret("dvk_once")), "dvk_once");
}

TEST(TerminalText, WithheldLinesMarksEveryLineOfAKey) {
    const struct {
        const char* name;
        std::string text;
        std::vector<bool> withheld;
    } cases[] = {
        {"a key between lines", "a\n" + kKey + "\nb", {false, true, true, true, true, false}},
        {"its begin line after other text, and an empty line inside",
         "x: " + kKey.substr(0, 28) + "\n" + kKey.substr(28),
         {true, true, true, true, true}},
        {"two keys apart", kKey + "\n-\n" + kKey, {true, true, true, true, false, true, true, true, true}},
        {"no key", "a\nb", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> lines;
        for (std::size_t at = 0;;) {
            const std::size_t end = c.text.find('\n', at);
            lines.push_back(std::string_view(c.text).substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        EXPECT_EQ(TerminalText::WithheldLines(c.text, lines), c.withheld);
    }
}

TEST(TerminalText, WidthCountsUtf16Units) {
    EXPECT_EQ(TerminalText::Width("orders"), 6u);
    EXPECT_EQ(TerminalText::Width("\xC3\xA9"), 1u);          // é
    EXPECT_EQ(TerminalText::Width("\xF0\x9F\x98\x80"), 2u);  // an emoji above U+FFFF
    EXPECT_EQ(TerminalText::Width("\xE4\xB8\xAD"), 1u);      // a wide CJK character still counts 1
}

}  // namespace
}  // namespace duvran::cli
