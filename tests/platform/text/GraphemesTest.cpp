/*
 * Checks where UTF-8 text may be cut so that what a reader sees as one character stays whole. A
 * helper cuts a text from one end to the next, and a table compares the pieces byte for byte.
 */
#include "platform/text/Graphemes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duvran::text {
namespace {

std::vector<std::string> Clusters(std::string_view text) {
    std::vector<std::string> clusters;
    // Each end becomes the next start, so the loop finishes only if NextGraphemeEnd moves forward
    // from every position inside the text.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = NextGraphemeEnd(text, at);
        clusters.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return clusters;
}

TEST(Graphemes, CutsBetweenUserPerceivedCharacters) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        V clusters;
    };
    const Case cases[] = {
        {"ASCII", "ab", V{"a", "b"}},
        {"CR LF is one", "a\r\nb", V{"a", "\r\n", "b"}},
        {"combining marks stay with their letter", "e\xCC\x81\xCC\xA3x", V{"e\xCC\x81\xCC\xA3", "x"}},
        {"a four-byte character", "\xF0\x9F\x98\x80!", V{"\xF0\x9F\x98\x80", "!"}},
        {"a family joined by zero-width joiners", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9x",
         V{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "x"}},
        {"a flag is two regional indicators",
         "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         V{"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}},
        {"Hangul syllable from jamo", "\xE1\x84\x80\xE1\x85\xA1!", V{"\xE1\x84\x80\xE1\x85\xA1", "!"}},
        {"malformed bytes stand alone", "a\xFF\xCC\x81", V{"a", "\xFF", "\xCC\x81"}},
        {"a cut-off sequence at the end", "a\xE2\x80", V{"a", "\xE2", "\x80"}},
    };
    // Malformed bytes join nothing: after \xFF even a combining mark forms its own cluster, and a
    // cut-off E2 80 gives two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clusters(c.text), c.clusters);
    }
    // At or beyond the end the answer is the text's length, so position 5 in two bytes gives 2.
    EXPECT_EQ(NextGraphemeEnd("ab", 2), 2u);
    EXPECT_EQ(NextGraphemeEnd("ab", 5), 2u);
}

}  // namespace
}  // namespace duvran::text
