#include "support/TestShell.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/console/ConsoleColour.h"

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
    bool Wait(int, std::stop_token stop) override {
        cli::ThrowIfCancelled(stop);
        return false;
    }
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

void Unmade(const std::unique_ptr<cli::Shell>& shell) {
    if (shell) throw std::logic_error("set the test shell up before its first use");
}

}  // namespace

Moment TestShell::DefaultNow() {
    return Moment(std::chrono::sys_days(std::chrono::year(2024) / 1 / 2) + std::chrono::hours(3) +
                  std::chrono::minutes(4) + std::chrono::seconds(5));
}

TestShell::TestShell() : config_(Folder(root_, "config/duvran")), work_(Folder(root_, "work")) {}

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

TestShell& TestShell::WaitClock(cli::animation::IWaitClock& clock) {
    Unmade(shell_);
    wait_ = &clock;
    return *this;
}

cli::Shell& TestShell::Shell() {
    if (shell_) return *shell_;
    cli::ShellParts parts = std::move(parts_);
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
    parts.Clock = &clock_;
    parts.Wait = wait_;
    shell_ = std::make_unique<cli::Shell>(std::move(parts));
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

RunResult TestShell::Run(const std::vector<std::string>& arguments,
                         const cli::Client::TreeExtension& extend) {
    cli::Shell& shell = Shell();
    const int code = cli::Client::Run(arguments, shell, extend);
    return RunResult{code, Out(), Error(), shell.TypedLine};
}

RunResult RunInProcess(const std::vector<std::string>& arguments, const cli::Client::TreeExtension& extend) {
    TestShell shell;
    return shell.Run(arguments, extend);
}

}  // namespace duvran::testing
