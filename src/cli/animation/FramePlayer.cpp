#include "cli/animation/FramePlayer.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/animation/FramePainter.h"
#include "cli/animation/Scenes.h"

namespace duvran::cli::animation {

namespace {

class Canvas {
  public:
    Canvas(int rows, int depth, const FramePlayer::WriteText& write)
        : rows_(rows), depth_(depth), write_(write), shown_(static_cast<std::size_t>(rows)) {}

    // Makes the picture's room, scrolling the screen when it is near the bottom, and puts the
    // cursor at the start of its first row.
    void Open() {
        std::string text = "\x1b[?25l\r";
        for (int i = 1; i < rows_; ++i) text += "\r\n";
        text += FramePainter::Move(rows_ - 1, 0);
        write_(text);
    }

    void Show(const Frame& frame) {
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

    void Close() { write_("\x1b[0m" + FramePainter::Move(cursor_, rows_ - 1) + "\r\n\x1b[?25h"); }

  private:
    int rows_;
    int depth_;
    const FramePlayer::WriteText& write_;
    std::vector<std::string> shown_;
    int cursor_ = 0;
};

}  // namespace

void FramePlayer::Play(const Scene& frames, int depth, const WriteText& write, const WaitFor& wait,
                       std::stop_token stop) {
    if (!write) throw std::invalid_argument("write");
    if (!wait) throw std::invalid_argument("wait");
    int rows = static_cast<int>(Scenes::RowsNeeded(frames));
    if (rows == 0) return;

    Canvas canvas(rows, depth, write);
    try {
        canvas.Open();
        for (const auto& frame : frames) {
            canvas.Show(frame);
            if (wait(frame.Milliseconds, stop)) {
                canvas.Show(frames.back());
                break;
            }
        }
    } catch (...) {
        // The terminal is handed back first; the original failure is the one passed on.
        try {
            canvas.Close();
        } catch (...) {
        }
        throw;
    }
    canvas.Close();
}

}  // namespace duvran::cli::animation
