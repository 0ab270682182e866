#include "cli/core/Program.h"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/base/RunRefusals.h"
#include "cli/base/TerminalText.h"
#include "cli/core/Client.h"

#ifdef DUVRAN_TEST_HOOKS
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "cli/base/UserFiles.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "platform/files/Files.h"
#endif

namespace duvran::cli {

namespace {

RunCancellation::Reason ReasonOf(int signal) {
    return signal == SIGINT ? RunCancellation::Reason::Interrupt : RunCancellation::Reason::Termination;
}

// A terminal that went away (SIGHUP) or Ctrl+\ (SIGQUIT) gives no grace: the terminal may be gone
// and the user wants out now, so nothing waits for it and nothing is asked.
bool EndsAtOnce(int signal) {
    return signal == SIGHUP || signal == SIGQUIT;
}

// What the signal ends the run with, as a shell reports a program it ended.
int ExitCodeOf(int signal) {
    return signal == SIGINT ? ExitCodes::kCancelled : 128 + signal;
}

// The last word when even the shell could not be made: straight to the descriptor.
int Failed(std::string_view message, int exitCode = ExitCodes::kRefused) {
    std::string line = "error: " + TerminalText::Visible(message) + "\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
    return exitCode;
}

#ifdef DUVRAN_TEST_HOOKS
// Stands still until `until` is stopped, as a run held at a point of a test does.
void StandStill(const std::stop_token& until) {
    std::mutex lock;
    std::condition_variable_any never;
    std::unique_lock held(lock);
    never.wait(held, until, [] { return false; });
}

// Says "held <point>" on standard output, where the test waits for it, then stands still.
void HeldAt(std::string_view point, const std::stop_token& until) {
    const std::string said = "held " + std::string(point) + "\n";
    [[maybe_unused]] auto written = ::write(STDOUT_FILENO, said.data(), said.size());
    StandStill(until);
}

// A rename that never comes: the write stands still with its temporary file named, as a run killed
// at that moment would leave it.
int NeverRename(const char*, const char*) {
    static constexpr char kPaused[] = "paused\n";
    [[maybe_unused]] auto written = ::write(STDOUT_FILENO, kPaused, sizeof kPaused - 1);
    for (;;) ::pause();
}

// Hidden commands for the tests that run the built program. `__wait` says that it waits, then
// waits for the run's cancellation, as a command waiting on the hub would. `__read <path>` reads a
// file as a long local read does, with a grace long enough that only the run's stop (first signal)
// or the second signal ends it. `__pause-write <path>` writes a file and stands still before the
// rename, where no stop reaches it: only the grace or a second signal ends it. `__list <route>`
// prints every page of a list route in the run's format, as a list command prints it, so the tests
// can read a long list through the built program.
void AddTestHooks(cmdline::Command& root, TreeOptions& options, Shell& shell) {
    // DUVRAN_TEST_HOLD=<point>: the run says "held <point>" on standard output when it comes to
    // that point of a command, and stands still there until it is abandoned; a point where the
    // command looks at the run's stop next until the stop too, as the command would end there: inside
    // a hub request ("bundle-answered", "secret-answered": a write's status in, its body not yet),
    // and a change of config.yaml with the folder's lock held ("saving config.yaml": the file read
    // again, then replaced unless the run was stopped).
    if (auto point = shell.Variable("DUVRAN_TEST_HOLD")) {
        shell.HoldAt = [&shell, point = *point](std::string_view at) {
            if (at != point) return;
            if (!at.ends_with("-answered") && at != "saving config.yaml")
                return HeldAt(point, shell.OnAbandon.Abandoning());
            std::stop_source either;
            const auto end = [&either] { either.request_stop(); };
            const std::stop_callback stopped(shell.Stop(), end);
            const std::stop_callback abandoned(shell.OnAbandon.Abandoning(), end);
            HeldAt(point, either.get_token());
        };
    }
    auto wait = Verb::Named("__wait", "Wait until the run is cancelled.");
    wait->SetHidden(true);
    wait->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&shell](const cmdline::ParseResult&, const cmdline::InvocationSettings&) -> int {
            shell.Out.WriteLine("waiting");
            StandStill(shell.Stop());
            throw OperationCancelled();
        }));
    root.Add(std::move(wait));

    auto read = Verb::Named("__read", "Read a file to its end.");
    read->SetHidden(true);
    auto readPath = Verb::Optional("path", "The file.", Verb::Place::Path);
    read->Add(readPath);
    read->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&shell, readPath](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) -> int {
            shell.Grace = std::chrono::hours(1);
            shell.Out.WriteLine("reading");
            const std::string bytes =
                UserFiles::ReadAllBytes(parse.GetValue(*readPath), std::nullopt, shell.Stop());
            shell.Out.WriteLine(std::to_string(bytes.size()));
            return ExitCodes::kSuccess;
        }));
    root.Add(std::move(read));

    auto pause = Verb::Named("__pause-write", "Write a file and stop before its rename.");
    pause->SetHidden(true);
    auto pausePath = Verb::Optional("path", "The file.", Verb::Place::Path);
    pause->Add(pausePath);
    pause->SetAction(std::make_shared<cmdline::FunctionAction>(
        [pausePath](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) -> int {
            files::WriteFileAtomic(parse.GetValue(*pausePath), "paused: true\n", 0600, NeverRename);
            return ExitCodes::kSuccess;
        }));
    root.Add(std::move(pause));

    auto list = Verb::Named("__list", "Print every row of a list route.");
    auto route = Verb::Optional("route", "The list route.", Verb::Place::Name);
    list->Add(route);
    list->SetHidden(true);
    root.Add(CommandActions::OnServer(list, options, shell,
                                      [route](Session& session, const cmdline::ParseResult& parse) {
                                          return session.ReadAll(
                                              parse.GetValue(*route),
                                              [&session](std::string_view body) {
                                                  session.Shell.Out.WriteLine(body);
                                                  return 0;
                                              },
                                              contracts::RedactAs<json::Value>);
                                      }));
}
const Client::TreeExtension kExtension = AddTestHooks;

// DUVRAN_TEST_HOLD=keyring-<read|write|delete>-<asked|answered>:<entry>: the first keyring call at
// that point that can be stopped says "held <point>" on standard output before it is asked, or once
// the keyring has answered, and stands still there until its stop comes. Held once answered, it then answers
// as a call the stop cut short does (not written, no answer), whatever the keyring did: what a cut keyring
// call leaves the run to make of it.
class HeldKeyring final : public keyring::IKeyring {
  public:
    HeldKeyring(std::unique_ptr<keyring::IKeyring> keyring, std::string point)
        : keyring_(std::move(keyring)), point_(std::move(point)) {}

    keyring::KeyringOutcome Read(std::string_view entry, std::string& key, std::stop_token stop) override {
        Found found;
        return ReadFound(entry, key, found, std::move(stop));
    }
    keyring::KeyringOutcome ReadFound(std::string_view entry, std::string& key, Found& found,
                                      std::stop_token stop) override {
        Hold("read", "asked", entry, stop);
        const keyring::KeyringOutcome outcome = keyring_->ReadFound(entry, key, found, stop);
        if (!Hold("read", "answered", entry, stop)) return outcome;
        key.clear();
        found = {};
        return keyring::KeyringOutcome::NoAnswer;
    }
    bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) override {
        Hold("write", "asked", entry, stop);
        const bool written = keyring_->TryWrite(entry, key, stop);
        return Hold("write", "answered", entry, stop) ? false : written;
    }
    // Never held: a key is put back after the run's stop, which a hold waits for.
    bool TryPutBack(std::string_view entry, std::string_view key, std::string_view place,
                    std::stop_token stop) override {
        return keyring_->TryPutBack(entry, key, place, std::move(stop));
    }
    keyring::KeyringOutcome Delete(std::string_view entry, std::stop_token stop) override {
        Hold("delete", "asked", entry, stop);
        const keyring::KeyringOutcome outcome = keyring_->Delete(entry, stop);
        return Hold("delete", "answered", entry, stop) ? keyring::KeyringOutcome::NoAnswer : outcome;
    }

  private:
    // Whether the call was held here.
    bool Hold(std::string_view operation, std::string_view side, std::string_view entry,
              const std::stop_token& stop) const {
        if (!stop.stop_possible() || stop.stop_requested()) return false;
        const std::string point =
            "keyring-" + std::string(operation) + "-" + std::string(side) + ":" + std::string(entry);
        if (point != point_ || held_.exchange(true)) return false;
        HeldAt(point, stop);
        return true;
    }

    std::unique_ptr<keyring::IKeyring> keyring_;
    std::string point_;
    mutable std::atomic<bool> held_{false};
};

std::unique_ptr<keyring::IKeyring> HoldTheKeyring(std::unique_ptr<keyring::IKeyring> keyring,
                                                  const console::Variables& variables) {
    auto point = Shell::Variable(variables, "DUVRAN_TEST_HOLD");
    if (!point || !point->starts_with("keyring-")) return keyring;
    return std::make_unique<HeldKeyring>(std::move(keyring), std::move(*point));
}
const Shell::KeyringExtension kKeyringExtension = HoldTheKeyring;
#else
const Client::TreeExtension kExtension;
const Shell::KeyringExtension kKeyringExtension;
#endif

}  // namespace

int Program::Main(int argc, char** argv) {
    // Console modes changed for colour are put back however the run ends.
    console::ConsoleColors keeper;
    struct Restore {
        console::ConsoleColors& keeper;
        ~Restore() { keeper.Dispose(); }
    } restore{keeper};
    try {
        console::StandardStreams::KeepStandardDescriptors();
        console::StandardStreams::IgnoreBrokenPipeSignal();
        auto watch = console::InterruptWatch::Install(console::InterruptWatch::CaughtSignals::Keep);
        auto shell = Shell::Process(keeper, watch.get(), kKeyringExtension);
        std::unique_ptr<console::InterruptWatch::Listening> listening;
        if (watch) {
            listening = watch->Listen([&shell = *shell](int signal) {
                // The first asks the action to stop and gives it its grace; a second means the
                // user won't wait for it: the run ends now, what it must not leave behind undone
                // and the terminal put back first. The stop comes first either way, so that no
                // wait of the run (an output that takes nothing) holds the abandon up.
                const bool second = shell.Cancellation.Requested();
                shell.Cancellation.Request(ReasonOf(signal));
                if (second || EndsAtOnce(signal)) shell.AbandonRun(ExitCodeOf(signal));
            });
            // A signal caught while the shell was being made.
            if (int caught = watch->FirstCaught()) {
                shell->Cancellation.Request(ReasonOf(caught));
                if (EndsAtOnce(caught)) shell->AbandonRun(ExitCodeOf(caught));
            }
        }
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return Client::Run(arguments, *shell, kExtension);
    } catch (const std::bad_alloc&) {
        try {
            return Failed(RunRefusals::kOutOfMemoryMessage, ExitCodes::kOutOfMemory);
        } catch (...) {
            return ExitCodes::kOutOfMemory;
        }
    } catch (const std::exception& failure) {
        return Failed(failure.what());
    } catch (...) {
        return Failed("The command failed.");
    }
}

}  // namespace duvran::cli
