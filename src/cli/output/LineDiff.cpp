/*
 * Compares two texts line by line and prints the differences, either as short groups headed by
 * "added", "removed" or "changed", or as unified diff hunks. Both forms split the texts, set the
 * common first and last lines aside and let Middle build a script of '=', '-' and '+' edits for
 * the rest. Middle fills a table of common subsequence lengths while the range is small enough;
 * past that it calls Anchored, which cuts the range at unique lines and hands the gaps back to
 * Middle. Edit positions count from 0 over the whole line lists, so they index lines and withheld
 * flags directly. The lines are views, so the texts must outlive them.
 */
#include "cli/output/LineDiff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "cli/base/TerminalText.h"

namespace duvran::cli {
namespace {

using Edit = LineDiff::Edit;

// How many lines are equal at the start and at the end of both lists; the two stretches never
// overlap in either list.
struct CommonEnds {
    std::size_t Leading = 0;
    std::size_t Trailing = 0;
};

CommonEnds CommonEndsOf(std::span<const std::string_view> oldLines,
                        std::span<const std::string_view> newLines) {
    CommonEnds ends;
    const std::size_t shorter = std::min(oldLines.size(), newLines.size());
    while (ends.Leading < shorter && oldLines[ends.Leading] == newLines[ends.Leading]) {
        ++ends.Leading;
    }
    // The bound leaves out the lines already counted as leading. For old "a", "a" and new "a",
    // Leading is 1 and the bound is 0; without it the single new line would count at both ends.
    while (ends.Trailing < shorter - ends.Leading &&
           oldLines[oldLines.size() - 1 - ends.Trailing] == newLines[newLines.size() - 1 - ends.Trailing]) {
        ++ends.Trailing;
    }
    return ends;
}

// LineDiff::Lines cuts these only when printing, so there a change of line ending still counts as
// a change. UnifiedDiff::Lines cuts them before comparing, so there it does not.
std::string_view WithoutTrailingCrs(std::string_view line) {
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Lines become small numbers first so that filling the table compares integers, not strings.
void Number(std::span<const std::string_view> oldMiddle, std::span<const std::string_view> newMiddle,
            std::vector<std::uint32_t>& oldIds, std::vector<std::uint32_t>& newIds) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(oldMiddle.size() + newMiddle.size());
    const auto idOf = [&ids](std::string_view line) {
        // The size is taken before the insertion, so a new line gets the next free number and a
        // known one keeps its own. Old x, y, x becomes 0, 1, 0 and new y, z becomes 1, 2. Ids are
        // therefore below the total line count, which Anchored relies on to size its arrays.
        return ids.try_emplace(line, static_cast<std::uint32_t>(ids.size())).first->second;
    };
    oldIds.reserve(oldMiddle.size());
    for (std::string_view line : oldMiddle) {
        oldIds.push_back(idOf(line));
    }
    newIds.reserve(newMiddle.size());
    for (std::string_view line : newMiddle) {
        newIds.push_back(idOf(line));
    }
}

// A middle past the table's bound is cut at the lines found once on each side rather than shown
// as a removal of everything: long files rarely lack such lines. Within the bound the table always
// decides, so the script is the minimal one with its tie-breaking. How deep the gaps between those
// lines are cut again is bounded.
constexpr int MaxAnchorDepth = 64;

// Declared ahead because Anchored and Middle call each other.
std::vector<Edit> Middle(std::span<const std::string_view> oldLines, std::int32_t oldStart,
                         std::int32_t oldEnd, std::span<const std::string_view> newLines,
                         std::int32_t newStart, std::int32_t newEnd, int depth);

// A middle past the bound: the lines that occur exactly once in each text, taken in the longest
// run that keeps their order in both, are kept as they are, and the gaps between them are diffed on
// their own (each with its common ends set aside, by the table when it fits). Empty when no line
// occurs once on each side.
std::vector<Edit> Anchored(std::span<const std::string_view> oldLines, std::int32_t oldStart,
                           std::int32_t oldEnd, std::span<const std::string_view> newLines,
                           std::int32_t newStart, std::int32_t newEnd, int depth) {
    const auto n = static_cast<std::size_t>(oldEnd - oldStart);
    const auto m = static_cast<std::size_t>(newEnd - newStart);
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    Number(oldLines.subspan(static_cast<std::size_t>(oldStart), n),
           newLines.subspan(static_cast<std::size_t>(newStart), m), a, b);
    const std::size_t ids = n + m;
    std::vector<std::uint8_t> inOld(ids, 0);
    std::vector<std::uint8_t> inNew(ids, 0);
    std::vector<std::uint32_t> whereNew(ids, 0);
    // Counts stop at 2, which stands for "more than once" and keeps them within a byte.
    for (std::uint32_t id : a) inOld[id] = static_cast<std::uint8_t>(std::min(inOld[id] + 1, 2));
    for (std::size_t j = 0; j < m; ++j) {
        inNew[b[j]] = static_cast<std::uint8_t>(std::min(inNew[b[j]] + 1, 2));
        // A repeated line overwrites its earlier position, which does no harm: the position is
        // read only for lines that occur once.
        whereNew[b[j]] = static_cast<std::uint32_t>(j);
    }

    // The longest increasing run of new positions over the unique lines in old order (patience).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unique;  // old index, new index
    for (std::size_t i = 0; i < n; ++i) {
        if (inOld[a[i]] == 1 && inNew[a[i]] == 1)
            unique.emplace_back(static_cast<std::uint32_t>(i), whereNew[a[i]]);
    }
    if (unique.empty()) return {};
    std::vector<std::size_t> tails;  // index into unique of the smallest tail of each run length
    // Links each unique line to the one before it in its run; SIZE_MAX marks the start of a run.
    std::vector<std::size_t> before(unique.size(), SIZE_MAX);
    for (std::size_t k = 0; k < unique.size(); ++k) {
        // Finds the shortest run whose tail is not below this position, and the line becomes that
        // run's new tail. With new positions 2, 0, 1, 3 the 0 replaces the 2, then 1 and 3 each
        // lengthen the run, which gives 0, 1, 3.
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                             [&](std::size_t t, std::uint32_t value) { return unique[t].second < value; });
        if (at != tails.begin()) before[k] = *(at - 1);
        if (at == tails.end()) {
            // Larger than every tail, so the longest run grows by one.
            tails.push_back(k);
        } else {
            *at = k;
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors;
    // The links lead from the end of the longest run to its start, hence the reversal afterwards.
    for (std::size_t k = tails.back(); k != SIZE_MAX; k = before[k]) anchors.push_back(unique[k]);
    std::reverse(anchors.begin(), anchors.end());
    // An end mark past both ranges, so that the gap after the last real anchor goes through the
    // same loop. It matches no line and is kept out of the script below.
    anchors.emplace_back(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m));

    std::vector<Edit> script;
    script.reserve(n + m);
    std::size_t i = 0;
    std::size_t j = 0;
    for (const auto& [anchorOld, anchorNew] : anchors) {
        std::size_t oldGapEnd = anchorOld;
        std::size_t newGapEnd = anchorNew;
        // Equal lines at the start of the gap are emitted at once, which makes the range left for
        // Middle smaller.
        while (i < oldGapEnd && j < newGapEnd && a[i] == b[j]) {
            script.push_back(
                {'=', oldStart + static_cast<std::int32_t>(i), newStart + static_cast<std::int32_t>(j)});
            ++i;
            ++j;
        }
        std::size_t trailing = 0;
        // Equal lines at the end are only counted here and emitted after the gap's own edits, as
        // the script must stay in line order. Stopping at i and j keeps them apart from the
        // leading ones.
        while (oldGapEnd > i && newGapEnd > j && a[oldGapEnd - 1] == b[newGapEnd - 1]) {
            --oldGapEnd;
            --newGapEnd;
            ++trailing;
        }
        // The gap leaves out at least one anchor, so it is smaller than the range it came from. A
        // line found twice in the whole range may be unique within a gap, so a further cut can
        // find anchors this one could not. An empty gap yields no edits.
        const std::vector<Edit> gap = Middle(oldLines, oldStart + static_cast<std::int32_t>(i),
                                             oldStart + static_cast<std::int32_t>(oldGapEnd), newLines,
                                             newStart + static_cast<std::int32_t>(j),
                                             newStart + static_cast<std::int32_t>(newGapEnd), depth + 1);
        script.insert(script.end(), gap.begin(), gap.end());
        for (std::size_t k = 0; k < trailing; ++k) {
            script.push_back({'=', oldStart + static_cast<std::int32_t>(oldGapEnd + k),
                              newStart + static_cast<std::int32_t>(newGapEnd + k)});
        }
        if (anchorOld < n) {
            script.push_back({'=', oldStart + static_cast<std::int32_t>(anchorOld),
                              newStart + static_cast<std::int32_t>(anchorNew)});
        }
        i = anchorOld + 1;
        j = anchorNew + 1;
    }
    return script;
}

std::vector<Edit> Middle(std::span<const std::string_view> oldLines, std::int32_t oldStart,
                         std::int32_t oldEnd, std::span<const std::string_view> newLines,
                         std::int32_t newStart, std::int32_t newEnd, int depth) {
    // A range whose end lies before its start counts as empty.
    const std::size_t n = static_cast<std::size_t>(std::max(oldEnd - oldStart, 0));
    const std::size_t m = static_cast<std::size_t>(std::max(newEnd - newStart, 0));
    std::vector<Edit> script;
    // Enough for any script, since each edit uses up at least one line.
    script.reserve(n + m);
    const auto removeAllAddAll = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            script.push_back({'-', oldStart + static_cast<std::int32_t>(i), newStart});
        }
        for (std::size_t j = 0; j < m; ++j) {
            script.push_back({'+', oldEnd, newStart + static_cast<std::int32_t>(j)});
        }
        return script;
    };
    if (n == 0 || m == 0) {
        return removeAllAddAll();
    }
    // Widened before multiplying, so the product can't wrap where size_t has 32 bits.
    const std::uint64_t cells = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(m);
    if (cells > LineDiff::MaxCells) {
        // At the depth limit a range that is still too large is shown as removed and added in
        // full, which ends the recursion.
        if (depth < MaxAnchorDepth) {
            std::vector<Edit> anchored =
                Anchored(oldLines, oldStart, oldEnd, newLines, newStart, newEnd, depth);
            // Both ranges hold lines here, so an empty script can only mean that no anchor was
            // found.
            if (!anchored.empty()) return anchored;
        }
        return removeAllAddAll();
    }

    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    Number(oldLines.subspan(static_cast<std::size_t>(oldStart), n),
           newLines.subspan(static_cast<std::size_t>(newStart), m), a, b);

    // L[i][j] is the length of the longest common subsequence of a[i..] and b[j..].
    const std::size_t width = m + 1;
    // The extra row and column stay 0: nothing is in common with an empty rest. They also let the
    // loop read below and to the right without bounds checks.
    std::vector<std::uint32_t> table((n + 1) * width, 0);
    // Runs from the end because each cell needs the row below and the cell to its right. The
    // decrement inside the test lets the unsigned index stop after 0.
    for (std::size_t i = n; i-- > 0;) {
        std::uint32_t* row = table.data() + i * width;
        const std::uint32_t* below = row + width;
        const std::uint32_t line = a[i];
        for (std::size_t j = m; j-- > 0;) {
            // Old x, y against new y, z: the cell for y and y is 1, and the cell for x and y takes
            // that 1 from below. The walk that follows then gives '-' x, '=' y, '+' z.
            row[j] = line == b[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
        }
    }

    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        const std::int32_t first = oldStart + static_cast<std::int32_t>(i);
        const std::int32_t second = newStart + static_cast<std::int32_t>(j);
        // Must be tested first, as a[i] lies out of range once the old lines are used up.
        if (i == n) {
            script.push_back({'+', first, second});
            ++j;
        } else if (j < m && a[i] == b[j]) {
            script.push_back({'=', first, second});
            ++i;
            // Adds first only when skipping the old line would lose common lines. On a tie the
            // removal below goes first, so a replaced line reads as '-' and then '+'.
            ++j;
        } else if (j < m && table[(i + 1) * width + j] < table[i * width + j + 1]) {
            script.push_back({'+', first, second});
            ++j;
        } else {
            script.push_back({'-', first, second});
            ++i;
        }
    }
    return script;
}

// A line printed by itself: terminal-safe, or the mark of a private key where the line lies inside
// one that its whole text holds (a line alone can't tell).
std::string Shown(std::string_view line, const std::vector<bool>& withheld, std::size_t index) {
    if (index < withheld.size() && withheld[index]) return std::string(TerminalText::kWithheld);
    return TerminalText::Visible(line);
}

}  // namespace

std::vector<Edit> LineDiff::Script(std::span<const std::string_view> oldLines, std::int32_t oldStart,
                                   std::int32_t oldEnd, std::span<const std::string_view> newLines,
                                   std::int32_t newStart, std::int32_t newEnd) {
    return Middle(oldLines, oldStart, oldEnd, newLines, newStart, newEnd, 0);
}

std::vector<Edit> LineDiff::Edits(std::span<const std::string_view> oldLines,
                                  std::span<const std::string_view> newLines) {
    const CommonEnds ends = CommonEndsOf(oldLines, newLines);
    const auto oldSize = static_cast<std::int32_t>(oldLines.size());
    const auto newSize = static_cast<std::int32_t>(newLines.size());
    const auto leading = static_cast<std::int32_t>(ends.Leading);
    const auto trailing = static_cast<std::int32_t>(ends.Trailing);
    std::vector<Edit> edits;
    edits.reserve(std::max(oldLines.size(), newLines.size()));
    for (std::int32_t k = 0; k < leading; ++k) {
        edits.push_back({'=', k, k});
    }
    // With 10 old and 11 new lines, 4 leading and 6 trailing, the ranges are old 4 to 4 and new 4
    // to 5, which gives the single edit '+' (4, 4). The trailing lines then go on from (4, 5).
    const std::vector<Edit> middle =
        Script(oldLines, leading, oldSize - trailing, newLines, leading, newSize - trailing);
    edits.insert(edits.end(), middle.begin(), middle.end());
    for (std::int32_t k = 0; k < trailing; ++k) {
        edits.push_back({'=', oldSize - trailing + k, newSize - trailing + k});
    }
    return edits;
}

// Splits at line feeds alone and never returns an empty list: empty text gives one empty line, and
// "a\n" gives "a" and an empty line.
std::vector<std::string_view> LineDiff::Split(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> LineDiff::Lines(std::string_view name, std::string_view oldText,
                                         std::string_view newText) {
    const std::vector<std::string_view> oldLines = Split(oldText);
    const std::vector<std::string_view> newLines = Split(newText);
    // Worked out over the whole text, since a single line can't show that it lies inside a key.
    const std::vector<bool> oldWithheld = TerminalText::WithheldLines(oldText, oldLines);
    const std::vector<bool> newWithheld = TerminalText::WithheldLines(newText, newLines);
    const CommonEnds ends = CommonEndsOf(oldLines, newLines);
    // The common ends are left out altogether, as this form prints no unchanged lines;
    // UnifiedDiff::Hunks calls Edits instead because it needs them as context.
    const std::vector<Edit> script = Script(oldLines, static_cast<std::int32_t>(ends.Leading),
                                            static_cast<std::int32_t>(oldLines.size() - ends.Trailing),
                                            newLines, static_cast<std::int32_t>(ends.Leading),
                                            static_cast<std::int32_t>(newLines.size() - ends.Trailing));

    std::vector<std::string> lines;
    std::size_t k = 0;
    while (k < script.size()) {
        if (script[k].Kind == '=') {
            ++k;
            continue;
        }
        std::size_t end = k;
        bool removals = false;
        bool additions = false;
        // Takes in the whole stretch of edits up to the next kept line, noting which kinds occur,
        // so the heading can name it before its lines are printed.
        while (end < script.size() && script[end].Kind != '=') {
            (script[end].Kind == '-' ? removals : additions) = true;
            ++end;
        }
        const char* word = !additions ? "removed" : !removals ? "added" : "changed";
        lines.push_back("  " + std::string(word) + " " + std::string(name) + " at line " +
                        std::to_string(static_cast<std::int64_t>(script[k].Second) + 1));
        for (; k < end; ++k) {
            const Edit& edit = script[k];
            const bool removal = edit.Kind == '-';
            const auto index = static_cast<std::size_t>(removal ? edit.First : edit.Second);
            const std::string_view line = removal ? oldLines[index] : newLines[index];
            lines.push_back((removal ? "    - " : "    + ") +
                            Shown(WithoutTrailingCrs(line), removal ? oldWithheld : newWithheld, index));
        }
    }
    return lines;
}

std::string LineDiff::ToString(const Edit& edit) {
    return "Edit { Kind = " + std::string(1, edit.Kind) + ", First = " + std::to_string(edit.First) +
           ", Second = " + std::to_string(edit.Second) + " }";
}

std::vector<std::string_view> UnifiedDiff::Lines(std::string_view text) {
    std::vector<std::string_view> lines = LineDiff::Split(text);
    // A final line feed ends the last line and starts no further one, so texts that differ only in
    // it compare equal here. Split returns at least one line, which makes back() valid, and empty
    // text ends up with no lines.
    if (lines.back().empty()) {
        lines.pop_back();
    }
    for (std::string_view& line : lines) {
        line = WithoutTrailingCrs(line);
    }
    return lines;
}

// Gives one side of a hunk header. The old side excludes '+' and the new side excludes '-', so
// what is counted are the lines that side really holds.
std::string UnifiedDiff::Range(std::span<const Edit> hunk, char excluded, std::int32_t Edit::*position) {
    std::int64_t count = 0;
    const Edit* first = nullptr;
    for (const Edit& edit : hunk) {
        if (edit.Kind != excluded) {
            first = first == nullptr ? &edit : first;
            ++count;
        }
    }
    if (first == nullptr) {
        // A side without lines gives the position reached, not a line number, so 1 is not added.
        // Adding one line to an empty text gives "@@ -0,0 +1 @@".
        return std::to_string(hunk.empty() ? 0 : hunk.front().*position) + ",0";
    }
    const std::string start = std::to_string(static_cast<std::int64_t>(first->*position) + 1);
    // A count of 1 is left out, as the unified format allows.
    return count == 1 ? start : start + "," + std::to_string(count);
}

std::vector<std::string> UnifiedDiff::Hunks(std::string_view oldText, std::string_view newText) {
    constexpr std::size_t context = 3;
    constexpr std::size_t joinedGap = 6;
    const std::vector<std::string_view> oldLines = Lines(oldText);
    const std::vector<std::string_view> newLines = Lines(newText);
    const std::vector<bool> oldWithheld = TerminalText::WithheldLines(oldText, oldLines);
    const std::vector<bool> newWithheld = TerminalText::WithheldLines(newText, newLines);
    const std::vector<Edit> edits = LineDiff::Edits(oldLines, newLines);

    std::vector<std::size_t> changed;
    for (std::size_t k = 0; k < edits.size(); ++k) {
        if (edits[k].Kind != '=') {
            changed.push_back(k);
        }
    }

    std::vector<std::string> lines;
    std::size_t c = 0;
    while (c < changed.size()) {
        std::size_t last = c;
        // The subtraction gives the unchanged lines between two changes. Up to 6 are covered by 3
        // lines of context from either side, so the hunks join. Changes at edits 10 and 17 share
        // the hunk 7 to 20; at 10 and 18 they give 7 to 13 and 15 to 21.
        while (last + 1 < changed.size() && changed[last + 1] - changed[last] - 1 <= joinedGap) {
            ++last;
        }
        // Compared before subtracting, so a change near the start can't wrap the unsigned index;
        // the line below stops at the last edit in the same way.
        const std::size_t from = changed[c] >= context ? changed[c] - context : 0;
        const std::size_t to = std::min(changed[last] + context, edits.size() - 1);
        const std::span<const Edit> hunk(edits.data() + from, to - from + 1);
        lines.push_back("@@ -" + Range(hunk, '+', &Edit::First) + " +" + Range(hunk, '-', &Edit::Second) +
                        " @@");
        for (const Edit& edit : hunk) {
            const bool added = edit.Kind == '+';
            // Kept lines are read from the old text, so their index must be First; the same line
            // may stand elsewhere in the new text.
            const auto index = static_cast<std::size_t>(added ? edit.Second : edit.First);
            const std::string_view line = added ? newLines[index] : oldLines[index];
            lines.push_back((edit.Kind == '=' ? std::string(" ") : std::string(1, edit.Kind)) +
                            Shown(line, added ? newWithheld : oldWithheld, index));
        }
        c = last + 1;
    }
    return lines;
}

}  // namespace duvran::cli
