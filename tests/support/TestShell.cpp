/*
 * Gathers a test's settings, turns them into the parts of a real command shell on first use, and
 * runs command lines against it in-process. Settings are refused once the shell exists, because
 * its parts have been made from them by then. Ordinary runs share one shell and its streams. Runs
 * anew rebuild the shell in the same storage each time and, after each run, compare the temporary
 * folder tree with a snapshot and repair the differences.
 */
#include "support/TestShell.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/console/ConsoleColour.h"
#include "support/Corpus.h"
#include "support/FakeKeyring.h"

namespace duvran::testing {

namespace {

// A window of a chosen size that the animation never gets to draw on.
class WindowOnly final : public cli::animation::IAnimationTerminal {
  public:
    WindowOnly(int columns, int rows) : size_{columns, rows} {}
    cli::animation::TerminalSize Size() const override { return size_; }
    bool TryPrepare() override { return false; }
    void Restore() override {}
    void Write(std::string_view) override {}
    // Never sleeps: it throws if cancellation was requested and otherwise returns at once.
    bool Wait(int, std::stop_token stop) override {
        cli::ThrowIfCancelled(stop);
        return false;
    }
    // The handler is dropped; the caller gets an empty registration to hold.
    std::unique_ptr<cli::animation::InterruptRegistration> OnInterrupt(std::function<void()>) override {
        return std::make_unique<cli::animation::InterruptRegistration>();
    }

  private:
    cli::animation::TerminalSize size_;
};

std::string Folder(const TempDir& root, std::string_view name) {
    std::string path = root / name;
    std::filesystem::create_directories(path);
    return path;
}

// A setting made after the shell exists would silently have no effect on it, so it is a mistake in
// the test and throws.
void Unmade(const std::optional<cli::Shell>& shell) {
    if (shell) throw std::logic_error("set the test shell up before its first use");
}

}  // namespace

Moment TestShell::DefaultNow() {
    return Moment(std::chrono::sys_days(std::chrono::year(2024) / 1 / 2) + std::chrono::hours(3) +
                  std::chrono::minutes(4) + std::chrono::seconds(5));
}

TestShell::TestShell() : config_(Folder(root_, "config/duvran")), work_(Folder(root_, "work")) {}

// The shell goes first because its key reader was given the pipe's read end. A descriptor of -1
// was never opened or is already closed.
TestShell::~TestShell() {
    shell_.reset();
    for (int fd : keysPipe_) {
        if (fd >= 0) ::close(fd);
    }
}

TestShell& TestShell::Variable(std::string name, std::string value) {
    Unmade(shell_);
    parts_.Variables.insert_or_assign(std::move(name), std::move(value));
    return *this;
}

TestShell& TestShell::Terminals(bool input, bool output, bool error) {
    Unmade(shell_);
    inputTerminal_ = input;
    outputTerminal_ = output;
    errorTerminal_ = error;
    return *this;
}

TestShell& TestShell::Window(int columns, int rows) {
    Unmade(shell_);
    columns_ = columns;
    rows_ = rows;
    return *this;
}

TestShell& TestShell::Input(std::string text) {
    Unmade(shell_);
    input_ = std::move(text);
    return *this;
}

// Typed keys imply a terminal, but a later call to Terminals overrides the flag again.
TestShell& TestShell::Keys(std::string typed) {
    Unmade(shell_);
    keys_ = std::move(typed);
    inputTerminal_ = true;
    return *this;
}

TestShell& TestShell::BrokenPipeOut() {
    Unmade(shell_);
    brokenOut_ = std::make_unique<BrokenPipeWriter>();
    return *this;
}

TestShell& TestShell::BrokenPipeError() {
    Unmade(shell_);
    brokenError_ = std::make_unique<BrokenPipeWriter>();
    return *this;
}

TestShell& TestShell::Keyring(std::unique_ptr<keyring::IKeyring> keyring) {
    Unmade(shell_);
    parts_.SecretStore = std::move(keyring);
    return *this;
}

TestShell& TestShell::Terminal(std::unique_ptr<cli::animation::IAnimationTerminal> terminal) {
    Unmade(shell_);
    terminal_ = std::move(terminal);
    return *this;
}

// Only the address is kept, so the clock must outlive this object's shell.
TestShell& TestShell::WaitClock(cli::animation::IWaitClock& clock) {
    Unmade(shell_);
    wait_ = &clock;
    return *this;
}

cli::ShellParts TestShell::MakeParts() {
    cli::ShellParts parts;
    parts.Variables = parts_.Variables;
    // Each run anew starts from its own copy, so secrets one run stores or deletes don't reach the
    // next.
    if (keyringOfEachRun_) {
        parts.SecretStore = std::make_unique<FakeKeyring>(static_cast<const FakeKeyring&>(*keyringOfEachRun_));
    } else {
        parts.SecretStore = std::move(parts_.SecretStore);
    }
    // These point into writers that the shell will own. They are cleared first because an earlier
    // shell's writers are gone, and they stay null for a broken pipe, which makes Out() and
    // Error() return empty text.
    out_ = nullptr;
    error_ = nullptr;
    if (brokenOut_) {
        parts.Out = std::move(brokenOut_);
    } else {
        auto out = std::make_unique<console::StringWriter>();
        out_ = out.get();
        parts.Out = std::move(out);
    }
    if (brokenError_) {
        parts.Error = std::move(brokenError_);
    } else {
        auto error = std::make_unique<console::StringWriter>();
        error_ = error.get();
        parts.Error = std::move(error);
    }
    parts.In = std::make_unique<console::StringReader>(input_);
    if (keys_) {
        if (::pipe2(keysPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Typed before the program reads, then the keyboard ends; a pipe holds far more than a test types.
        if (::write(keysPipe_[1], keys_->data(), keys_->size()) != static_cast<ssize_t>(keys_->size())) {
            throw std::runtime_error("typing failed");
        }
        ::close(keysPipe_[1]);
        // Closing the write end is what lets the reader see the end of the typing. The mark of -1
        // keeps the destructor from closing a descriptor number that may since have been reused.
        keysPipe_[1] = -1;
        parts.Keys = std::make_unique<console::TerminalKeys>(keysPipe_[0]);
    }
    if (terminal_) {
        parts.Terminal = std::move(terminal_);
    } else {
        parts.Terminal = std::make_unique<WindowOnly>(columns_, rows_);
    }
    parts.ConfigDirectory = config_;
    parts.CurrentDirectory = work_;
    parts.InputIsTerminal = inputTerminal_;
    parts.OutputIsTerminal = outputTerminal_;
    parts.ErrorIsTerminal = errorTerminal_;
    console::ConsoleColors keeper;
    const auto colours = console::ChooseColours(parts.Variables, outputTerminal_, errorTerminal_, keeper);
    parts.ColorOut = colours.Out;
    parts.ColorError = colours.Error;
    // The shell refers to this object's own clock, so a time set through Clock() after the shell
    // is made still counts.
    parts.Clock = &clock_;
    parts.Wait = wait_;
    return parts;
}

cli::Shell& TestShell::Shell() {
    if (shell_) return *shell_;
    shell_.emplace(MakeParts());
    // The real one ends the process; a test wants to know.
    shell_->Abandon = [this](int exitCode) { abandoned_.store(exitCode); };
    return *shell_;
}

std::string TestShell::Out() const {
    return out_ != nullptr ? out_->Text() : std::string();
}

std::string TestShell::Error() const {
    return error_ != nullptr ? error_->Text() : std::string();
}

std::string TestShell::WriteFile(std::string_view relative, std::string_view content) const {
    return root_.Write("work/" + std::string(relative), content);
}

// Repeated calls use the same shell and writers, so the returned texts hold what was written since
// the shell was made, not just by this call.
RunResult TestShell::Run(const std::vector<std::string>& arguments,
                         const cli::Client::TreeExtension& extend) {
    cli::Shell& shell = Shell();
    const int code = cli::Client::Run(arguments, shell, extend);
    return RunResult{code, Out(), Error(), shell.TypedLine};
}

// A folder or file of the world as it was kept for the runs anew: a file's text, its mode, and
// what tells whether a run replaced or changed it.
struct TestShell::KeptFile {
    std::string path;
    bool folder = false;
    std::string content;
    // Gives the mode to restore and, for a file, the state that later comparisons are made
    // against.
    struct stat identity {};
};

namespace {

// Compares metadata instead of reading contents, which keeps the check cheap after every run. A
// file replaced by an identical one still differs, by its inode.
bool SameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino && one.st_size == other.st_size &&
           one.st_mtim.tv_sec == other.st_mtim.tv_sec && one.st_mtim.tv_nsec == other.st_mtim.tv_nsec &&
           one.st_mode == other.st_mode;
}

// Drops the file type and keeps the permission, set-id and sticky bits: 0100644 gives 0644.
std::filesystem::perms ModeOf(const struct stat& identity) {
    return static_cast<std::filesystem::perms>(identity.st_mode & 07777);
}

}  // namespace

// The root is kept first, at index 0, and the walk lists a folder before what it holds.
// PutWorldBack relies on both. lstat doesn't follow links, so a symbolic link is refused here.
void TestShell::KeepWorld() {
    world_.clear();
    const auto keep = [this](const std::string& path) {
        KeptFile kept{path};
        if (::lstat(path.c_str(), &kept.identity) != 0) throw std::runtime_error("stat failed: " + path);
        kept.folder = S_ISDIR(kept.identity.st_mode);
        if (!kept.folder && !S_ISREG(kept.identity.st_mode))
            throw std::logic_error("a world kept for runs anew holds folders and files only: " + path);
        if (!kept.folder) kept.content = ReadFile(path);
        world_.push_back(std::move(kept));
    };
    keep(root_.Path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path())) keep(entry.path().string());
}

// Works in three steps: walk the tree to mark what still stands and collect what doesn't belong,
// delete the latter, then rebuild each kept entry left unmarked.
void TestShell::PutWorldBack() {
    // What a run added goes; what it took away, replaced or changed is made again as it was.
    std::vector<bool> standing(world_.size(), false);
    // Returns the number of kept entries when the path isn't among them.
    const auto keptAt = [this](const std::string& path) {
        for (std::size_t at = 0; at < world_.size(); ++at)
            if (world_[at].path == path) return at;
        return world_.size();
    };
    // The iterator visits only what lies below the root, so the root would otherwise count as
    // missing.
    standing[0] = true;
    std::vector<std::filesystem::path> added;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             root_.Path(), std::filesystem::directory_options::skip_permission_denied);
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        const std::string path = entry->path().string();
        const std::size_t at = keptAt(path);
        struct stat now {};
        // An entry that can't be examined stays unmarked, so a kept one is made again below.
        if (::lstat(path.c_str(), &now) != 0) continue;
        const bool folder = S_ISDIR(now.st_mode);
        // Something that changed kind is treated as added: a kept file that became a folder is
        // deleted whole here, and being unmarked it is then written again as a file.
        if (at == world_.size() || world_[at].folder != folder || (!folder && !S_ISREG(now.st_mode))) {
            added.push_back(entry->path());
            if (folder) entry.disable_recursion_pending();
            continue;
        }
        // A folder is judged by its mode alone, since its times change whenever entries inside
        // come and go.
        standing[at] = folder ? ModeOf(now) == ModeOf(world_[at].identity) : SameFile(now, world_[at].identity);
    }
    // Deleted only after the walk, so the iterator never steps through a tree that is being taken
    // apart.
    for (const auto& path : added) std::filesystem::remove_all(path);
    // The snapshot's order puts parents first, so a folder exists with its old mode before its
    // files are written.
    for (std::size_t at = 0; at < world_.size(); ++at) {
        if (standing[at]) continue;
        KeptFile& kept = world_[at];
        if (kept.folder) {
            std::filesystem::create_directories(kept.path);
        } else {
            // Removing first makes a new file, so a read-only one is no obstacle and other hard
            // links to the old one aren't written through.
            std::filesystem::remove(kept.path);
            std::ofstream out(kept.path, std::ios::binary);
            out.write(kept.content.data(), static_cast<std::streamsize>(kept.content.size()));
            if (!out) throw std::runtime_error("the world's file could not be put back: " + kept.path);
        }
        std::filesystem::permissions(kept.path, ModeOf(kept.identity));
        // The rewritten file has a new inode and time. Without recording them, every later run
        // would find it changed and write it again.
        if (!kept.folder && ::lstat(kept.path.c_str(), &kept.identity) != 0)
            throw std::runtime_error("stat failed: " + kept.path);
    }
}

void TestShell::KeepForRunsAnew() {
    // Returning before the checks matters: from the second run anew on, a shell does exist and the
    // next check would throw.
    if (kept_) return;
    if (shell_) throw std::logic_error("a shell that has run runs anew only from its first run");
    if (keys_) throw std::logic_error("keys typed in advance are typed once");
    if (parts_.SecretStore) {
        const auto* fake = dynamic_cast<const FakeKeyring*>(parts_.SecretStore.get());
        if (fake == nullptr) throw std::logic_error("a run anew copies a FakeKeyring only");
        keyringOfEachRun_ = std::make_unique<FakeKeyring>(*fake);
    }
    KeepWorld();
    kept_ = true;
}

RunResult TestShell::RunAnew(const std::vector<std::string>& arguments) {
    KeepForRunsAnew();
    if (shell_) {
        // The tree's actions hold the shell by its place: the new one takes the same place.
        shell_.reset();
        // The old shell is destroyed before MakeParts runs, because the argument would otherwise
        // be built while that shell was still alive.
        shell_.emplace(MakeParts());
        shell_->Abandon = [this](int exitCode) { abandoned_.store(exitCode); };
    } else {
        Shell();
    }
    const int code = cli::Client::Run(arguments, *shell_, tree_);
    // The texts are copied now, since the next run anew destroys the writers they come from.
    RunResult result{code, Out(), Error(), shell_->TypedLine};
    PutWorldBack();
    return result;
}

RunResult RunInProcess(const std::vector<std::string>& arguments, const cli::Client::TreeExtension& extend) {
    TestShell shell;
    return shell.Run(arguments, extend);
}

}  // namespace duvran::testing
