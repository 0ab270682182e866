// The clean-ups of an abandoned run: each registered step runs once, newest first, also past one
// that throws; a released step never runs; nothing more is made once the run is abandoned; and the
// shell's abandon runs them before it ends the run.
#include "cli/base/CleanUps.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "cli/base/Cancellation.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

CleanUps::Held Record(CleanUps& cleanUps, std::string& done, char step) {
    return cleanUps.Add([&done, step] { return CleanUps::Step([&done, step] { done.push_back(step); }); });
}

TEST(CleanUps, StepsRunOnceNewestFirstAndReleasedOnesNever) {
    CleanUps cleanUps;
    std::string done;
    const auto a = Record(cleanUps, done, 'a');
    auto b = Record(cleanUps, done, 'b');
    const auto throwing = cleanUps.Add([] { return CleanUps::Step([] { throw std::runtime_error("no"); }); });
    const auto nothing = cleanUps.Add([] { return CleanUps::Step(); });
    const auto c = Record(cleanUps, done, 'c');
    b = CleanUps::Held();

    cleanUps.RunAll();
    cleanUps.RunAll();
    EXPECT_EQ(done, "ca");
}

TEST(CleanUps, NothingIsMadeOnceTheRunIsAbandoned) {
    CleanUps cleanUps;
    cleanUps.RunAll();
    bool made = false;
    EXPECT_THROW(cleanUps.Add([&made] {
        made = true;
        return CleanUps::Step();
    }),
                 OperationCancelled);
    EXPECT_FALSE(made);
}

TEST(CleanUps, TheShellsAbandonRunsThemBeforeItEndsTheRun) {
    testing::TestShell shell;
    bool ran = false;
    std::optional<int> seen;  // what the step saw of the run's end
    const auto held = shell.Shell().OnAbandon.Add([&] {
        return CleanUps::Step([&] {
            ran = true;
            seen = shell.Abandoned();
        });
    });
    shell.Shell().AbandonRun(143);
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, std::nullopt);
    EXPECT_EQ(shell.Abandoned(), 143);
}

}  // namespace
}  // namespace duvran::cli
