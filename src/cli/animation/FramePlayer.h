// Plays a scene on a terminal by redrawing only the rows that changed, one write per frame, with
// the cursor hidden while it draws and always shown again at the end.
#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "cli/animation/FrameRow.h"

namespace duvran::cli::animation {

struct FramePlayer {
    using WriteText = std::function<void(std::string_view text)>;
    // Waits the milliseconds; true when a key was pressed. Throws OperationCancelled on `stop`.
    using WaitFor = std::function<bool(int milliseconds, std::stop_token stop)>;

    // A key press shows the last frame at once and ends. However the playing ends, the cursor is
    // left visible at the start of the line under the picture, and a failure is passed on.
    static void Play(const Scene& frames, int depth, const WriteText& write, const WaitFor& wait,
                     std::stop_token stop);
};

}  // namespace duvran::cli::animation
