#include "cli/base/TerminalText.h"

#include <gtest/gtest.h>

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

TEST(TerminalText, WidthCountsUtf16Units) {
    EXPECT_EQ(TerminalText::Width("orders"), 6u);
    EXPECT_EQ(TerminalText::Width("\xC3\xA9"), 1u);          // é
    EXPECT_EQ(TerminalText::Width("\xF0\x9F\x98\x80"), 2u);  // an emoji above U+FFFF
    EXPECT_EQ(TerminalText::Width("\xE4\xB8\xAD"), 1u);      // a wide CJK character still counts 1
}

}  // namespace
}  // namespace duvran::cli
