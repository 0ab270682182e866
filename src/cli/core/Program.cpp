#include "cli/core/Program.h"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/core/Client.h"

#ifdef DUVRAN_TEST_HOOKS
#include <condition_variable>
#include <mutex>

#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#endif

namespace duvran::cli {

namespace {

RunCancellation::Reason ReasonOf(int signal) {
    return signal == SIGTERM ? RunCancellation::Reason::Termination : RunCancellation::Reason::Interrupt;
}

// The last word when even the shell could not be made: straight to the descriptor.
int Failed(std::string_view message) {
    std::string line = "error: " + TerminalText::Visible(message) + "\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
    return ExitCodes::kRefused;
}

#ifdef DUVRAN_TEST_HOOKS
// A hidden command for the tests that run the built program: it says that it waits, then waits
// for the run's cancellation, as a command waiting on the hub would.
void AddTestHooks(cmdline::Command& root, TreeOptions& options, Shell& shell) {
    auto wait = Verb::Named("__wait", "Wait until the run is cancelled.");
    wait->SetHidden(true);
    wait->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&shell](const cmdline::ParseResult&, const cmdline::InvocationSettings&) -> int {
            shell.Out.WriteLine("waiting");
            std::mutex lock;
            std::condition_variable_any never;
            std::unique_lock held(lock);
            never.wait(held, shell.Stop(), [] { return false; });
            throw OperationCancelled();
        }));
    root.Add(std::move(wait));

    // Every page of a list route, printed in the run's format as a list command prints it, so the
    // tests can read a long list through the built program.
    auto list = Verb::Named("__list", "Print every row of a list route.");
    auto route = Verb::Optional("route", "The list route.");
    list->Add(route);
    list->SetHidden(true);
    root.Add(CommandActions::OnServer(
        list, options, shell, [route](Session& session, const cmdline::ParseResult& parse) {
            return session.ReadAll(parse.GetValue(*route), [&session](std::string_view body) {
                session.Shell.Out.WriteLine(body);
                return 0;
            });
        }));
}
const Client::TreeExtension kExtension = AddTestHooks;
#else
const Client::TreeExtension kExtension;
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
        console::StandardStreams::IgnoreBrokenPipeSignal();
        auto watch = console::InterruptWatch::Install(console::InterruptWatch::CaughtSignals::Keep);
        auto shell = Shell::Process(keeper, watch.get());
        std::unique_ptr<console::InterruptWatch::Listening> listening;
        if (watch) {
            listening = watch->Listen([&cancellation = shell->Cancellation](int signal) {
                cancellation.Request(ReasonOf(signal));
            });
            // A signal caught while the shell was being made.
            if (int caught = watch->FirstCaught()) shell->Cancellation.Request(ReasonOf(caught));
        }
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return Client::Run(arguments, *shell, kExtension);
    } catch (const std::exception& failure) {
        return Failed(failure.what());
    } catch (...) {
        return Failed("The command failed.");
    }
}

}  // namespace duvran::cli
