// The clean-ups of a run: each step is done once, by the run on its way out or by the abandon,
// never by both at once; the abandon runs them newest first, also past one that throws, waits for
// one being made, done or held still by the run (and, once its patience is spent, leaves it to the
// run and names what it leaves); a step given up never runs; nothing more is made once the run is
// abandoned; and the shell's abandon runs them before it ends the run, saying what it left.
#include "cli/base/CleanUps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "cli/base/Cancellation.h"
#include "support/SystemWaits.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;

// The thread of an abandon, which says who it is when it begins and when it has ended.
struct AbandonThread {
    std::atomic<pid_t> thread{0};
    std::atomic<bool> ended{false};

    void Run(CleanUps& cleanUps) {
        thread = testing::ThisThread();
        cleanUps.RunAll();
        ended = true;
    }
    // Until it waits for what the run is busy with (or, wrongly, has ended without waiting).
    void UntilItWaits() const {
        EXPECT_TRUE(testing::Eventually(
            [&] { return ended || (thread != 0 && testing::WaitsOnALock(::getpid(), thread)); }));
    }
};

CleanUps::Held Record(CleanUps& cleanUps, std::string& done, char step) {
    return cleanUps.Add([&done, step] { return CleanUps::Step([&done, step] { done.push_back(step); }); });
}

TEST(CleanUps, TheAbandonRunsEachStepOnceNewestFirstAndGivenUpOnesNever) {
    CleanUps cleanUps;
    std::string done;
    auto a = Record(cleanUps, done, 'a');
    auto b = Record(cleanUps, done, 'b');
    auto throwing = cleanUps.Add([] { return CleanUps::Step([] { throw std::runtime_error("no"); }); });
    const auto nothing = cleanUps.Add([] { return CleanUps::Step(); });
    EXPECT_FALSE(nothing);
    auto c = Record(cleanUps, done, 'c');
    auto d = Record(cleanUps, done, 'd');
    b.GiveUp();
    d.Run();  // done on the run's own way out: not again

    cleanUps.RunAll();
    cleanUps.RunAll();
    EXPECT_EQ(done, "dca");
    EXPECT_TRUE(cleanUps.Abandoned());
    a.Run();  // the abandon did it already
    EXPECT_EQ(done, "dca");
}

TEST(CleanUps, AStepIsDoneOnEveryWayOutOfTheRunUnlessGivenUp) {
    CleanUps cleanUps;
    std::string done;
    {
        auto dropped = Record(cleanUps, done, 'a');
        auto givenUp = Record(cleanUps, done, 'b');
        givenUp.GiveUp();
        auto replaced = Record(cleanUps, done, 'c');
        replaced = Record(cleanUps, done, 'd');  // the step held before is done
        EXPECT_EQ(done, "c");
    }
    EXPECT_EQ(done, "cda");
    // Done with the run: none is left for an abandon.
    cleanUps.RunAll();
    EXPECT_EQ(done, "cda");

    // What the step throws reaches the run that does it; the abandon swallows it.
    CleanUps more;
    auto failing = more.Add([] { return CleanUps::Step([] { throw std::runtime_error("no"); }); });
    EXPECT_THROW(failing.Run(), std::runtime_error);
}

TEST(CleanUps, NothingIsMadeOrHeldStillOnceTheRunIsAbandoned) {
    CleanUps cleanUps;
    std::string done;
    auto held = Record(cleanUps, done, 'a');
    cleanUps.RunAll();
    bool made = false;
    EXPECT_THROW(cleanUps.Add([&made] {
        made = true;
        return CleanUps::Step();
    }),
                 OperationCancelled);
    EXPECT_FALSE(made);
    bool worked = false;
    EXPECT_FALSE(held.While([&worked] { worked = true; }));
    EXPECT_FALSE(worked);
    EXPECT_EQ(done, "a");
}

// The run is busy with a step (making it, holding it still, doing it) when the abandon comes: the
// abandon waits for it, and the step is done once, after the run's part and never beside it.
TEST(CleanUps, TheAbandonWaitsForAStepTheRunIsBusyWith) {
    enum class Busy { Making, HoldingStill, HoldingStillThenGivingUp, Doing };
    struct Case {
        const char* name;
        Busy busy;
        std::string done;  // in order: 'w' the run's work, 's' the step
    } cases[] = {
        {"being made", Busy::Making, "ws"},
        {"held still", Busy::HoldingStill, "ws"},
        {"held still, then given up with the change it guards saved", Busy::HoldingStillThenGivingUp, "w"},
        {"being done by the run", Busy::Doing, "ws"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUps cleanUps;
        std::string done;
        std::atomic<int> running{0};
        std::atomic<bool> beside{false};
        std::promise<void> inside;
        std::atomic<bool> signalled{false};
        std::promise<void> release;
        auto go = release.get_future().share();
        AbandonThread abandoning;
        const auto work = [&] {
            if (!signalled.exchange(true)) inside.set_value();
            go.wait();
            abandoning.UntilItWaits();
            done.push_back('w');
        };
        const auto step = [&] {
            if (running.fetch_add(1) != 0) beside = true;
            done.push_back('s');
            running.fetch_sub(1);
        };
        std::thread run([&] {
            try {
                auto held = cleanUps.Add([&] {
                    if (c.busy == Busy::Making) work();
                    return CleanUps::Step(c.busy == Busy::Doing ? CleanUps::Step([&] {
                        work();
                        step();
                    })
                                                                : CleanUps::Step(step));
                });
                if (c.busy == Busy::HoldingStill) held.While(work);
                if (c.busy == Busy::HoldingStillThenGivingUp) held.While([&] {
                    work();
                    held.GiveUp();
                });
                if (c.busy == Busy::Doing) held.Run();
                // Otherwise the run is still going when the abandon has done its step.
                if (c.busy == Busy::Making) held.While([] {});
            } catch (...) {
            }
        });
        inside.get_future().wait();
        std::thread abandon([&] { abandoning.Run(cleanUps); });
        release.set_value();
        abandon.join();
        run.join();
        EXPECT_EQ(done, c.done);
        EXPECT_FALSE(beside.load());
    }
}

// The run is still busy with a step when the abandon's patience ends: making it, holding it still
// for work, or running it (a folder of many files still being deleted). The abandon never runs it
// beside the run: the step is done once, by the run, and the abandon names what it leaves.
TEST(CleanUps, AStepTheRunIsBusyWithPastThePatienceIsLeftToTheRunAndNamed) {
    enum class Busy { Making, HoldingStill, Running };
    const struct {
        const char* name;
        Busy busy;
    } cases[] = {{"being made", Busy::Making}, {"held still", Busy::HoldingStill}, {"being run", Busy::Running}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUps cleanUps;
        cleanUps.Patience = 50ms;
        std::atomic<int> runs{0};
        std::atomic<int> running{0};
        std::atomic<bool> beside{false};
        std::promise<void> inside;
        std::promise<void> release;
        auto go = release.get_future().share();
        const auto busy = [&] {
            inside.set_value();
            go.wait();
        };
        const auto step = [&] {
            if (running.fetch_add(1) != 0) beside = true;
            if (c.busy == Busy::Running && runs.load() == 0) busy();
            ++runs;
            running.fetch_sub(1);
        };
        std::thread run([&] {
            try {
                auto held = cleanUps.Add(
                    [&] {
                        if (c.busy == Busy::Making) busy();
                        return CleanUps::Step(step);
                    },
                    "the folder 'x'");
                if (c.busy == Busy::HoldingStill) held.While(busy);
                if (c.busy == Busy::Running) held.Run();
            } catch (...) {
            }
        });
        inside.get_future().wait();
        const std::vector<std::string> left = cleanUps.RunAll();
        EXPECT_EQ(left, std::vector<std::string>{"the folder 'x'"});
        EXPECT_EQ(runs.load(), 0);  // not by the abandon
        release.set_value();
        run.join();
        // The run finished what it was doing and did the step on its way out, once.
        EXPECT_EQ(runs.load(), 1);
        EXPECT_FALSE(beside.load());
    }
}

TEST(CleanUps, WhatIsNotWorthAWordIsNotNamed) {
    CleanUps cleanUps;
    cleanUps.Patience = 20ms;
    std::promise<void> inside;
    std::promise<void> release;
    auto held = cleanUps.Add([] { return CleanUps::Step([] {}); });
    std::thread run([&] {
        held.While([&] {
            inside.set_value();
            release.get_future().wait();
        });
    });
    inside.get_future().wait();
    EXPECT_EQ(cleanUps.RunAll(), std::vector<std::string>{});
    release.set_value();
    run.join();
}

TEST(CleanUps, WorkHeldStillSeesTheAbandonBeginAndMayEndEarly) {
    CleanUps cleanUps;
    std::string done;
    auto held = Record(cleanUps, done, 's');
    EXPECT_FALSE(cleanUps.Abandoning().stop_requested());
    std::promise<void> inside;
    std::thread run([&] {
        held.While([&] {
            inside.set_value();
            // Work in pieces that looks at the abandon between them.
            while (!cleanUps.Abandoning().stop_requested()) std::this_thread::sleep_for(1ms);
            done.push_back('w');
        });
    });
    inside.get_future().wait();
    EXPECT_EQ(cleanUps.RunAll(), std::vector<std::string>{});
    run.join();
    EXPECT_EQ(done, "ws");
}

TEST(CleanUps, ASecondAbandonWaitsForTheFirst) {
    CleanUps cleanUps;
    std::atomic<bool> finished{false};
    std::promise<void> inside;
    std::promise<void> release;
    auto held = cleanUps.Add([&] {
        return CleanUps::Step([&] {
            inside.set_value();
            release.get_future().wait();
            finished = true;
        });
    });
    std::thread first([&] { cleanUps.RunAll(); });
    inside.get_future().wait();
    AbandonThread waiting;
    std::thread second([&] {
        waiting.Run(cleanUps);
        EXPECT_TRUE(finished.load());
    });
    waiting.UntilItWaits();
    release.set_value();
    first.join();
    second.join();
}

TEST(CleanUps, TheShellsAbandonRunsThemBeforeItEndsTheRun) {
    testing::TestShell shell;
    bool ran = false;
    bool stopped = false;     // what the step saw of the run's stop
    std::optional<int> seen;  // what the step saw of the run's end
    const auto held = shell.Shell().OnAbandon.Add([&] {
        return CleanUps::Step([&] {
            ran = true;
            stopped = shell.Shell().Cancellation.Requested();
            seen = shell.Abandoned();
        });
    });
    shell.Shell().AbandonRun(143);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(seen, std::nullopt);
    EXPECT_EQ(shell.Abandoned(), 143);
}

TEST(CleanUps, TheShellsAbandonSaysWhatItLeft) {
    testing::TestShell shell;
    shell.Shell().OnAbandon.Patience = 20ms;
    std::promise<void> inside;
    std::promise<void> release;
    auto held = shell.Shell().OnAbandon.Add([] { return CleanUps::Step([] {}); }, "the folder 'x'");
    std::thread run([&] {
        held.While([&] {
            inside.set_value();
            release.get_future().wait();
        });
    });
    inside.get_future().wait();
    shell.Shell().AbandonRun(129);
    release.set_value();
    run.join();
    EXPECT_EQ(shell.Abandoned(), 129);
    EXPECT_EQ(shell.Error(), "warning: The run ended before this was undone: the folder 'x'.\n");
}

}  // namespace
}  // namespace duvran::cli
