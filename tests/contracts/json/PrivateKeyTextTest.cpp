#include "contracts/json/PrivateKeyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace duvran::contracts {
namespace {

TEST(PrivateKeyText, FindPrivateKeyGivesTheBlockItsKeyAndItsEnd) {
    const std::string begin = "-----BEGIN RSA PRIVATE KEY-----";
    const std::string end = "-----END RSA PRIVATE KEY-----";
    const struct {
        const char* name;
        std::string text;
        std::size_t from;
        std::optional<PrivateKeyBlock> block;
    } cases[] = {
        {"a whole block after a line", "a\n" + begin + "\nMIIE\n" + end + "\nb", 0,
         PrivateKeyBlock{2, 2 + begin.size(), 2 + begin.size() + 6, 2 + begin.size() + 6 + end.size()}},
        {"no end line: to the text's end", "x " + begin + "\nMIIE", 0,
         PrivateKeyBlock{2, 2 + begin.size(), 2 + begin.size() + 5, 2 + begin.size() + 5}},
        {"an end line of another label does not end it", begin + "\nA\n-----END CERTIFICATE-----", 0,
         PrivateKeyBlock{0, begin.size(), begin.size() + 28, begin.size() + 28}},
        {"the next block from an offset", begin + "\n" + end + "\n" + begin, 1,
         PrivateKeyBlock{begin.size() + end.size() + 2, 2 * begin.size() + end.size() + 2,
                         2 * begin.size() + end.size() + 2, 2 * begin.size() + end.size() + 2}},
        {"a certificate is none", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----", 0,
         std::nullopt},
        {"a label cut by a line break is none", "-----BEGIN RSA\nPRIVATE KEY-----\nMIIE", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindPrivateKey(c.text, c.from);
        ASSERT_EQ(found.has_value(), c.block.has_value());
        if (!found) continue;
        EXPECT_EQ(found->begin, c.block->begin);
        EXPECT_EQ(found->key, c.block->key);
        EXPECT_EQ(found->keyEnd, c.block->keyEnd);
        EXPECT_EQ(found->end, c.block->end);
        EXPECT_TRUE(HoldsPrivateKey(c.text));
    }
}


TEST(PrivateKeyText, UnendedKeyIsWhereTheLastKeyBeginsWithoutAnEndLine) {
    const std::string begin = "-----BEGIN PRIVATE KEY-----";
    const std::string end = "-----END PRIVATE KEY-----";
    const struct {
        const char* name;
        std::string text;
        std::optional<std::size_t> begins;
    } cases[] = {
        {"a begin line alone", begin, 0},
        {"after other words, indented", "key:   " + begin + "\r\nMIIE", 7},
        {"a whole key", begin + "\nMIIE\n" + end, std::nullopt},
        {"a whole key, then another begun", begin + "\nA\n" + end + "\n" + begin, begin.size() + end.size() + 4},
        {"an end line alone", end, std::nullopt},
        {"a certificate's begin line", "-----BEGIN CERTIFICATE-----", std::nullopt},
        {"no marker", "MIIE", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnendedKey(c.text), c.begins);
    }
}

// Where each text of a sequence stands: a key begun and not ended in one text goes on through the
// texts after it, up to and with the one that holds its end line, however the lines were cut.
TEST(PrivateKeyText, AKeyRunGoesFromItsBeginLineThroughItsEndLine) {
    using Place = KeyRun::Place;
    const struct {
        const char* name;
        std::vector<std::string> texts;
        std::vector<Place> places;
    } cases[] = {
        {"a key's lines, one text each",
         {"a", "-----BEGIN PRIVATE KEY-----", "MIIE", "kqhk==", "-----END PRIVATE KEY-----", "b"},
         {Place::Outside, Place::Begins, Place::Within, Place::Within, Place::Within, Place::Outside}},
        {"with CR LF",
         {"-----BEGIN RSA PRIVATE KEY-----\r", "MIIE\r", "-----END RSA PRIVATE KEY-----\r", "b\r"},
         {Place::Begins, Place::Within, Place::Within, Place::Outside}},
        {"indented, as in a YAML block",
         {"  key: |", "    -----BEGIN EC PRIVATE KEY-----", "    MIIE", "    -----END EC PRIVATE KEY-----", "  x"},
         {Place::Outside, Place::Begins, Place::Within, Place::Within, Place::Outside}},
        {"cut inside its lines", {"x -----BEGIN PRIVATE KEY-----\nMII", "Ekq", "hk\n-----END PRIVATE KEY-----"},
         {Place::Begins, Place::Within, Place::Within}},
        {"ended and begun again in one text",
         {"-----BEGIN PRIVATE KEY-----", "A", "-----END PRIVATE KEY-----\n-----BEGIN PRIVATE KEY-----", "B",
          "-----END PRIVATE KEY-----", "c"},
         {Place::Begins, Place::Within, Place::Within, Place::Within, Place::Within, Place::Outside}},
        {"a whole key in one text begins no run", {"-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----", "b"},
         {Place::Outside, Place::Outside}},
        {"no end line: to the end", {"-----BEGIN PRIVATE KEY-----", "A", "-----END CERTIFICATE-----", "b"},
         {Place::Begins, Place::Within, Place::Within, Place::Within}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRun run;
        std::vector<Place> places;
        for (const std::string& text : c.texts) places.push_back(run.Next(text).place);
        EXPECT_EQ(places, c.places);
    }
}

// A stream's run ends after the longest key's lines, whether the places hold texts or not, so that a
// followed stream goes on after a begin line that no key followed.
TEST(PrivateKeyText, AStreamsRunEndsAfterTheLongestKeysLines) {
    KeyRun run(KeyRun::kLongestKeyLines);
    EXPECT_EQ(run.Next("-----BEGIN PRIVATE KEY-----").place, KeyRun::Place::Begins);
    // The begin line is the first of the key's lines, the text below the last.
    for (std::size_t line = 2; line < KeyRun::kLongestKeyLines; ++line) {
        if (line % 2 == 0) {
            run.Pass();
        } else {
            EXPECT_EQ(run.Next("line").place, KeyRun::Place::Within) << line;
        }
    }
    EXPECT_EQ(run.Next("the last line a key may have").place, KeyRun::Place::Within);
    EXPECT_FALSE(run.Open());
    EXPECT_EQ(run.Next("goes on").place, KeyRun::Place::Outside);
}

TEST(PrivateKeyText, ARunShowsTheMarkForTheKeysPartOfEachText) {
    const std::string mark(kKeyWithheld);
    EXPECT_EQ(KeyRun::Shown("key: -----BEGIN PRIVATE KEY-----", {KeyRun::Place::Begins, 5}), "key: " + mark);
    EXPECT_EQ(KeyRun::Shown("MIIE", {KeyRun::Place::Within, 0}), mark);
    EXPECT_EQ(KeyRun::Shown("plain", {}), "plain");
    // What stood before the begun key holds a whole key of its own.
    const std::string whole = "-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----";
    EXPECT_EQ(KeyRun::Shown(whole + " -----BEGIN PRIVATE KEY-----", {KeyRun::Place::Begins, whole.size() + 1}),
              mark + " " + mark);
}

}  // namespace
}  // namespace duvran::contracts
