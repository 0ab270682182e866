// A shell for tests: in-memory standard streams (or a standard output whose reader has gone), an
// environment of the test's own, temporary configuration and working folders, chosen terminal
// flags, keys typed in advance and a fixed clock; and whole command lines run in-process through
// the real runner.
//
//   auto run = testing::RunInProcess({"get", "integrations", "--project"});
//   EXPECT_EQ(run.ExitCode, 2);
//
//   testing::TestShell shell;
//   shell.Variable("NO_COLOR", "1").Terminals(false, true, true);
//   auto run = shell.Run({"get"});
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/core/Client.h"
#include "cli/core/CommandTree.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/time/Clock.h"
#include "support/TempDir.h"

namespace duvran::testing {

// A standard stream whose reading program has gone: every write fails as a write to a closed pipe.
class BrokenPipeWriter final : public console::TextWriter {
  public:
    void Write(std::string_view) override { throw console::BrokenPipeError(); }
};

class FixedClock final : public IClock {
  public:
    explicit FixedClock(Moment now) : now_(now) {}
    Moment Now() const override { return now_; }
    void Set(Moment now) { now_ = now; }

  private:
    Moment now_;
};

// What a run left behind.
struct RunResult {
    int ExitCode = 0;
    std::string Out;
    std::string Error;
    // The command line as typed, as the runner set it ("duvran" when the line was refused).
    std::string TypedLine;
};

class TestShell {
  public:
    // 2024-01-02T03:04:05Z, the clock's fixed "now" unless a test sets another.
    static Moment DefaultNow();

    // No variables; nothing is a terminal; no keyring; empty standard input.
    TestShell();
    ~TestShell();
    TestShell(const TestShell&) = delete;
    TestShell& operator=(const TestShell&) = delete;

    // Settings; each must come before the shell is first used.
    TestShell& Variable(std::string name, std::string value);
    // Which standard streams are terminals. Colour follows the program's rule: on a terminal
    // stream, unless NO_COLOR or TERM=dumb says otherwise.
    TestShell& Terminals(bool input, bool output, bool error);
    // The terminal's window; 80 by 24 unless set.
    TestShell& Window(int columns, int rows);
    TestShell& Input(std::string text);
    // Typed on the keyboard, read without echo (makes standard input a terminal). "\r" is Enter,
    // "\x7f" Backspace; after the last key the keyboard ends.
    TestShell& Keys(std::string typed);
    // The reader of standard output (or standard error) has gone.
    TestShell& BrokenPipeOut();
    TestShell& BrokenPipeError();
    TestShell& Keyring(std::unique_ptr<keyring::IKeyring> keyring);
    // What the start-up animation draws on, in place of a window it never gets to draw on.
    TestShell& Terminal(std::unique_ptr<cli::animation::IAnimationTerminal> terminal);
    // What the run's timed waits wait and measure on, in place of the steady clock.
    TestShell& WaitClock(cli::animation::IWaitClock& clock);

    // Made on first use; lives as long as this.
    cli::Shell& Shell();
    FixedClock& Clock() { return clock_; }
    // What was written so far (empty for a broken pipe).
    std::string Out() const;
    std::string Error() const;
    // Temporary folders, removed at the end: the configuration folder and the current directory.
    const std::string& ConfigDirectory() const { return config_; }
    const std::string& WorkingDirectory() const { return work_; }
    // Writes a file below the working directory (folders made) and gives its full path.
    std::string WriteFile(std::string_view relative, std::string_view content) const;
    // The exit code a run abandoned after its grace ended with; none while none was.
    std::optional<int> Abandoned() const {
        const int code = abandoned_.load();
        return code < 0 ? std::nullopt : std::optional<int>(code);
    }

    // The command line run in-process through the real runner against this shell.
    RunResult Run(const std::vector<std::string>& arguments, const cli::Client::TreeExtension& extend = {});

    // The command line run as a run of its own, for tests that run thousands of lines in one world:
    // each gets a new shell (its streams, input and flags as set up, a copy of the keyring as it
    // stood before the first run) in the place of the last one, on the folders and files of this
    // shell's world as they stood before the first run (whatever a run added or changed is put
    // back after it), and on one command tree, built for that place by the first run. What a run prints and
    // ends with is what a fresh shell's run would.
    RunResult RunAnew(const std::vector<std::string>& arguments);
    // Keeps the world as it stands now for the runs anew, whatever is written into it before the
    // first of them (a file one run needs is put there for that run and taken away after it). The
    // first run anew keeps it when this wasn't called.
    void KeepForRunsAnew();

  private:
    cli::ShellParts MakeParts();
    // The files of the world before the first run anew, and putting them back after each.
    struct KeptFile;
    void KeepWorld();
    void PutWorldBack();

    TempDir root_;
    std::string config_;
    std::string work_;
    FixedClock clock_{DefaultNow()};
    cli::ShellParts parts_;
    std::string input_;
    std::optional<std::string> keys_;
    bool inputTerminal_ = false;
    bool outputTerminal_ = false;
    bool errorTerminal_ = false;
    int columns_ = 80;
    int rows_ = 24;
    console::StringWriter* out_ = nullptr;
    console::StringWriter* error_ = nullptr;
    std::unique_ptr<console::TextWriter> brokenOut_;
    std::unique_ptr<console::TextWriter> brokenError_;
    int keysPipe_[2] = {-1, -1};
    std::atomic<int> abandoned_{-1};
    std::unique_ptr<cli::animation::IAnimationTerminal> terminal_;
    cli::animation::IWaitClock* wait_ = nullptr;
    // In one place for as long as this lives: the command tree of the runs anew refers to it.
    std::optional<cli::Shell> shell_;
    cli::BuiltTree tree_;
    std::unique_ptr<keyring::IKeyring> keyringOfEachRun_;
    std::vector<KeptFile> world_;
    bool kept_ = false;
};

// A whole command line run in-process against a fresh TestShell.
RunResult RunInProcess(const std::vector<std::string>& arguments,
                       const cli::Client::TreeExtension& extend = {});

}  // namespace duvran::testing
