// Plays a scene on a terminal by redrawing only the rows that changed, one write per frame, with
// the cursor hidden while it draws and always shown again at the end: also when the run is
// abandoned meanwhile, and for as long as the program is stopped by job control.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <utility>

#include "cli/animation/FrameRow.h"
#include "cli/base/AnimationTerminal.h"
#include "cli/base/CleanUps.h"

namespace duvran::cli::animation {

struct FramePlayer {
    using WriteText = std::function<void(std::string_view text)>;
    // Waits the milliseconds; true when a key was pressed. Throws OperationCancelled on `stop`.
    using WaitFor = std::function<bool(int milliseconds, std::stop_token stop)>;
    // Calls the listener with true before the program stops for job control and with false once
    // it goes on in the foreground, until the registration is dropped; none when it can't.
    using JobControl =
        std::function<std::unique_ptr<InterruptRegistration>(std::function<void(bool stopping)> listener)>;

    // What the playing runs beside.
    struct Around {
        // The run's clean-ups: an abandoned run shows the cursor again while it is hidden.
        CleanUps* OnAbandon = nullptr;
        // The cursor shown before a stop (Ctrl+Z), and hidden again once the program goes on.
        JobControl Jobs;
    };

    // A key press shows the last frame at once and ends. However the playing ends, the cursor is
    // left visible at the start of the line under the picture, and a failure is passed on.
    static void Play(const Scene& frames, int depth, const WriteText& write, const WaitFor& wait,
                     std::stop_token stop, const Around& around);
    static void Play(const Scene& frames, int depth, const WriteText& write, const WaitFor& wait,
                     std::stop_token stop) {
        Play(frames, depth, write, wait, std::move(stop), Around{});
    }
};

}  // namespace duvran::cli::animation
