#include "platform/console/Interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace duvran::console {
namespace {

// Waits until the watcher thread has called the listeners as often.
bool Reaches(const std::atomic<int>& count, int wanted) {
    for (int i = 0; i < 2000 && count.load() < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= wanted;
}

TEST(InterruptWatch, ListenersHearEachSignalWhileTheyListen) {
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    {
        auto watch = InterruptWatch::Install(InterruptWatch::CaughtSignals::Keep);
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->FirstCaught(), 0);
        std::atomic<int> heard{0};
        std::atomic<int> last{0};
        auto listening = watch->Listen([&](int signal) {
            last.store(signal);
            ++heard;
        });
        std::raise(SIGTERM);
        ASSERT_TRUE(Reaches(heard, 1));
        EXPECT_EQ(last.load(), SIGTERM);
        std::raise(SIGINT);
        ASSERT_TRUE(Reaches(heard, 2));
        EXPECT_EQ(last.load(), SIGINT);
        EXPECT_EQ(watch->FirstCaught(), SIGTERM);

        listening.reset();
        std::atomic<int> other{0};
        auto second = watch->Listen([&](int) { ++other; });
        std::raise(SIGINT);
        ASSERT_TRUE(Reaches(other, 1));
        EXPECT_EQ(heard.load(), 2);
    }
    // The earlier handler is back, and the caught signals were kept, not raised again.
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A terminal that went away and Ctrl+\ are termination requests too; a continue is job control,
// told to its own listeners only.
TEST(InterruptWatch, HangUpsAndQuitsAreRequestsAndAContinueIsJobControl) {
    auto watch = InterruptWatch::Install(InterruptWatch::CaughtSignals::Keep);
    ASSERT_NE(watch, nullptr);
    std::atomic<int> requests{0};
    std::atomic<int> last{0};
    std::atomic<int> continued{0};
    auto listening = watch->Listen([&](int signal) {
        last.store(signal);
        ++requests;
    });
    auto following = watch->OnJobControl([&](InterruptWatch::JobControl change) {
        if (change == InterruptWatch::JobControl::Continued) ++continued;
    });
    std::raise(SIGCONT);
    ASSERT_TRUE(Reaches(continued, 1));
    std::raise(SIGHUP);
    ASSERT_TRUE(Reaches(requests, 1));
    EXPECT_EQ(last.load(), SIGHUP);
    std::raise(SIGQUIT);
    ASSERT_TRUE(Reaches(requests, 2));
    EXPECT_EQ(last.load(), SIGQUIT);
    EXPECT_EQ(continued.load(), 1);
    EXPECT_EQ(watch->FirstCaught(), SIGHUP);
}

}  // namespace
}  // namespace duvran::console
