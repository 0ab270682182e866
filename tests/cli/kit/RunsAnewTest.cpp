// The sweeps' runs anew: each must be what a fresh shell's run would be, or the sweep tests another
// program than the one it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using testing::TestShell;

// A set-up that one run takes for its own is refused for runs anew, so that no second run is given a
// plain stream or window in its place unseen.
TEST(RunsAnew, ASetUpOneRunTakesForItsOwnIsRefused) {
    const struct {
        const char* what;
        std::function<void(TestShell&)> setUp;
    } cases[] = {
        {"keys typed in advance", [](TestShell& shell) { shell.Keys("y\r"); }},
        {"standard output's reader gone", [](TestShell& shell) { shell.BrokenPipeOut(); }},
        {"standard error's reader gone", [](TestShell& shell) { shell.BrokenPipeError(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestShell shell;
        c.setUp(shell);
        EXPECT_THROW(shell.KeepForRunsAnew(), std::logic_error);
        EXPECT_THROW(shell.RunAnew({"context", "--help"}), std::logic_error);
    }
}

// Every run prints what the first did, and what a run wrote into the world is gone before the next.
TEST(RunsAnew, EachRunIsAFreshShellsOnTheWorldAsItStood) {
    TestShell shell;
    const std::string kept = shell.WriteFile("kept.txt", "as it stood");
    shell.KeepForRunsAnew();
    const auto first = shell.RunAnew({"context", "--help"});
    ASSERT_EQ(first.ExitCode, 0) << first.Error;
    ASSERT_FALSE(first.Out.empty());
    std::filesystem::remove(kept);
    shell.WriteFile("added.txt", "by a run");
    for (int run = 0; run < 2; ++run) {
        const auto again = shell.RunAnew({"context", "--help"});
        EXPECT_EQ(again.ExitCode, first.ExitCode);
        EXPECT_EQ(again.Out, first.Out);
        EXPECT_EQ(again.Error, first.Error);
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shell.WorkingDirectory()) / "added.txt"));
    }
}

}  // namespace
}  // namespace duvran::cli
