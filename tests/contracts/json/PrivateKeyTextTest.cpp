#include "contracts/json/PrivateKeyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/KeyForms.h"

namespace duvran::contracts {
namespace {

using testing::KeyForm;
using testing::KeyForms;

const std::string kMark(kKeyWithheld);
const std::string kMarker = "KEYxMARKx9";

bool ShowsKey(std::string_view shown) {
    return shown.find(kMarker) != std::string_view::npos;
}

// Every form, written every way, is found whole wherever it stands in a text: alone, after other
// words on its line, inside a sentence; what stands around it stays.
TEST(PrivateKeyText, EveryFormIsFoundWholeWhereverItStands) {
    for (const KeyForm& form : KeyForms(kMarker)) {
        for (const auto& spelling : testing::kKeySpellings) {
            const std::string key = form.Whole(spelling.lineEnd, spelling.indent);
            // The key's text up to its last line, whose line end stays after the mark.
            const std::string block = key.substr(0, key.size() - spelling.lineEnd.size());
            // The key as it shows: its indent, the mark, its last line's end.
            const std::string shown = std::string(spelling.indent) + kMark + std::string(spelling.lineEnd);
            const struct {
                const char* name;
                std::string text;
                std::string withheld;
            } cases[] = {
                {"alone", key, shown},
                {"after lines of its own", "a\n" + key + "b", "a\n" + shown + "b"},
                {"after other words on its line", "key: " + key, "key: " + shown},
                {"inside a sentence", "bad key '" + key + "' for edge", "bad key '" + shown + "' for edge"},
                {"twice", key + key, shown + shown},
                {"without its end line", block.substr(0, block.rfind(spelling.lineEnd)),
                 std::string(spelling.indent) + kMark},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(form.name) + ", " + spelling.name + ", " + c.name);
                EXPECT_TRUE(HoldsPrivateKey(c.text));
                EXPECT_EQ(WithholdKeysIn(c.text), c.withheld);
            }
        }
    }
}

// A text that only names a form's first line holds no key and loses nothing, whatever follows it.
TEST(PrivateKeyText, ATextThatNamesAFirstLineHoldsNoKey) {
    for (const KeyForm& form : KeyForms(kMarker)) {
        for (const std::string& text : testing::NamingTexts(form)) {
            SCOPED_TRACE(text);
            EXPECT_FALSE(HoldsPrivateKey(text));
            EXPECT_EQ(WithholdKeysIn(text), text);
        }
    }
    for (const std::string text :
         {"Use a PEM file that starts with -----BEGIN PRIVATE KEY-----.",
          "-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----",
          "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----",
          "-----BEGIN RSA\nPRIVATE KEY-----\nMIIE",
          "PuTTY-User-Key-File-2: files are read no more\nEncryption: none",
          "---- BEGIN SSH2 PUBLIC KEY ----\nAAAAB3NzaC1yc2EAAAADAQAB\n---- END SSH2 PUBLIC KEY ----"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HoldsPrivateKey(text));
    }
}

TEST(PrivateKeyText, FindKeyToWithholdGivesTheBlockItsKeyAndItsEnd) {
    const std::string begin = "-----BEGIN RSA PRIVATE KEY-----";
    const std::string end = "-----END RSA PRIVATE KEY-----";
    const std::string line = "MIIEowIBAAKCAQEAu1SU1LfVLPHCozMx";
    const struct {
        const char* name;
        std::string text;
        std::size_t from;
        std::optional<PrivateKeyBlock> block;
    } cases[] = {
        {"a whole block after a line", "a\n" + begin + "\nMIIE\n" + end + "\nb", 0,
         PrivateKeyBlock{2, 2 + begin.size(), 2 + begin.size() + 6, 2 + begin.size() + 6 + end.size()}},
        {"after other words, with a key's line after it, to the text's end", "x " + begin + "\n" + line, 0,
         PrivateKeyBlock{2, 2 + begin.size(), 3 + begin.size() + line.size(),
                         3 + begin.size() + line.size()}},
        {"an end line of another label does not end it", begin + "\nA\n-----END CERTIFICATE-----", 0,
         PrivateKeyBlock{0, begin.size(), begin.size() + 28, begin.size() + 28}},
        {"the next block from an offset", begin + "\nA\n" + end + "\n" + begin + "\nB", 1,
         PrivateKeyBlock{begin.size() + end.size() + 4, 2 * begin.size() + end.size() + 4,
                         2 * begin.size() + end.size() + 6, 2 * begin.size() + end.size() + 6}},
        {"a key begun on an empty block's end line", begin + "\n-----END " + begin + "\nMIIE\n" + end, 0,
         PrivateKeyBlock{begin.size() + 10, 2 * begin.size() + 10, 2 * begin.size() + 16,
                         3 * begin.size() + 14}},
        {"after other words, a short word after it is no key's line", "x " + begin + "\nMIIE", 0,
         std::nullopt},
        {"a begin line alone holds none", begin, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindKeyToWithhold(c.text, c.from);
        ASSERT_EQ(found.has_value(), c.block.has_value());
        if (!found) continue;
        EXPECT_EQ(found->begin, c.block->begin);
        EXPECT_EQ(found->key, c.block->key);
        EXPECT_EQ(found->keyEnd, c.block->keyEnd);
        EXPECT_EQ(found->end, c.block->end);
    }
}

// The texts of a sequence one by one, each as a person reads it.
std::vector<std::string> Shown(const std::vector<std::string>& texts,
                               std::size_t bound = KeyRun::kWholeList) {
    KeyRun run(bound);
    std::vector<std::string> shown;
    for (const std::string& text : texts) shown.push_back(KeyRun::Shown(text, run.Next(text)));
    return shown;
}

// The texts a key cut anywhere is spread over: at every line, and inside its begin line at every
// place; then a text after it.
std::vector<std::vector<std::string>> Cuts(const KeyForm& form, const testing::KeySpelling& spelling) {
    std::vector<std::vector<std::string>> cuts;
    std::vector<std::string> lines;
    for (const std::string& line : form.lines) lines.push_back(std::string(spelling.indent) + line);
    cuts.push_back(lines);
    std::vector<std::string> ended;
    for (const std::string& line : lines) ended.push_back(line + std::string(spelling.lineEnd));
    cuts.push_back(ended);
    const std::string whole = form.Whole(spelling.lineEnd, spelling.indent);
    const std::size_t firstLine = spelling.indent.size() + form.FirstLine().size();
    for (std::size_t at = spelling.indent.size() + 1; at < firstLine; ++at)
        cuts.push_back({whole.substr(0, at), whole.substr(at)});
    for (auto& cut : cuts) cut.push_back("after the key");
    return cuts;
}

// A key spread over several texts, cut anywhere, shows none of its lines; the text after it stays.
TEST(PrivateKeyText, AKeyCutAnywhereOverSeveralTextsIsWithheldInEachOfThem) {
    for (const KeyForm& form : KeyForms(kMarker)) {
        for (const auto& spelling : testing::kKeySpellings) {
            for (const std::vector<std::string>& texts : Cuts(form, spelling)) {
                SCOPED_TRACE(std::string(form.name) + ", " + spelling.name + ", cut before: " + texts[1]);
                const std::vector<std::string> shown = Shown(texts);
                for (std::size_t at = 0; at + 1 < shown.size(); ++at)
                    EXPECT_FALSE(ShowsKey(shown[at])) << shown[at];
                EXPECT_EQ(shown.back(), "after the key");
            }
        }
    }
}

// Texts that name a form's first line begin no run: every text after them stays, and so do they.
TEST(PrivateKeyText, ATextThatNamesAFirstLineBeginsNoRun) {
    for (const KeyForm& form : KeyForms(kMarker)) {
        for (const std::string& naming : testing::NamingTexts(form)) {
            SCOPED_TRACE(naming);
            // A trace's identifier in hexadecimal after it is no key's line.
            const std::vector<std::string> texts = {
                "starting", naming, "", "0af7651916cd43dd8448eb211c80319c", "Retrying", "connected to db-1"};
            EXPECT_EQ(Shown(texts), texts);
        }
    }
}

// Where each text of a sequence stands: a key begun and not ended in one text goes on through the
// texts after it, up to and with the one that holds its end line, however the lines were cut.
TEST(PrivateKeyText, AKeyRunGoesFromItsBeginLineThroughItsEndLine) {
    const std::string line = "MIIEvQIBADANBgkqhkiG9w0BAQEF";
    const struct {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> shown;
    } cases[] = {
        {"a key's lines, one text each",
         {"a", "-----BEGIN PRIVATE KEY-----", "MIIE", "kqhk==", "-----END PRIVATE KEY-----", "b"},
         {"a", kMark, kMark, kMark, kMark, "b"}},
        {"its end line, then more of the text",
         {"-----BEGIN PRIVATE KEY-----", "MIIE", "-----END PRIVATE KEY----- b"},
         {kMark, kMark, kMark + " b"}},
        {"after other words, a key's line in the next text",
         {"key: -----BEGIN PRIVATE KEY-----", line, "-----END PRIVATE KEY-----", "b"},
         {"key: -----BEGIN PRIVATE KEY-----", kMark, kMark, "b"}},
        {"after other words, blank texts before a key's line",
         {"key: -----BEGIN PRIVATE KEY-----\n", "", "  ", line, "-----END PRIVATE KEY-----", "b"},
         {"key: -----BEGIN PRIVATE KEY-----\n", "", "  ", kMark, kMark, "b"}},
        {"cut inside its lines",
         {"x -----BEGIN PRIVATE KEY-----\n" + line, "Ekq", "hk\n-----END PRIVATE KEY-----"},
         {"x " + kMark, kMark, kMark}},
        {"ended and begun again in one text",
         {"-----BEGIN PRIVATE KEY-----", "A", "-----END PRIVATE KEY-----\n-----BEGIN PRIVATE KEY-----", "B",
          "-----END PRIVATE KEY-----", "c"},
         {kMark, kMark, kMark + "\n" + kMark, kMark, kMark, "c"}},
        {"a whole key in one text begins no run",
         {"-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----", "b"},
         {kMark, "b"}},
        {"no end line: to the end",
         {"-----BEGIN PRIVATE KEY-----", "A", "-----END CERTIFICATE-----", "b"},
         {kMark, kMark, kMark, kMark}},
        {"a begin line cut between two texts after other words, with nothing after it",
         {"x -----BEG", "IN PRIVATE KEY-----", "Retrying"},
         {"x -----BEG", "IN PRIVATE KEY-----", "Retrying"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(c.texts), c.shown);
    }
    // A place between two texts that holds none: a run goes on past it, a cut marker does not.
    KeyRun run;
    run.Next("x -----BEG");
    run.Pass();
    EXPECT_FALSE(run.Open());
    EXPECT_TRUE(run.Next("IN PRIVATE KEY-----\n" + line).keys.empty());
    run.Next("-----BEGIN PRIVATE KEY-----");
    run.Pass();
    EXPECT_TRUE(run.Next(line).runs);
}

// A stream's run ends after the longest key's lines, whether the places hold texts or not, so that a
// followed stream goes on after a begin line that no key followed.
TEST(PrivateKeyText, AStreamsRunEndsAfterTheLongestKeysLines) {
    KeyRun run(KeyRun::kLongestKeyLines);
    EXPECT_TRUE(run.Next("-----BEGIN PRIVATE KEY-----").runs);
    // The begin line is the first of the key's lines, the text below the last.
    for (std::size_t line = 2; line < KeyRun::kLongestKeyLines; ++line) {
        if (line % 2 == 0) {
            run.Pass();
        } else {
            EXPECT_TRUE(run.Next("line").runs) << line;
        }
    }
    EXPECT_TRUE(run.Next("the last line a key may have").runs);
    EXPECT_FALSE(run.Open());
    EXPECT_FALSE(run.Next("goes on").runs);
}

TEST(PrivateKeyText, ARunShowsTheMarkForTheKeysPartOfEachText) {
    EXPECT_EQ(KeyRun::Shown("key: -----BEGIN PRIVATE KEY-----", {{{5, 32}}, true}), "key: " + kMark);
    EXPECT_EQ(KeyRun::Shown("MIIE", {{{0, 4}}, true}), kMark);
    EXPECT_EQ(KeyRun::Shown("plain", {}), "plain");
    // What stood before the begun key holds a whole key of its own.
    const std::string whole = "-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----";
    const std::string text = whole + " -----BEGIN PRIVATE KEY-----";
    KeyRun run;
    const KeyRun::Step step = run.Next(text);
    EXPECT_FALSE(step.runs);
    EXPECT_EQ(KeyRun::Shown(text, step), kMark + " -----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(KeyRun::Shown("-----BEGIN PRIVATE KEY-----\nA", run.Next("-----BEGIN PRIVATE KEY-----\nA")),
              kMark);
}

// What either of two sequences withholds of one text.
TEST(PrivateKeyText, TwoStepsOfOneTextMergeWhatEitherWithholds) {
    KeyRun::Step step{{{2, 4}, {8, 9}}, false};
    step.Merge({{{0, 1}, {3, 6}}, true});
    EXPECT_EQ(step.keys, (std::vector<KeyRun::Span>{{0, 1}, {2, 6}, {8, 9}}));
    EXPECT_TRUE(step.runs);
}

// Where a text may hold a key or a part of one, and where it can't.
TEST(PrivateKeyText, MayBeginKeyIsTrueForEveryMarkerWholeOrCut) {
    for (const KeyForm& form : KeyForms(kMarker)) {
        const std::string& first = form.FirstLine();
        for (std::size_t at = 1; at < first.size(); ++at) {
            SCOPED_TRACE(first.substr(0, at));
            EXPECT_TRUE(MayBeginKey("x " + first.substr(0, at)));
            EXPECT_TRUE(JsonMayHoldKey(R"({"a":"x )" + first.substr(0, at) + R"("})"));
        }
        EXPECT_TRUE(MayBeginKey(first));
    }
    for (const char* text : {"plain", "a - b", "P.S. fine", "2026-01-05"})
        EXPECT_FALSE(MayBeginKey(text)) << text;
    EXPECT_FALSE(JsonMayHoldKey(R"({"a":"plain","b":[1,2]})"));
    EXPECT_TRUE(JsonMayHoldKey(R"({"a":"\u002d"})"));
}

}  // namespace
}  // namespace duvran::contracts
