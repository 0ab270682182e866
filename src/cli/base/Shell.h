// The process context, made once at start: the standard streams, the environment snapshot, the
// terminal flags and colour, the keyring, the configuration and current directories, the command
// line as typed and the run's cancellation. It also owns the one way every error, warning, note
// and suggested command reaches the user, so that all of them share one layout and one colour.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/AnimationTerminal.h"
#include "cli/base/Cancellation.h"
#include "cli/base/CleanUps.h"
#include "cli/base/CliError.h"
#include "cli/base/CommandLines.h"
#include "cli/base/HubWrites.h"
#include "platform/console/ConsoleColour.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/console/Environment.h"
#include "platform/console/Interrupts.h"
#include "platform/console/KeyReader.h"
#include "platform/keyring/Keyring.h"

namespace duvran {
// Held by reference; Clock.h is included where "now" is asked for.
class IClock;
}  // namespace duvran

namespace duvran::cli {

// What a shell is made of: read from the process by Shell::Process, or put together by a test.
struct ShellParts {
    std::unique_ptr<console::TextWriter> Out;
    std::unique_ptr<console::TextWriter> Error;
    std::unique_ptr<console::TextReader> In;
    // Keys read without echo; none when standard input is redirected.
    std::unique_ptr<console::TerminalKeys> Keys;
    // None when the keyring is switched off (DUVRAN_KEYRING=off).
    std::unique_ptr<keyring::IKeyring> SecretStore;
    // None gives a terminal that is no terminal (no size, never prepared).
    std::unique_ptr<animation::IAnimationTerminal> Terminal;
    console::Variables Variables;
    std::string ConfigDirectory;
    std::string CurrentDirectory;
    bool InputIsTerminal = false;
    bool OutputIsTerminal = false;
    bool ErrorIsTerminal = false;
    bool ColorOut = false;
    bool ColorError = false;
    // The machine's clock when none.
    const IClock* Clock = nullptr;
    // What the run's timed waits (retries, following a deployment) wait and measure on; the
    // steady clock when none.
    animation::IWaitClock* Wait = nullptr;
};

class Shell {
  private:
    ShellParts parts_;  // first: the members below refer into it

  public:
    // The parts must hold the three streams.
    explicit Shell(ShellParts parts);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // What a build for the tests that run the program puts around the keyring it asks, given the
    // environment; nothing in any other build.
    using KeyringExtension = std::function<std::unique_ptr<keyring::IKeyring>(
        std::unique_ptr<keyring::IKeyring> keyring, const console::Variables& variables)>;

    // The context of this process. With the run's watch of Ctrl+C, the terminal listens to it.
    static std::unique_ptr<Shell> Process(console::ConsoleColors& keeper, console::InterruptWatch* watch,
                                          const KeyringExtension& keyringExtension = {});

    console::TextWriter& Out;
    console::TextWriter& Error;
    console::TextReader& In;
    // Reads one key without echo; null when standard input is redirected.
    console::TerminalKeys* const Keys;
    // The command line as typed: "duvran" until a line has parsed; then set by the runner just
    // before the action runs.
    std::string TypedLine = "duvran";
    // Where in the typed line an option added to it is still read as one: the offset of its lone
    // "--", or npos (the end) when it has none. Set with it.
    std::size_t TypedOptionsEnd = std::string::npos;
    // The typed line with the options added where the parser reads them as options.
    std::string TypedLineWith(std::string_view options) const {
        return CommandLines::WithOptions(TypedLine, TypedOptionsEnd, options);
    }
    keyring::IKeyring* const SecretStore;
    // Every environment variable at start; the whole run reads this, never the live environment.
    const console::Variables& Variables;
    animation::IAnimationTerminal& Terminal;
    const std::string& ConfigDirectory;
    const std::string& CurrentDirectory;
    // Standard output and standard input are both terminals.
    const bool Interactive;
    const bool OutputIsTerminal;
    const bool ErrorIsTerminal;
    const bool ColorOut;
    const bool ColorError;
    // Set by the runner when --no-color was given.
    bool NoColor = false;
    // Set by a command once the change it makes on this machine is saved, so that output that fails
    // after it is not taken for a change that failed.
    bool ChangeSaved = false;
    // What the run's writes to the hub came to, kept by every hub client the run makes.
    HubWrites Writes;
    const IClock& Clock;
    animation::IWaitClock& Wait;

    // Ctrl+C and termination requests stop it; every wait of the run watches its token.
    RunCancellation Cancellation;
    std::stop_token Stop() const { return Cancellation.Token(); }
    // How long an action may still run once the run is cancelled, and what ends the process when
    // it runs longer: by default the process exits with the code, at once.
    std::chrono::milliseconds Grace{15'000};
    std::function<void(int exitCode)> Abandon;
    // What an abandoned run undoes before the process ends: the output's cut line, a prompt's line
    // and the terminal's mode, the animation's cursor, a run's folder and the programs it started,
    // a change of the contexts half made, a key stored for a context config.yaml doesn't hold yet, a
    // site bundle half written.
    CleanUps OnAbandon;
    // A point where a test of the built program holds the run, set only by the hidden hooks of a
    // build for those tests (empty otherwise): the run stands still there until it is abandoned.
    std::function<void(std::string_view point)> HoldAt;
    // What a way out of the run (Ctrl+C, a termination request, a hang-up, Ctrl+\\) says once a
    // change of the run was made or may have been, whatever the command: the run's runner holds the
    // step that says it (StoppedWords), and a command names here, through that step's While, what
    // the stop leaves and the commands for it. Not said when the command told how the stop left
    // things itself (StopTold), as every failure said once the stop came does.
    struct StoppedAfterWriting {
        std::vector<std::string> Lines;
        std::vector<Fix> Fixes;
    };
    StoppedAfterWriting Stopped;
    CleanUps::Held StoppedWords;
    // The run told how its stop left things: Fail said a failure once the stop was requested, or a
    // command said where what it started goes on.
    bool StopTold = false;
    // Names what a stop from now on leaves, with the step held still; OperationCancelled once the
    // run is abandoned.
    void StopLeaves(std::vector<std::string> lines, std::vector<Fix> fixes);
    // Ends a run that won't wait any longer: its stop, the clean-ups of OnAbandon, then Abandon.
    void AbandonRun(int exitCode);
    // Ends the line that a stop cut short on either stream, before the next words.
    void EndCutLines();

    // The value when the variable is set and not empty.
    static std::optional<std::string> Variable(const console::Variables& variables, std::string_view name);
    std::optional<std::string> Variable(std::string_view name) const { return Variable(Variables, name); }
    // False only when DUVRAN_KEYRING is "off", ignoring letter case.
    static bool SecretStoreAllowed(const console::Variables& variables);
    // APPDATA (any letter case) when set, else XDG_CONFIG_HOME, else the home folder's .config;
    // then "duvran".
    static std::string ConfigurationDirectory(const console::Variables& variables);

    // Whether colour may be written to that writer: never after --no-color, and only to the
    // standard output or error when each allows it.
    bool Colors(const console::TextWriter& writer) const;
    // The label's trailing blanks unpainted and the rest in its colour; unchanged without colour.
    static std::string Painted(std::string_view label, bool colour);
    // The columns help text may fill: the window's width on a terminal, else unlimited.
    int OutputWidth() const;

    static constexpr std::string_view kError = "error: ";
    static constexpr std::string_view kWarning = "warning: ";
    static constexpr std::string_view kNote = "note: ";

    // The hub's refusal of the run's key, and the lead-in of the fix it carries: a new login.
    static constexpr std::string_view kKeyRejected = "API key not accepted.";
    static constexpr std::string_view kLogInAgain = "To log in again, run:";

    // Prints the error with the label "error: " and gives its exit code, also when standard error
    // cannot take it. A rejected key that DUVRAN_API_KEY gave says so, and the fix that creates a
    // key stands where a new login would: every other line and fix of the error stays. After a
    // change of the run (Writes.Made), the error is said as HubWrites::AfterWriting words it.
    int Fail(const CliError& error);
    void Warn(std::string_view message, const std::vector<Fix>& fixes = {});
    // On standard error: the painted label and the message, then the commands, the extra lines and
    // the fixes, indented by the label's width; every outside text made terminal-safe.
    void Labelled(std::string_view label, std::string_view message, const std::vector<std::string>& commands,
                  const std::vector<std::string>& extra, const std::vector<Fix>& fixes);
    // One terminal-safe line on standard error, its leading label painted when colour is allowed.
    void Note(std::string_view text);
    // An empty line, the lead-in with its ':', then each command on its own line, bold when colour
    // is allowed on the writer.
    void Suggest(console::TextWriter& writer, std::string_view leadIn,
                 const std::vector<std::string>& commands);

    struct SaidParts {
        std::string Message;
        std::vector<std::string> Commands;
        std::vector<std::string> Extra;
    };
    // A text of several lines as a message: the first line, then commands when it ends with ':',
    // else extra lines.
    static SaidParts Said(std::string_view text);

  private:
    // The output's cut line is ended when the run ends, however it ends.
    CleanUps::Held cutLines_;
};

}  // namespace duvran::cli
