/*
 * Checks when the startup animation may play, which scene and colour depth it takes, and how it
 * ends, against a terminal kept in memory. Start passes a case's terminal and settings to
 * TryStart, which gives back nullptr or an animation that holds a prepared terminal and an
 * interrupt handler. PlayWhile then draws the frames, waits for the work and hands the terminal
 * back, also when it ends in a failure or a cancellation. The fake terminal does not sleep: it
 * records its waits, and the onWait hook brings in a key, a Ctrl+C or a cancellation at a chosen
 * wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "cli/animation/StartupAnimation.h"

namespace duvran::cli::animation {
namespace {

using Variables = console::Variables;

// An in-memory terminal that records what the animation does to it.
class FakeTerminal final : public IAnimationTerminal {
  public:
    TerminalSize size{80, 24};
    bool prepares = true;
    bool catchesInterrupts = true;
    int preparedCount = 0;
    int restoredCount = 0;
    bool registered = false;
    std::function<void()> interrupt;
    std::string written;
    std::vector<int> waits;
    std::function<bool(std::size_t)> onWait;  // given the wait's number from 1; true for a key

    TerminalSize Size() const override { return size; }
    // A refused preparation is not counted, so preparedCount says how often the terminal was
    // really taken over and can be held against restoredCount.
    bool TryPrepare() override {
        if (prepares) ++preparedCount;
        return prepares;
    }
    void Restore() override { ++restoredCount; }
    void Write(std::string_view text) override { written += text; }
    // The stop is checked on both sides of the hook. The first check keeps an already cancelled
    // wait out of the record; the second lets the hook cancel the very wait it runs in. The wait
    // is recorded before the hook is called, which is why the hook's numbers start at 1.
    bool Wait(int milliseconds, std::stop_token stop) override {
        if (stop.stop_requested()) throw OperationCancelled();
        waits.push_back(milliseconds);
        bool key = onWait && onWait(waits.size());
        if (stop.stop_requested()) throw OperationCancelled();
        return key;
    }
    // The registration keeps a reference to this terminal, so the terminal must outlive the
    // animation; the tests declare it first for that reason.
    std::unique_ptr<InterruptRegistration> OnInterrupt(std::function<void()> action) override {
        if (!catchesInterrupts) return nullptr;
        interrupt = std::move(action);
        registered = true;
        return std::make_unique<Registration>(*this);
    }

  private:
    struct Registration final : InterruptRegistration {
        explicit Registration(FakeTerminal& owner) : owner(owner) {}
        // Clearing both members makes a dropped handler visible to the tests and leaves no
        // callback into an animation that is gone.
        ~Registration() override {
            owner.registered = false;
            owner.interrupt = nullptr;
        }
        FakeTerminal& owner;
    };
};

// The defaults describe a run that may play: no variables, no output format, colours on, and the
// short scene instead of the wake-up. A test passes just what it changes.
std::unique_ptr<StartupAnimation> Start(FakeTerminal& terminal, const Variables& variables = {},
                                        std::string_view format = "", bool namesOnly = false,
                                        bool noColor = false, bool wakeUp = false) {
    return StartupAnimation::TryStart(&terminal, true, variables, noColor, format, namesOnly, wakeUp);
}

// Each case breaks one condition. The limits are tight: 34 columns with 13 rows is refused here,
// while 34 with 14 plays in ChoosesSceneAndDepth. Besides the nullptr, the terminal must be
// untouched: not prepared, not listened to and not written to.
TEST(StartupAnimation, WritesNothingWhenItMayNotPlay) {
    struct Case {
        const char* name;
        Variables variables;
        const char* format;
        bool namesOnly;
        TerminalSize size;
    } cases[] = {
        {"-o json", {}, "json", false, {80, 24}},
        {"-q", {}, "", true, {80, 24}},
        {"TERM=dumb", {{"TERM", "dumb"}}, "", false, {80, 24}},
        {"CI=true", {{"CI", "true"}}, "", false, {80, 24}},
        {"DUVRAN_ANIMATION=OFF", {{"DUVRAN_ANIMATION", "OFF"}}, "", false, {80, 24}},
        {"23 columns", {}, "", false, {23, 24}},
        {"34 columns and 13 rows", {}, "", false, {34, 13}},
        {"no size", {}, "", false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal terminal;
        terminal.size = c.size;
        EXPECT_EQ(Start(terminal, c.variables, c.format, c.namesOnly), nullptr);
        EXPECT_EQ(terminal.preparedCount, 0);
        EXPECT_FALSE(terminal.registered);
        EXPECT_EQ(terminal.written, "");
    }
    FakeTerminal terminal;
    // Here the variables and the format allow playing, so the false flag alone, and then the
    // absent terminal alone, must be enough for a refusal.
    EXPECT_EQ(StartupAnimation::TryStart(&terminal, false, {}, false, "", false, false), nullptr);
    EXPECT_EQ(StartupAnimation::TryStart(nullptr, true, {}, false, "", false, false), nullptr);
}

TEST(StartupAnimation, GivesUpWhenTheTerminalCannotBePrepared) {
    FakeTerminal refusing;
    refusing.prepares = false;
    EXPECT_EQ(Start(refusing), nullptr);
    EXPECT_FALSE(refusing.registered);  // the Ctrl+C handler went with it

    // Without an interrupt handler the terminal is not even prepared, which fixes the order: the
    // handler is registered first, then the terminal is prepared.
    FakeTerminal uncatchable;
    uncatchable.catchesInterrupts = false;
    EXPECT_EQ(Start(uncatchable), nullptr);
    EXPECT_EQ(uncatchable.preparedCount, 0);
}

// Depth runs from 0, no colour, to 3. With no variables it is 1, and both --no-color and NO_COLOR
// win over WT_SESSION. The narrow scene has 13 rows against 12 for the wide one, and the wake-up
// has 18 frames against 5.
TEST(StartupAnimation, ChoosesSceneAndDepth) {
    struct Case {
        const char* name;
        TerminalSize size;
        bool wakeUp;
        bool noColor;
        Variables variables;
        std::size_t frames;
        std::size_t rows;
        int depth;
    } cases[] = {
        {"glance", {80, 24}, false, false, {{"COLORTERM", "24bit"}}, 5, 12, 3},
        {"wake-up", {80, 24}, true, false, {{"TERM", "xterm-256color"}}, 18, 12, 2},
        {"narrow", {34, 14}, false, false, {}, 5, 13, 1},
        {"--no-color", {80, 24}, false, true, {{"WT_SESSION", "x"}}, 5, 12, 0},
        {"NO_COLOR", {80, 24}, false, false, {{"NO_COLOR", "1"}, {"WT_SESSION", "x"}}, 5, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal terminal;
        terminal.size = c.size;
        auto animation = Start(terminal, c.variables, "", false, c.noColor, c.wakeUp);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->Played().size(), c.frames);
        EXPECT_EQ(animation->Played().front().Rows.size(), c.rows);
        EXPECT_EQ(animation->Depth(), c.depth);
        EXPECT_TRUE(terminal.registered);
        EXPECT_EQ(terminal.preparedCount, 1);
    }
}

TEST(StartupAnimation, PlaysThenWaitsForTheWork) {
    FakeTerminal terminal;
    auto animation = Start(terminal, {{"NO_COLOR", "1"}});
    ASSERT_NE(animation, nullptr);
    BackgroundWork<std::string> work([](std::stop_token) { return std::string("server: 1.2.3"); }, {});
    animation->PlayWhile(work, {});
    // One wait for each of the five frames, 1010 ms in all. The work adds no wait of its own here.
    EXPECT_EQ(terminal.waits, (std::vector<int>{150, 400, 150, 60, 250}));
    EXPECT_EQ(terminal.restoredCount, 1);
    EXPECT_FALSE(terminal.registered);
    EXPECT_NE(terminal.written.find("duvran"), std::string::npos);
    // No colour: the one SGR code is the reset at the end.
    EXPECT_EQ(std::count(terminal.written.begin(), terminal.written.end(), 'm'), 1);
    EXPECT_TRUE(terminal.written.ends_with("\r\n\x1b[?25h"));
    // PlayWhile waits for the work but leaves its result in place, so the caller can still fetch
    // it afterwards.
    EXPECT_EQ(work.Get(), "server: 1.2.3");
    animation.reset();
    EXPECT_EQ(terminal.restoredCount, 1);  // handed back once
}

TEST(StartupAnimation, CtrlCCancelsAndAsksTheWorkToStop) {
    FakeTerminal terminal;
    auto animation = Start(terminal);
    ASSERT_NE(animation, nullptr);
    // The interrupt arrives inside the second wait, and the check after the hook ends that same
    // wait. So two waits are recorded and the third frame is never waited for.
    terminal.onWait = [&](std::size_t number) {
        if (number == 2) terminal.interrupt();
        return false;
    };
    bool workStopped = false;
    // The predicate stays false, so this work returns only when asked to stop. Its own token is
    // empty, which leaves PlayWhile as the one that can ask.
    BackgroundWork<void> work(
        [&](std::stop_token stop) {
            std::mutex lock;
            std::condition_variable_any never;
            std::unique_lock held(lock);
            never.wait(held, stop, [] { return false; });
            workStopped = stop.stop_requested();
        },
        {});
    EXPECT_THROW(animation->PlayWhile(work, {}), OperationCancelled);
    EXPECT_EQ(terminal.waits.size(), 2u);
    EXPECT_TRUE(terminal.written.ends_with("\r\n\x1b[?25h"));
    EXPECT_EQ(terminal.restoredCount, 1);
    EXPECT_FALSE(terminal.registered);
    // workStopped is written by the work, so the work has to be finished before it is read.
    work.Get();
    EXPECT_TRUE(workStopped);
}

TEST(StartupAnimation, TheRunsCancellationEndsItToo) {
    {
        SCOPED_TRACE("already cancelled: nothing is drawn");
        FakeTerminal terminal;
        auto animation = Start(terminal);
        std::stop_source run;
        run.request_stop();
        CompletedWork done;
        EXPECT_THROW(animation->PlayWhile(done, run.get_token()), OperationCancelled);
        EXPECT_EQ(terminal.written, "");
        // The terminal was prepared by TryStart, so it must be handed back even though no frame
        // was drawn.
        EXPECT_EQ(terminal.restoredCount, 1);
    }
    {
        SCOPED_TRACE("cancelled while waiting for the work");
        FakeTerminal terminal;
        auto animation = Start(terminal);
        std::stop_source run;
        BackgroundWork<int> work(
            [](std::stop_token stop) -> int {
                std::mutex lock;
                std::condition_variable_any never;
                std::unique_lock held(lock);
                never.wait(held, stop, [] { return false; });
                throw OperationCancelled();
            },
            run.get_token());
        // Wait 5 belongs to the last frame of the short scene. The work listens to the same
        // source, so it ends with OperationCancelled by itself, and Get reports that below.
        terminal.onWait = [&](std::size_t number) {
            if (number == 5) run.request_stop();
            return false;
        };
        EXPECT_THROW(animation->PlayWhile(work, run.get_token()), OperationCancelled);
        EXPECT_TRUE(terminal.written.ends_with("\x1b[?25h"));
        EXPECT_THROW(work.Get(), OperationCancelled);
    }
}

TEST(StartupAnimation, TheWorksFailureSurfacesAfterTheTerminalIsBack) {
    FakeTerminal terminal;
    auto animation = Start(terminal, {}, "", false, false, true);
    terminal.onWait = [](std::size_t number) { return number == 1; };  // a key in the first frame
    BackgroundWork<int> work([](std::stop_token) -> int { throw std::runtime_error("hub unreachable"); }, {});
    try {
        animation->PlayWhile(work, {});
        FAIL() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "hub unreachable");
    }
    EXPECT_EQ(terminal.waits, (std::vector<int>{40}));  // the key cut the wake-up short
    // The key jumps to the last frame, so the finished name is on the screen although one wait was
    // made. With no variables the depth is 1, hence the basic colour code 36.
    EXPECT_NE(terminal.written.find("\x1b[1mduvr\x1b[0m\x1b[1;36man\x1b[0m"), std::string::npos);
    EXPECT_EQ(terminal.restoredCount, 1);
}

TEST(StartupAnimation, DroppedUnplayedItHandsTheTerminalBack) {
    FakeTerminal terminal;
    auto animation = Start(terminal);
    ASSERT_NE(animation, nullptr);
    // Destroying an animation that was never played must do the same clean-up as playing it: one
    // restore and no handler left.
    animation.reset();
    EXPECT_EQ(terminal.restoredCount, 1);
    EXPECT_FALSE(terminal.registered);
    EXPECT_EQ(terminal.written, "");
}

}  // namespace
}  // namespace duvran::cli::animation
