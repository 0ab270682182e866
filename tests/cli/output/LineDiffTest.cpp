#include "cli/output/LineDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using Edit = LineDiff::Edit;
using Texts = std::vector<std::string>;

std::string Numbered(int count, int from = 0) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += "line " + std::to_string(from + k) + "\n";
    }
    return text;
}

TEST(LineDiffTest, EditsOfAChangedLineRemoveBeforeTheyAdd) {
    const std::vector<std::string_view> oldLines{"a", "b", "c"};
    const std::vector<std::string_view> newLines{"a", "x", "c"};
    const std::vector<Edit> expected{{'=', 0, 0}, {'-', 1, 1}, {'+', 2, 1}, {'=', 2, 2}};
    EXPECT_EQ(LineDiff::Edits(oldLines, newLines), expected);
    EXPECT_EQ(LineDiff::ToString({'-', 3, 4}), "Edit { Kind = -, First = 3, Second = 4 }");
}

TEST(LineDiffTest, ScriptReadsAsTheNewText) {
    const std::vector<std::string_view> oldLines{"a", "b", "c", "a", "b", "b", "a"};
    const std::vector<std::string_view> newLines{"c", "b", "a", "b", "a", "c"};
    const std::vector<Edit> edits = LineDiff::Edits(oldLines, newLines);
    std::vector<std::string_view> rebuilt;
    std::size_t kept = 0;
    for (const Edit& edit : edits) {
        if (edit.Kind != '-') {
            rebuilt.push_back(newLines[static_cast<std::size_t>(edit.Second)]);
        }
        if (edit.Kind == '=') {
            EXPECT_EQ(oldLines[static_cast<std::size_t>(edit.First)],
                      newLines[static_cast<std::size_t>(edit.Second)]);
            ++kept;
        }
    }
    EXPECT_EQ(rebuilt, newLines);
    EXPECT_EQ(kept, 4U);  // the longest common subsequence
}

TEST(LineDiffTest, LinesShowEachRunUnderItsHeading) {
    struct Case {
        const char* name;
        const char* oldText;
        const char* newText;
        Texts lines;
    };
    const Case cases[] = {
        {"changed", "a\nb\nc", "a\nx\nc", {"  changed collector at line 2", "    - b", "    + x"}},
        {"added at the end", "a\nb", "a\nb\nc", {"  added collector at line 3", "    + c"}},
        {"removed", "a\nb\nc\n", "a\nc\n", {"  removed collector at line 2", "    - b"}},
        {"equal", "a\nb\n", "a\nb\n", {}},
        {"two runs",
         "a\nb\nc\nd\n",
         "x\nb\nc\n",
         {"  changed collector at line 1", "    - a", "    + x", "  removed collector at line 4", "    - d"}},
        {"CR LF against LF",
         "a\r\nb\r\n",
         "a\nb\n",
         {"  changed collector at line 1", "    - a", "    - b", "    + a", "    + b"}},
        {"made terminal-safe",
         "a\n",
         "a\x1b[2J\n",
         {"  changed collector at line 1", "    - a", "    + a\\x1b[2J"}},
        // A line alone can't tell that it lies inside a private key: each line of one shows as the mark.
        {"a private key changed",
         "tls:\n  -----BEGIN PRIVATE KEY-----\n  MIIEold\n  -----END PRIVATE KEY-----\n",
         "tls:\n  -----BEGIN PRIVATE KEY-----\n  MIIEnew\n  -----END PRIVATE KEY-----\n",
         {"  changed collector at line 3", "    - [private key withheld]", "    + [private key withheld]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineDiff::Lines("collector", c.oldText, c.newText), c.lines);
    }
}

TEST(LineDiffTest, LargeMiddlesAreCutAtLinesFoundOnceOnEachSide) {
    // 2,000 x 2,000 is exactly the table's bound: the shared lines stay equal.
    std::vector<std::string_view> oldLines;
    std::vector<std::string_view> newLines;
    const std::string oldText = "first\n" + Numbered(2001) + "last\n";
    const std::string newText = "first\n" + Numbered(2000, 1000) + "last\n";
    const std::vector<std::string_view> oldAll = UnifiedDiff::Lines(oldText);
    const std::vector<std::string_view> newAll = UnifiedDiff::Lines(newText);

    const std::span<const std::string_view> oldSquare(oldAll.data(), oldAll.size() - 2);
    std::vector<std::string_view> oldSquareLines(oldSquare.begin(), oldSquare.end());
    oldSquareLines.push_back("last");
    const auto equalIn = [](const std::vector<Edit>& edits) {
        std::size_t equal = 0;
        for (const Edit& edit : edits) {
            equal += edit.Kind == '=' ? 1 : 0;
        }
        return equal;
    };
    EXPECT_EQ(equalIn(LineDiff::Edits(oldSquareLines, newAll)), 1000U + 2U);

    // 2,001 x 2,000 is past it: the lines found once on each side keep the shared run equal, and
    // the script still reads as the new text.
    const std::vector<Edit> over = LineDiff::Edits(oldAll, newAll);
    EXPECT_EQ(equalIn(over), 1001U + 2U);
    std::vector<std::string_view> rebuilt;
    for (const Edit& edit : over) {
        if (edit.Kind != '-') {
            rebuilt.push_back(edit.Kind == '+' ? newAll[static_cast<std::size_t>(edit.Second)]
                                               : oldAll[static_cast<std::size_t>(edit.First)]);
        }
    }
    EXPECT_EQ(rebuilt, newAll);
}

TEST(LineDiffTest, LargeMiddlesWithNoLineFoundOnceRemoveAllThenAddAll) {
    // Every middle line repeats, so nothing anchors a cut: every removal, then every addition.
    std::string oldText = "first\n";
    std::string newText = "first\n";
    for (int k = 0; k < 2001; ++k) {
        oldText += k % 2 == 0 ? "a\n" : "b\n";
    }
    for (int k = 0; k < 2001; ++k) {
        newText += k % 3 == 0 ? "c\n" : k % 3 == 1 ? "b\n" : "a\n";
    }
    oldText += "last\n";
    newText += "z\nlast\n";
    const std::vector<std::string_view> oldAll = UnifiedDiff::Lines(oldText);
    const std::vector<std::string_view> newAll = UnifiedDiff::Lines(newText);
    const std::vector<Edit> edits = LineDiff::Edits(oldAll, newAll);
    ASSERT_EQ(edits.size(), 2U + 2001U + 2002U);
    EXPECT_EQ(edits.front(), (Edit{'=', 0, 0}));
    for (int k = 0; k < 2001; ++k) {
        ASSERT_EQ(edits[static_cast<std::size_t>(1 + k)], (Edit{'-', 1 + k, 1}));
    }
    for (int k = 0; k < 2002; ++k) {
        ASSERT_EQ(edits[static_cast<std::size_t>(2002 + k)], (Edit{'+', 2002, 1 + k}));
    }
    EXPECT_EQ(edits.back(), (Edit{'=', 2002, 2003}));
}

// Whether the script is a correct one: read in order its '-' and '=' edits give the old lines and its
// '=' and '+' edits the new ones, and an '=' edit joins equal lines.
void ExpectReadsAsBothTexts(const std::vector<Edit>& edits, std::span<const std::string_view> oldLines,
                            std::span<const std::string_view> newLines) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(LineDiff::ToString(edit));
        if (edit.Kind != '+') {
            ASSERT_EQ(edit.First, static_cast<std::int32_t>(i++));
        }
        if (edit.Kind != '-') {
            ASSERT_EQ(edit.Second, static_cast<std::int32_t>(j++));
        }
        if (edit.Kind == '=') {
            ASSERT_EQ(oldLines[static_cast<std::size_t>(edit.First)],
                      newLines[static_cast<std::size_t>(edit.Second)]);
        }
    }
    EXPECT_EQ(i, oldLines.size());
    EXPECT_EQ(j, newLines.size());
}

// "A", count lines "x", "B" (or the other way round when swapped).
std::vector<std::string_view> Framed(std::size_t count, bool swapped) {
    std::vector<std::string_view> lines(count + 2, "x");
    lines.front() = swapped ? "B" : "A";
    lines.back() = swapped ? "A" : "B";
    return lines;
}

TEST(LineDiffTest, UpToTheBoundTheTableGivesTheMinimalScriptWithItsTieBreaking) {
    // Swapping the first and last line around a run of equal lines: the lines found once on each side
    // cross, so only the table keeps the run. 2,000 x 2,000 is exactly the bound.
    for (const std::size_t run : {std::size_t{600}, std::size_t{1998}}) {
        SCOPED_TRACE(run);
        const std::vector<std::string_view> oldLines = Framed(run, false);
        const std::vector<std::string_view> newLines = Framed(run, true);
        const auto last = static_cast<std::int32_t>(run + 1);
        std::vector<Edit> expected{{'-', 0, 0}, {'+', 1, 0}};
        for (std::int32_t k = 1; k < last; ++k) expected.push_back({'=', k, k});
        expected.push_back({'-', last, last});
        expected.push_back({'+', last + 1, last});
        EXPECT_EQ(LineDiff::Edits(oldLines, newLines), expected);
    }

    std::string oldText = "A\n";
    std::string newText = "B\n";
    for (int k = 0; k < 600; ++k) {
        oldText += "x\n";
        newText += "x\n";
    }
    oldText += "B\n";
    newText += "A\n";
    EXPECT_EQ(UnifiedDiff::Hunks(oldText, newText),
              (Texts{"@@ -1,4 +1,4 @@", "-A", "+B", " x", " x", " x", "@@ -599,4 +599,4 @@", " x", " x", " x",
                     "-B", "+A"}));
}

TEST(LineDiffTest, PastTheBoundTheScriptIsStillCorrect) {
    // 2,001 x 2,000: no table; the crossing lines found once keep one of them, and the script still
    // turns one text into the other.
    const std::vector<std::string_view> oldLines = Framed(1999, false);
    const std::vector<std::string_view> newLines = Framed(1998, true);
    const std::vector<Edit> edits = LineDiff::Edits(oldLines, newLines);
    ExpectReadsAsBothTexts(edits, oldLines, newLines);
}

TEST(LineDiffTest, ScriptsOfEditedFilesAreMinimal) {
    // Files of 560 lines drawn from few distinct lines, with 40 random edits each: the script keeps a
    // longest common subsequence of the lines, counted here the plain way.
    std::uint32_t seed = 97;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525U + 1013904223U;
        return (seed >> 8) % bound;
    };
    std::vector<std::string> names;
    for (int k = 0; k < 80; ++k) names.push_back("line " + std::to_string(k));
    for (int file = 0; file < 12; ++file) {
        SCOPED_TRACE(file);
        std::vector<std::string_view> oldLines;
        for (int k = 0; k < 560; ++k) oldLines.push_back(names[next(80)]);
        std::vector<std::string_view> newLines = oldLines;
        for (int edit = 0; edit < 40; ++edit) {
            const std::size_t at = next(static_cast<std::uint32_t>(newLines.size()));
            switch (next(3)) {
                case 0: newLines[at] = names[next(80)]; break;
                case 1: newLines.insert(newLines.begin() + static_cast<std::ptrdiff_t>(at), names[next(80)]); break;
                default: newLines.erase(newLines.begin() + static_cast<std::ptrdiff_t>(at)); break;
            }
        }
        std::vector<std::size_t> below(newLines.size() + 1, 0);
        std::vector<std::size_t> row(newLines.size() + 1, 0);
        for (std::size_t i = oldLines.size(); i-- > 0;) {
            for (std::size_t j = newLines.size(); j-- > 0;) {
                row[j] = oldLines[i] == newLines[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
            }
            std::swap(row, below);
        }
        const std::vector<Edit> edits = LineDiff::Edits(oldLines, newLines);
        ExpectReadsAsBothTexts(edits, oldLines, newLines);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(edits.begin(), edits.end(),
                                                         [](const Edit& e) { return e.Kind == '='; })),
                  below[0]);
    }
}

TEST(UnifiedDiffTest, ScatteredChangesInLongFilesGiveOneSmallHunkEach) {
    // 10,000 lines with a line changed every 500: past the table's bound, yet one hunk per change.
    std::string oldText = Numbered(10000);
    std::string newText;
    for (int k = 0; k < 10000; ++k) {
        newText += "line " + std::to_string(k) + (k % 500 == 250 ? " changed\n" : "\n");
    }
    const std::vector<std::string> lines = UnifiedDiff::Hunks(oldText, newText);
    std::size_t hunks = 0;
    for (const std::string& line : lines) {
        hunks += line.starts_with("@@") ? 1 : 0;
    }
    EXPECT_EQ(hunks, 20U);
    EXPECT_EQ(lines.size(), 20U * (1 + 3 + 2 + 3));
    EXPECT_EQ(lines.front(), "@@ -248,7 +248,7 @@");
}

TEST(UnifiedDiffTest, HunksOfSmallTexts) {
    struct Case {
        const char* name;
        const char* oldText;
        const char* newText;
        Texts hunks;
    };
    const Case cases[] = {
        {"from nothing", "", "a\n", {"@@ -0,0 +1 @@", "+a"}},
        {"to nothing", "a\n", "", {"@@ -1 +0,0 @@", "-a"}},
        {"equal", "a\nb\n", "a\nb\n", {}},
        {"CR LF against LF", "a\r\nb\r\n", "a\nb\n", {}},
        {"context",
         "1\n2\n3\n4\n5\n6\n7\n8\n",
         "1\n2\n3\n4\nx\n6\n7\n8\n",
         {"@@ -2,7 +2,7 @@", " 2", " 3", " 4", "-5", "+x", " 6", " 7", " 8"}},
        // The context of a hunk may start inside a private key, whose begin line it doesn't show.
        {"a private key changed",
         "-----BEGIN PRIVATE KEY-----\n1\n2\n3\nold\n-----END PRIVATE KEY-----\nname: a\n",
         "-----BEGIN PRIVATE KEY-----\n1\n2\n3\nnew\n-----END PRIVATE KEY-----\nname: b\n",
         {"@@ -2,6 +2,6 @@", " [private key withheld]", " [private key withheld]", " [private key withheld]",
          "-[private key withheld]", "+[private key withheld]", " [private key withheld]", "-name: a",
          "+name: b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnifiedDiff::Hunks(c.oldText, c.newText), c.hunks);
    }
}

TEST(UnifiedDiffTest, SixEqualLinesBetweenChangesJoinAHunkAndSevenSplitIt) {
    const std::string oldText = Numbered(30);
    for (const int gap : {6, 7}) {
        SCOPED_TRACE(gap);
        std::vector<std::string_view> lines = UnifiedDiff::Lines(oldText);
        std::string newText;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const bool changed = k == 10 || k == static_cast<std::size_t>(10 + gap + 1);
            newText += (changed ? std::string("changed") : std::string(lines[k])) + "\n";
        }
        std::size_t headers = 0;
        for (const std::string& line : UnifiedDiff::Hunks(oldText, newText)) {
            headers += line.starts_with("@@") ? 1 : 0;
        }
        EXPECT_EQ(headers, gap == 6 ? 1U : 2U);
    }
}

// Applies hunks as a patch program would, reading only the headers' old starts and the lines.
std::vector<std::string> Patched(const std::vector<std::string_view>& oldLines, const Texts& hunks) {
    std::vector<std::string> result;
    std::size_t next = 0;
    for (const std::string& line : hunks) {
        if (line.starts_with("@@")) {
            long start = 0;
            long count = 1;
            if (std::sscanf(line.c_str(), "@@ -%ld,%ld", &start, &count) < 1) {
                ADD_FAILURE() << line;
            }
            const std::size_t from =
                count == 0 ? static_cast<std::size_t>(start) : static_cast<std::size_t>(start - 1);
            for (; next < from; ++next) {
                result.emplace_back(oldLines[next]);
            }
        } else if (line[0] == ' ') {
            EXPECT_EQ(line.substr(1), oldLines[next]);
            result.emplace_back(oldLines[next++]);
        } else if (line[0] == '-') {
            EXPECT_EQ(line.substr(1), oldLines[next]);
            ++next;
        } else {
            result.push_back(line.substr(1));
        }
    }
    for (; next < oldLines.size(); ++next) {
        result.emplace_back(oldLines[next]);
    }
    return result;
}

TEST(UnifiedDiffTest, HunksTurnOneKameletIntoAnother) {
    const std::vector<std::filesystem::path> files = testing::CorpusFiles("kamelets", ".yaml");
    ASSERT_GE(files.size(), 2U);
    const std::size_t pairs = std::min<std::size_t>(files.size() - 1, 40);
    for (std::size_t k = 0; k < pairs; ++k) {
        SCOPED_TRACE(files[k].filename().string() + " -> " + files[k + 1].filename().string());
        const std::string oldText = testing::ReadFile(files[k]);
        const std::string newText = testing::ReadFile(files[k + 1]);
        const std::vector<std::string_view> newLines = UnifiedDiff::Lines(newText);
        const std::vector<std::string> patched =
            Patched(UnifiedDiff::Lines(oldText), UnifiedDiff::Hunks(oldText, newText));
        EXPECT_EQ(patched, std::vector<std::string>(newLines.begin(), newLines.end()));
    }
}

}  // namespace
}  // namespace duvran::cli
