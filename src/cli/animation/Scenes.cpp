/*
 * Builds the two scenes as lists of frames, each a set of text rows with the milliseconds it stays
 * up. Both begin with the bare head and end with the name shown. In a narrow window the name needs
 * a row of its own, so the bare frames get a blank one in its place and the height stays the same
 * throughout. Nothing is kept between calls: the same width gives the same scene.
 */
#include "cli/animation/Scenes.h"

#include <algorithm>

#include "cli/animation/RobotHead.h"

namespace duvran::cli::animation {

namespace {

constexpr int kNarrowest = 24;
constexpr int kAllRows = RobotHead::TextRows;

Frame Plain(int width, Eyes eyes, int columnShift, int rowShift, int visibleRows, int milliseconds) {
    return {
        Scenes::RowsWith(RobotHead::Head(eyes, columnShift, rowShift, visibleRows), Scenes::NameLine(width)),
        milliseconds};
}

Frame Named(int width, Eyes eyes, int columnShift, int milliseconds) {
    return {
        RobotHead::WithName(RobotHead::Head(eyes, columnShift, 0, kAllRows), RobotHead::Name.size(), width),
        milliseconds};
}

}  // namespace

std::vector<FrameRow> Scenes::NameLine(int width) {
    if (width > 34) return {};
    return {FrameRow::Empty()};
}

std::vector<FrameRow> Scenes::RowsWith(std::vector<FrameRow> rows, const std::vector<FrameRow>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

std::optional<Scene> Scenes::Glance(int width) {
    if (width < kNarrowest) return std::nullopt;
    return Scene{
        Plain(width, Eyes::Open, 0, 0, kAllRows, 150),
        Plain(width, Eyes::Open, -1, -1, kAllRows, 400),
        Plain(width, Eyes::Open, 0, 0, kAllRows, 150),
        Plain(width, Eyes::Closed, 0, 0, kAllRows, 60),
        Named(width, Eyes::Open, 0, 250),
    };
}

std::optional<Scene> Scenes::WakeUp(int width) {
    if (width < kNarrowest) return std::nullopt;
    Scene scene;
    // Twelve uncovering frames and six after them.
    scene.reserve(18);
    for (int visible = 1; visible <= kAllRows; ++visible) {
        // The first 11 frames show 1 to 11 rows for 40 ms each and the twelfth shows the whole
        // head for 190 ms, 630 ms in all.
        scene.push_back(Plain(width, Eyes::Closed, 0, 0, visible, visible == kAllRows ? 190 : 40));
    }
    scene.push_back(Plain(width, Eyes::HalfOpen, 0, 0, kAllRows, 70));
    scene.push_back(Plain(width, Eyes::Open, 0, 0, kAllRows, 250));
    scene.push_back(Named(width, Eyes::Open, 1, 210));
    scene.push_back(Named(width, Eyes::Open, 0, 200));
    scene.push_back(Named(width, Eyes::Closed, 0, 60));
    scene.push_back(Named(width, Eyes::Open, 0, 300));
    return scene;
}

std::size_t Scenes::RowsNeeded(const Scene& scene) {
    std::size_t rows = 0;
    for (const auto& frame : scene) rows = std::max(rows, frame.Rows.size());
    return rows;
}

}  // namespace duvran::cli::animation
