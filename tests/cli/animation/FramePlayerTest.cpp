#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "cli/animation/FramePlayer.h"
#include "cli/base/AnimationTerminal.h"
#include "cli/base/Cancellation.h"
#include "cli/base/CleanUps.h"

namespace duvran::cli::animation {
namespace {

// Two rows; the second frame changes one row, the third has one row fewer.
Scene ThreeFrames() {
    return {
        {{FrameRow(U"ab", "oo"), FrameRow(U"cd", "bb")}, 10},
        {{FrameRow(U"ab", "oo"), FrameRow(U"ce", "bb")}, 20},
        {{FrameRow(U"x", " ")}, 30},
    };
}

const std::string kOpen = "\x1b[?25l\r\r\n\x1b[1A";
const std::string kFirst = "\r\x1b[33mab\x1b[0m\x1b[K\x1b[1B\r\x1b[36mcd\x1b[0m\x1b[K";
const std::string kSecond = "\r\x1b[36mce\x1b[0m\x1b[K";  // the unchanged first row costs nothing
const std::string kThird = "\x1b[1A\rx\x1b[K\x1b[1B\r\x1b[K";
const std::string kClose = "\x1b[0m\r\n\x1b[?25h";

struct Recorder {
    std::vector<std::string> writes;
    std::vector<int> waits;
    FramePlayer::WriteText Write() {
        return [this](std::string_view text) { writes.emplace_back(text); };
    }
};

TEST(FramePlayer, RedrawsOnlyChangedRowsOneWritePerFrame) {
    Recorder terminal;
    FramePlayer::Play(ThreeFrames(), 1, terminal.Write(),
                      [&](int milliseconds, std::stop_token) {
                          terminal.waits.push_back(milliseconds);
                          return false;
                      },
                      {});
    EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, kFirst, kSecond, kThird, kClose}));
    EXPECT_EQ(terminal.waits, (std::vector<int>{10, 20, 30}));
}

TEST(FramePlayer, AKeyShowsTheLastFrameAndEnds) {
    Recorder terminal;
    FramePlayer::Play(ThreeFrames(), 1, terminal.Write(),
                      [&](int milliseconds, std::stop_token) {
                          terminal.waits.push_back(milliseconds);
                          return true;
                      },
                      {});
    EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, kFirst, kThird, kClose}));
    EXPECT_EQ(terminal.waits, (std::vector<int>{10}));
}

TEST(FramePlayer, ShowsTheCursorAgainWhenCancelledOrFailing) {
    {
        SCOPED_TRACE("cancelled during the second frame");
        Recorder terminal;
        int calls = 0;
        auto wait = [&](int, std::stop_token) -> bool {
            if (++calls == 2) throw OperationCancelled();
            return false;
        };
        EXPECT_THROW(FramePlayer::Play(ThreeFrames(), 1, terminal.Write(), wait, {}), OperationCancelled);
        // The cursor stood on the second row, which is the last one: no move before the new line.
        EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, kFirst, kSecond, kClose}));
    }
    {
        SCOPED_TRACE("the first frame cannot be written");
        std::vector<std::string> writes;
        auto write = [&](std::string_view text) {
            writes.emplace_back(text);
            if (writes.size() == 2) throw std::runtime_error("gone");
        };
        auto wait = [](int, std::stop_token) { return false; };
        try {
            FramePlayer::Play(ThreeFrames(), 1, write, wait, {});
            FAIL() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "gone");
        }
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[2], kClose);
    }
}

// The cursor shows while the program is stopped by job control and hides again when it goes on;
// an abandoned run shows it below the picture once, and no frame is drawn after that.
TEST(FramePlayer, TheCursorShowsWhileStoppedAndOnceTheRunIsAbandoned) {
    struct Held final : InterruptRegistration {
        explicit Held(std::function<void(bool)>& listener) : listener(listener) {}
        ~Held() override { listener = nullptr; }
        std::function<void(bool)>& listener;
    };
    {
        SCOPED_TRACE("stopped during the first frame, then going on");
        Recorder terminal;
        std::function<void(bool)> listener;
        FramePlayer::Around around;
        around.Jobs = [&listener](std::function<void(bool)> given) {
            listener = std::move(given);
            return std::make_unique<Held>(listener);
        };
        int calls = 0;
        auto wait = [&](int, std::stop_token) {
            if (++calls == 1) {
                listener(true);
                listener(false);
            }
            return false;
        };
        FramePlayer::Play(ThreeFrames(), 1, terminal.Write(), wait, {}, around);
        EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, kFirst, "\x1b[?25h", "\x1b[?25l", kSecond,
                                                             kThird, kClose}));
        // Not listened to once the picture is done.
        EXPECT_FALSE(listener);
    }
    {
        // The key may come the moment the cursor hides, before a frame is drawn: the listener is
        // there before anything is written, and a stop it heard before the picture opened shows
        // the cursor as soon as it is hidden.
        SCOPED_TRACE("stopped as the picture opens");
        Recorder terminal;
        std::function<void(bool)> listener;
        std::size_t writtenWhenListened = 99;
        FramePlayer::Around around;
        around.Jobs = [&](std::function<void(bool)> given) {
            writtenWhenListened = terminal.writes.size();
            listener = std::move(given);
            listener(true);
            return std::make_unique<Held>(listener);
        };
        int calls = 0;
        auto wait = [&](int, std::stop_token) {
            if (++calls == 1) listener(false);
            return false;
        };
        FramePlayer::Play(ThreeFrames(), 1, terminal.Write(), wait, {}, around);
        EXPECT_EQ(writtenWhenListened, 0u);
        EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, "\x1b[?25h", kFirst, "\x1b[?25l", kSecond,
                                                             kThird, kClose}));
    }
    {
        SCOPED_TRACE("abandoned during the second frame");
        Recorder terminal;
        CleanUps cleanUps;
        int calls = 0;
        auto wait = [&](int, std::stop_token) {
            if (++calls == 2) cleanUps.RunAll();
            return false;
        };
        EXPECT_THROW(FramePlayer::Play(ThreeFrames(), 1, terminal.Write(), wait, {}, {&cleanUps, nullptr}),
                     OperationCancelled);
        EXPECT_EQ(terminal.writes, (std::vector<std::string>{kOpen, kFirst, kSecond, kClose}));
    }
}

TEST(FramePlayer, PaintsAtTheGivenDepth) {
    Recorder terminal;
    Scene scene = {{{FrameRow(U"ab", "oo")}, 5}};
    FramePlayer::Play(scene, 0, terminal.Write(), [](int, std::stop_token) { return false; }, {});
    EXPECT_EQ(terminal.writes,
              (std::vector<std::string>{"\x1b[?25l\r", "\rab\x1b[K", "\x1b[0m\r\n\x1b[?25h"}));
}

}  // namespace
}  // namespace duvran::cli::animation
