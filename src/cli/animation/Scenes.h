// The two frame sequences: a short glance, and the longer wake-up played after an installation.
#pragma once

#include <optional>
#include <vector>

#include "cli/animation/FrameRow.h"

namespace duvran::cli::animation {

struct Scenes {
    // None for a window narrower than 24 columns.
    static std::optional<Scene> Glance(int width);
    static std::optional<Scene> WakeUp(int width);

    // An empty thirteenth row when the name goes under the head (34 columns or fewer), so that
    // every frame of a narrow scene has the same height.
    static std::vector<FrameRow> NameLine(int width);
    static std::vector<FrameRow> RowsWith(std::vector<FrameRow> rows, const std::vector<FrameRow>& more);

    // The largest row count of the scene's frames.
    static std::size_t RowsNeeded(const Scene& scene);
};

}  // namespace duvran::cli::animation
