/*
 * Checks the animation from a single row up to whole scenes. A row pairs its characters with one
 * style letter each, the painter turns it into text with escape sequences for a colour depth, the
 * robot's head is a list of such rows, and a scene is a list of timed frames. Drawings are
 * compared at depth 0, where no escape sequences get in the way, and colours through the style
 * letters. A scene must keep the same height in every frame.
 */
#include <gtest/gtest.h>

#include "cli/animation/FramePainter.h"
#include "cli/animation/FrameRow.h"
#include "cli/animation/RobotHead.h"
#include "cli/animation/Scenes.h"

namespace duvran::cli::animation {
namespace {

// Paints at depth 0, which gives the bare characters. The painter drops trailing spaces, so the
// expected drawings end at their last visible character.
std::vector<std::string> Plain(const std::vector<FrameRow>& rows) {
    std::vector<std::string> painted;
    for (const auto& row : rows) painted.push_back(FramePainter::Paint(row, 0));
    return painted;
}

TEST(FrameRow, RefusesStylesOfAnotherLength) {
    try {
        FrameRow row(U"ab", "o");
        // Reached if the constructor accepts the mismatch. FAIL records the failure and returns
        // from the test; it doesn't throw, so the catch below can't swallow it.
        FAIL() << "accepted";
    } catch (const ArgumentRefused& refused) {
        EXPECT_STREQ(refused.what(), "The styles must hold one style letter for each character.");
        EXPECT_EQ(refused.Argument(), "styles");
    }
    // The empty row is one unstyled space, not a row without characters.
    EXPECT_EQ(FrameRow::Empty(), FrameRow(U" ", " "));
}

// Neighbouring characters of the same style share one escape sequence. A space continues the style
// before it, so "ab cd" in "oo bb" changes colour at the c and not at the gap.
TEST(FramePainter, PaintsEachDepth) {
    struct Case {
        const char* name;
        // UTF-32, so that a block character counts as one and lines up with its style letter. In
        // UTF-8 it would take three bytes.
        std::u32string chars;
        // One letter for each character: o and b are the two colours, w is bold, i is bold in the
        // colour of b, and a space leaves the terminal's own colour. Any other letter is painted
        // like b.
        std::string styles;
        int depth;
        std::string painted;
    } cases[] = {
        {"basic colours", U"ab cd", "oo bb", 1, "\x1b[33mab \x1b[0m\x1b[36mcd\x1b[0m"},
        {"256 colours", U"ab cd", "oo bb", 2, "\x1b[38;5;202mab \x1b[0m\x1b[38;5;38mcd\x1b[0m"},
        {"24-bit colour", U"ab cd", "oo bb", 3,
         "\x1b[38;2;240;112;48mab \x1b[0m\x1b[38;2;30;173;225mcd\x1b[0m"},
        {"no colour", U"ab cd", "oo bb", 0, "ab cd"},
        {"no colour drops bold too", U"duvran", "wwwwii", 0, "duvran"},
        {"bold and bold blue", U"█ duvran", "  wwwwii", 3,
         "█ \x1b[1mduvr\x1b[0m\x1b[1;38;2;30;173;225man\x1b[0m"},
        {"bold blue at 256 colours", U"an", "ii", 2, "\x1b[1;38;5;38man\x1b[0m"},
        {"any other letter is blue", U"z", "x", 1, "\x1b[36mz\x1b[0m"},
        {"back to the terminal's colour", U"ab", "o ", 1, "\x1b[33ma\x1b[0mb"},
        {"spaces keep the style they follow", U"a b", "o b", 1, "\x1b[33ma \x1b[0m\x1b[36mb\x1b[0m"},
        {"trailing white space is not painted", U"ab  ", "oooo", 1, "\x1b[33mab\x1b[0m"},
        {"a row of spaces is empty", U"   ", "ooo", 3, ""},
        {"unstyled characters", U"▀█▄", "   ", 3, "▀█▄"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FramePainter::Paint(FrameRow(c.chars, c.styles), c.depth), c.painted);
    }
}

// The arguments are the row the cursor is on and the row it should reach: from 3 to 1 is two up,
// from 1 to 13 is twelve down. Staying on the row gives no sequence at all.
TEST(FramePainter, MovesBetweenRows) {
    EXPECT_EQ(FramePainter::Move(3, 1), "\x1b[2A");
    EXPECT_EQ(FramePainter::Move(1, 13), "\x1b[12B");
    EXPECT_EQ(FramePainter::Move(2, 2), "");
}

TEST(RobotHead, DrawsTheOutlineWithOpenEyes) {
    auto rows = RobotHead::Head(Eyes::Open, 0, 0, RobotHead::TextRows);
    std::vector<std::string> expected = {
        "      ▄██▄    ▄██▄",      "      ▀██▀    ▀██▀",       "       ██      ██",
        "       ██      ██",       "    ▄▄████████████▄▄",     "  ▄█▀▀            ▀▀█▄",
        " ██                  ██", "██    ▄██▄    ▄██▄    ██", "██    ▀██▀▄   ▀██▀▄   ██",
        " ██      ▀██▄    ▀██▄██", "  ▀█▄▄     ▀██▄   ▄███",   "    ▀▀████████████████",
    };
    EXPECT_EQ(Plain(rows), expected);
    // The comparison above can't see trailing spaces, so the full width of 24 is checked
    // separately.
    for (const auto& row : rows) EXPECT_EQ(row.Chars.size(), 24u);
    // The mark under each eye belongs to the outline, so it keeps the terminal's colour.
    EXPECT_EQ(rows[7].Styles, "      oooo    bbbb      ");
    EXPECT_EQ(rows[8].Styles, "      oooo    bbbb      ");
}

// The row shift counts half rows, which the half-block characters make possible. With -1 the open
// eye, normally ▄██▄ over ▀██▀, spreads over three rows as ▄▄, ████ and ▀▀. The marks under the
// eyes stay put: an eye moved one column right meets its mark, and ▀██▀ becomes ▀███.
TEST(RobotHead, EyesMoveCloseAndHide) {
    struct Case {
        const char* name;
        Eyes eyes;
        int columnShift;
        int rowShift;
        std::vector<std::string> rows6to8;
        std::string styles7;
    } cases[] = {
        {"looking up left",
         Eyes::Open,
         -1,
         -1,
         {" ██   ▄▄      ▄▄     ██", "██   ████    ████     ██", "██    ▀▀  ▄   ▀▀  ▄   ██"},
         "     oooo    bbbb       "},
        {"looking right",
         Eyes::Open,
         1,
         0,
         {" ██                  ██", "██     ▄██▄    ▄██▄   ██", "██     ▀███    ▀███   ██"},
         "       oooo    bbbb     "},
        {"half open",
         Eyes::HalfOpen,
         0,
         0,
         {" ██                  ██", "██                    ██", "██    ▀██▀▄   ▀██▀▄   ██"},
         "                        "},
        // Closed eyes are outline, ignore the shifts, and take the marks under them away.
        {"closed",
         Eyes::Closed,
         1,
         1,
         {" ██                  ██", "██                    ██", "██    ▀▀▀▀    ▀▀▀▀    ██"},
         "                        "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = Plain(RobotHead::Head(c.eyes, c.columnShift, c.rowShift, RobotHead::TextRows));
        // The end iterator is exclusive, so this takes rows 6, 7 and 8, the ones the eyes can
        // touch.
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 6, rows.begin() + 9), c.rows6to8);
        EXPECT_EQ(RobotHead::Head(c.eyes, c.columnShift, c.rowShift, RobotHead::TextRows)[7].Styles,
                  c.styles7);
    }
    // The last argument is how many rows are drawn. The others are still there as 24 unstyled
    // spaces, so the head keeps its 12 rows while it appears.
    auto rows = RobotHead::Head(Eyes::Closed, 0, 0, 3);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(FramePainter::Paint(rows[2], 0), "       ██      ██");
    EXPECT_EQ(rows[3], FrameRow(std::u32string(24, U' '), std::string(24, ' ')));
}

TEST(RobotHead, PutsTextAndTheName) {
    std::vector<FrameRow> rows = {FrameRow(U"ab", "oo")};
    // Row 2 lies beyond the single row given: row 1 is filled in as an empty row, and row 2 is
    // padded with three spaces to reach column 3.
    rows = RobotHead::Put(rows, 2, 3, U"xy", "wi");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], FrameRow::Empty());
    EXPECT_EQ(rows[2], FrameRow(U"   xy", "   wi"));
    // Inside an existing row the text and its styles overwrite what was there: the b at column 1
    // gives way to z, and the a before it stays.
    rows = RobotHead::Put(rows, 0, 1, U"z", "b");
    EXPECT_EQ(rows[0], FrameRow(U"az", "ob"));

    auto head = RobotHead::Head(Eyes::Open, 0, 0, RobotHead::TextRows);
    // The second argument is how many letters of the name to show, the third the window's width.
    // Beside the head the name starts at column 28 and ends after 34 columns, and at a width of 35
    // it is placed there. At 34 it goes below the head instead, as a 13th row.
    auto wide = RobotHead::WithName(head, 6, 35);
    ASSERT_EQ(wide.size(), 12u);
    EXPECT_EQ(FramePainter::Paint(wide[7], 0), "██    ▄██▄    ▄██▄    ██    duvran");
    EXPECT_EQ(wide[7].Styles.substr(28), "wwwwii");
    auto narrow = RobotHead::WithName(head, 3, 34);
    ASSERT_EQ(narrow.size(), 13u);
    EXPECT_EQ(narrow[12], FrameRow(U"        duv", "        www"));
}

// Below 24 columns, the width of the head, there is no scene. From 24 to 34 the name needs a row
// of its own, so the scene is 13 rows high; from 35 on it is 12. The width changes the height but
// not the number of frames or the duration.
TEST(Scenes, FitTheWindow) {
    struct Case {
        int width;
        bool wakeUp;
        std::size_t frames;
        std::size_t rows;
        int milliseconds;
    } cases[] = {
        {23, false, 0, 0, 0},     {23, true, 0, 0, 0},       {24, false, 5, 13, 1010},
        {34, false, 5, 13, 1010}, {34, true, 18, 13, 1720},  {35, false, 5, 12, 1010},
        {35, true, 18, 12, 1720}, {200, true, 18, 12, 1720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.wakeUp ? " wake-up" : " glance"));
        auto scene = c.wakeUp ? Scenes::WakeUp(c.width) : Scenes::Glance(c.width);
        // Zero frames in a case stands for "no scene", so the rest of the loop, which dereferences
        // it, must be skipped.
        if (c.frames == 0) {
            EXPECT_FALSE(scene.has_value());
            continue;
        }
        ASSERT_TRUE(scene.has_value());
        EXPECT_EQ(scene->size(), c.frames);
        int total = 0;
        for (const auto& frame : *scene) {
            EXPECT_EQ(frame.Rows.size(), c.rows);  // every frame as tall as the scene
            total += frame.Milliseconds;
        }
        EXPECT_EQ(total, c.milliseconds);
        EXPECT_EQ(Scenes::RowsNeeded(*scene), c.rows);
    }
}

TEST(Scenes, WakeUpShowsTheHeadRowByRowThenTheName) {
    auto scene = *Scenes::WakeUp(80);
    // Frame i shows the first i + 1 rows of the head with closed eyes. The first eleven last 40 ms
    // and the complete head 190 ms, together 630 of the scene's 1720 ms.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene[i].Rows, RobotHead::Head(Eyes::Closed, 0, 0, i + 1));
        EXPECT_EQ(scene[i].Milliseconds, i == 11 ? 190 : 40);
    }
    // Once the head is complete the eyes open halfway, still without the name. The later frames
    // compared here carry all six letters, and the last one ends with open eyes looking straight
    // ahead.
    EXPECT_EQ(scene[12].Rows, RobotHead::Head(Eyes::HalfOpen, 0, 0, 12));
    EXPECT_EQ(scene[14].Rows, RobotHead::WithName(RobotHead::Head(Eyes::Open, 1, 0, 12), 6, 80));
    EXPECT_EQ(scene[16].Rows, RobotHead::WithName(RobotHead::Head(Eyes::Closed, 0, 0, 12), 6, 80));
    EXPECT_EQ(scene[17].Rows, RobotHead::WithName(RobotHead::Head(Eyes::Open, 0, 0, 12), 6, 80));

    // At 30 columns the name sits below the head, so a frame without it gets an empty row added.
    // Otherwise that frame would be 12 rows high and the last one 13.
    auto glance = *Scenes::Glance(30);
    EXPECT_EQ(glance[1].Rows, Scenes::RowsWith(RobotHead::Head(Eyes::Open, -1, -1, 12), {FrameRow::Empty()}));
    EXPECT_EQ(glance[4].Rows, RobotHead::WithName(RobotHead::Head(Eyes::Open, 0, 0, 12), 6, 30));
}

}  // namespace
}  // namespace duvran::cli::animation
