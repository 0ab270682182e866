// The one line diff: a longest-common-subsequence script over the lines left once the common
// leading and trailing lines are set aside, with a bounded table. The field diff of a plan shows its
// runs under a heading; the unified diff of two source versions shows it as hunks.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::cli {

struct LineDiff {
    // '=' the line is in both texts, '-' only in the old one, '+' only in the new one. First is the
    // line's index in the old text (for '+', the old index the new line stands before); Second its
    // index in the new text (for '-', the new index at which the old line was).
    struct Edit {
        char Kind = '=';
        std::int32_t First = 0;
        std::int32_t Second = 0;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // Up to this many cells (about 16 MB) the middle's table is built and the script is minimal.
    // Beyond it no table is built: the middle is cut at the lines found once in each text and the
    // gaps between them diffed alone, and a gap with no such line becomes every removal followed by
    // every addition, correct but not minimal.
    static constexpr std::uint64_t MaxCells = 4'000'000;

    // The script of old lines [oldStart, oldEnd) against new lines [newStart, newEnd), with absolute
    // indices. On a tie the removal comes first, so a changed line reads as removal then addition.
    static std::vector<Edit> Script(std::span<const std::string_view> oldLines, std::int32_t oldStart,
                                    std::int32_t oldEnd, std::span<const std::string_view> newLines,
                                    std::int32_t newStart, std::int32_t newEnd);

    // The whole script: the common leading lines, the middle's script, the common trailing lines.
    static std::vector<Edit> Edits(std::span<const std::string_view> oldLines,
                                   std::span<const std::string_view> newLines);

    // The changed runs of a text value called name, each under "  <removed|added|changed> <name> at
    // line <n>". Lines are cut at LF and compared with their CRs, which are dropped when printed.
    static std::vector<std::string> Lines(std::string_view name, std::string_view oldText,
                                          std::string_view newText);

    // The text cut at LF, CRs kept; a text ending in LF has a last empty line.
    static std::vector<std::string_view> Split(std::string_view text);

    static std::string ToString(const Edit& edit);
};

// For test failures: "Edit { Kind = -, First = 3, Second = 4 }".
inline std::ostream& operator<<(std::ostream& out, const LineDiff::Edit& edit) {
    return out << LineDiff::ToString(edit);
}

struct UnifiedDiff {
    // The hunks of a unified diff with three lines of context, each a header and its lines; no file
    // header. Lines are compared without their trailing CRs; equal texts give no line.
    static std::vector<std::string> Hunks(std::string_view oldText, std::string_view newText);

    // The text cut at LF without an empty last piece, each line without its trailing CRs.
    static std::vector<std::string_view> Lines(std::string_view text);

    // One side of a hunk header: the edits other than `excluded`, placed by `position`.
    static std::string Range(std::span<const LineDiff::Edit> hunk, char excluded,
                             std::int32_t LineDiff::Edit::*position);
};

}  // namespace duvran::cli
