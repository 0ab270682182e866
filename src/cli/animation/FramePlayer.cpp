#include "cli/animation/FramePlayer.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/animation/FramePainter.h"
#include "cli/animation/Scenes.h"
#include "cli/base/Cancellation.h"

namespace duvran::cli::animation {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

// The picture's rows as shown. Its writes come one at a time, from the player, from job control
// and from an abandon.
class Canvas {
  public:
    Canvas(int rows, int depth, const FramePlayer::WriteText& write)
        : rows_(rows), depth_(depth), write_(write), shown_(static_cast<std::size_t>(rows)) {}

    // Makes the picture's room, scrolling the screen when it is near the bottom, and puts the
    // cursor at the start of its first row.
    void Open() {
        std::string text(kHideCursor);
        text += '\r';
        for (int i = 1; i < rows_; ++i) text += "\r\n";
        text += FramePainter::Move(rows_ - 1, 0);
        std::lock_guard held(lock_);
        hidden_ = true;
        write_(text);
        if (stopped_) write_(kShowCursor);
    }

    void Show(const Frame& frame) {
        std::lock_guard held(lock_);
        std::string text;
        for (int r = 0; r < rows_; ++r) {
            auto index = static_cast<std::size_t>(r);
            const FrameRow& row = index < frame.Rows.size() ? frame.Rows[index] : FrameRow::Empty();
            std::string painted = FramePainter::Paint(row, depth_);
            if (painted == shown_[index]) continue;
            text += FramePainter::Move(cursor_, r);
            text += '\r';
            text += painted;
            text += "\x1b[K";
            cursor_ = r;
            shown_[index] = std::move(painted);
        }
        if (!text.empty()) write_(text);
    }

    void Close() {
        std::lock_guard held(lock_);
        hidden_ = false;
        write_("\x1b[0m" + FramePainter::Move(cursor_, rows_ - 1) + "\r\n" + std::string(kShowCursor));
    }

    // Job control: the shell's prompt, while the program is stopped, gets a visible cursor. Run
    // beside the player on the thread that watches signals, which must not be held up for long
    // by a terminal that takes nothing: then the cursor stays as it is.
    void Stopping(bool stopping) noexcept {
        std::unique_lock held(lock_, std::defer_lock);
        if (!held.try_lock_for(std::chrono::milliseconds(200))) return;
        stopped_ = stopping;
        if (!hidden_) return;
        try {
            write_(stopping ? kShowCursor : kHideCursor);
        } catch (...) {
        }
    }

  private:
    int rows_;
    int depth_;
    const FramePlayer::WriteText& write_;
    std::vector<std::string> shown_;
    int cursor_ = 0;
    std::timed_mutex lock_;
    bool hidden_ = false;   // the cursor is hidden by this picture
    bool stopped_ = false;  // the program is stopping for job control
};

}  // namespace

void FramePlayer::Play(const Scene& frames, int depth, const WriteText& write, const WaitFor& wait,
                       std::stop_token stop, const Around& around) {
    if (!write) throw std::invalid_argument("write");
    if (!wait) throw std::invalid_argument("wait");
    int rows = static_cast<int>(Scenes::RowsNeeded(frames));
    if (rows == 0) return;

    Canvas canvas(rows, depth, write);
    // Listened to before the cursor is hidden: a Ctrl+Z typed the moment it hides must find the
    // listener there to show it again, or the shell's prompt is left without a cursor.
    std::unique_ptr<InterruptRegistration> jobs;
    if (around.Jobs) jobs = around.Jobs([&canvas](bool stopping) { canvas.Stopping(stopping); });
    CleanUps own;
    CleanUps& cleanUps = around.OnAbandon != nullptr ? *around.OnAbandon : own;
    // The cursor is shown again however the playing ends; a failure to show it is then swallowed,
    // the original failure being the one passed on.
    CleanUps::Held shown = cleanUps.Add([&canvas]() -> CleanUps::Step {
        try {
            canvas.Open();
        } catch (...) {
            try {
                canvas.Close();
            } catch (...) {
            }
            throw;
        }
        return [&canvas] { canvas.Close(); };
    }, "the hidden cursor");
    for (const auto& frame : frames) {
        // Drawn with the abandon held off, which shows the cursor below a whole frame.
        if (!shown.While([&] { canvas.Show(frame); })) throw OperationCancelled();
        if (wait(frame.Milliseconds, stop)) {
            if (!shown.While([&] { canvas.Show(frames.back()); })) throw OperationCancelled();
            break;
        }
    }
    jobs.reset();
    shown.Run();
}

}  // namespace duvran::cli::animation
