/*
 * Gathers what a run needs from the process and words what it tells the user. Process fills a
 * ShellParts, the constructor completes it and binds the public references to it, and only then
 * are the streams and the terminal tied to the run's stop token. Errors and warnings meet in
 * Labelled, while Note writes single lines; both make the text visible before painting it and end
 * a cut line before writing. AbandonRun is the way out when the run can't be waited for: it
 * requests the stop, runs the clean-ups and ends the process.
 */
#include "cli/base/Shell.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "cli/base/ConsoleTerminal.h"
#include "cli/base/TerminalText.h"
#include "platform/console/TerminalDetect.h"
#include "platform/console/TerminalWidth.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kBold = "1";

// Runs while parts_ is being initialised, before a reference is bound, so a missing stream throws
// here instead of being dereferenced in the constructor's list.
ShellParts Completed(ShellParts parts) {
    if (!parts.Out || !parts.Error || !parts.In)
        throw std::invalid_argument("a shell needs its three streams");
    if (!parts.Terminal) {
        // The constructor binds Terminal to *parts_.Terminal, so there must be an object even when
        // no terminal was given.
        parts.Terminal =
            std::make_unique<animation::ConsoleTerminal>(-1, -1, animation::SteadyWaitClock::Instance());
    }
    return parts;
}

// The codes are bold red, bold yellow and, for any other label, bold cyan. The label must come
// whole, with its trailing blank: "error:" without it would not match kError.
std::string_view ColourOf(std::string_view label) {
    if (label == Shell::kError) return "1;31";
    if (label == Shell::kWarning) return "1;33";
    return "1;36";
}

// The ':' is looked for after the text was made visible, so "To log in again, run:" keeps its one
// colon and "Try" becomes "Try:".
std::string LeadIn(std::string_view leadIn) {
    std::string text = TerminalText::Visible(leadIn);
    if (!text.ends_with(':')) text.push_back(':');
    return text;
}

// An empty HOME counts as unset. The user database is asked next, and its string is copied at the
// return because getpwuid's storage may be overwritten by a later call. The current folder is the
// last resort.
std::string HomeFolder(const console::Variables& variables) {
    if (auto home = Shell::Variable(variables, "HOME")) return *home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return ".";
}

}  // namespace

// Members are initialised in the order they are declared, so parts_ must stay first in the class:
// the references and raw pointers below it point into it. That is also why a shell is neither
// copied nor moved.
Shell::Shell(ShellParts parts)
    : parts_(Completed(std::move(parts))),
      Out(*parts_.Out),
      Error(*parts_.Error),
      In(*parts_.In),
      Keys(parts_.Keys.get()),
      SecretStore(parts_.SecretStore.get()),
      Variables(parts_.Variables),
      Terminal(*parts_.Terminal),
      ConfigDirectory(parts_.ConfigDirectory),
      CurrentDirectory(parts_.CurrentDirectory),
      Interactive(parts_.OutputIsTerminal && parts_.InputIsTerminal),
      OutputIsTerminal(parts_.OutputIsTerminal),
      ErrorIsTerminal(parts_.ErrorIsTerminal),
      ColorOut(parts_.ColorOut),
      ColorError(parts_.ColorError),
      Clock(parts_.Clock != nullptr ? *parts_.Clock : SystemClock::Instance()),
      Wait(parts_.Wait != nullptr ? *parts_.Wait : animation::SteadyWaitClock::Instance()) {
    // What the terminal shows and its mode are put back by the clean-ups, which run first.
    Abandon = [](int exitCode) { std::_Exit(exitCode); };
    // The clean-up captures this, so it must not outlive the shell; cutLines_ is the shell's own
    // hold on it.
    cutLines_ = OnAbandon.Add([this] { return CleanUps::Step([this] { EndCutLines(); }); });
}

std::unique_ptr<Shell> Shell::Process(console::ConsoleColors& keeper, console::InterruptWatch* watch,
                                      const KeyringExtension& keyringExtension) {
    ShellParts parts;
    parts.Variables = console::ReadEnvironment();
    auto streams = console::StandardStreams::Open();
    // These references are taken before the pointers are moved into parts, which keeps them only
    // as TextWriter. Moving a unique_ptr leaves the object where it is, so they still hold for the
    // StopWith calls at the end; the terminal below is handled the same way.
    console::StreamWriter& out = *streams.Out;
    console::StreamWriter& error = *streams.Error;
    parts.Out = std::move(streams.Out);
    parts.Error = std::move(streams.Error);
    parts.In = std::move(streams.In);
    parts.InputIsTerminal = console::IsTerminal(console::StandardStream::Input);
    parts.OutputIsTerminal = console::IsTerminal(console::StandardStream::Output);
    parts.ErrorIsTerminal = console::IsTerminal(console::StandardStream::Error);
    // The choice needs the two terminal flags, so it comes after they are read.
    const auto colours =
        console::ChooseColours(parts.Variables, parts.OutputIsTerminal, parts.ErrorIsTerminal, keeper);
    parts.ColorOut = colours.Out;
    parts.ColorError = colours.Error;
    if (parts.InputIsTerminal) {
        parts.Keys = std::make_unique<console::TerminalKeys>(STDIN_FILENO);
        if (watch != nullptr) parts.Keys->FollowJobControl(*watch);
    }
    if (SecretStoreAllowed(parts.Variables))
        parts.SecretStore = std::make_unique<keyring::SecretServiceKeyring>();
    // The extension wraps a keyring that exists, so DUVRAN_KEYRING=off leaves no keyring with an
    // extension either.
    if (parts.SecretStore && keyringExtension)
        parts.SecretStore = keyringExtension(std::move(parts.SecretStore), parts.Variables);
    auto terminal = std::make_unique<animation::ConsoleTerminal>(watch);
    animation::ConsoleTerminal& console = *terminal;
    parts.Terminal = std::move(terminal);
    parts.ConfigDirectory = ConfigurationDirectory(parts.Variables);
    parts.CurrentDirectory = files::CurrentDirectory();
    // The stop token belongs to the shell's Cancellation, so the streams and the terminal can be
    // tied to it only once the shell exists.
    auto shell = std::make_unique<Shell>(std::move(parts));
    // Output that the terminal or the reader does not take ends on the run's first Ctrl+C.
    out.StopWith(shell->Stop());
    error.StopWith(shell->Stop());
    console.StopWith(shell->Stop());
    return shell;
}

void Shell::AbandonRun(int exitCode) {
    // Every wait of the run ends first, so that no step waits for a run that still goes on.
    if (!Cancellation.Requested()) Cancellation.Request(RunCancellation::Reason::Termination);
    // What the run was still busy undoing when the abandon could wait no longer is the user's to
    // clear up: said, so that nothing is left behind unknown.
    for (const std::string& left : OnAbandon.RunAll()) {
        // A warning that can't be written must not keep the remaining ones from being tried, nor
        // the process from ending.
        try {
            Warn("The run ended before this was undone: " + left + ".");
        } catch (...) {
        }
    }
    // By default this is std::_Exit, which runs no destructors and no exit handlers, so whatever
    // has to be undone must be done before this line.
    Abandon(exitCode);
}

void Shell::EndCutLines() {
    Out.EndCutLine();
    Error.EndCutLine();
}

std::optional<std::string> Shell::Variable(const console::Variables& variables, std::string_view name) {
    auto found = variables.find(name);
    if (found == variables.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

bool Shell::SecretStoreAllowed(const console::Variables& variables) {
    auto found = variables.find("DUVRAN_KEYRING");
    return found == variables.end() || !text::EqualsIgnoreCase(found->second, "off");
}

// The loop compares names one by one because APPDATA counts in any letter case, which an exact
// lookup would miss. With neither APPDATA nor XDG_CONFIG_HOME set, a HOME of /home/u gives
// /home/u/.config/duvran.
std::string Shell::ConfigurationDirectory(const console::Variables& variables) {
    for (const auto& [name, value] : variables) {
        if (!value.empty() && text::EqualsIgnoreCase(name, "APPDATA"))
            return files::JoinPath(value, "duvran");
    }
    if (auto config = Variable(variables, "XDG_CONFIG_HOME")) return files::JoinPath(*config, "duvran");
    return files::JoinPath(files::JoinPath(HomeFolder(variables), ".config"), "duvran");
}

// Writers are told apart by address, so one that is neither Out nor Error gets no colour, whatever
// it writes to.
bool Shell::Colors(const console::TextWriter& writer) const {
    if (NoColor) return false;
    if (&writer == &Out) return ColorOut;
    if (&writer == &Error) return ColorError;
    return false;
}

std::string Shell::Painted(std::string_view label, bool colour) {
    if (!colour) return std::string(label);
    // For "error: " end goes from 7 to 6: "error:" is painted and the blank follows unpainted. A
    // label of blanks alone stops at 0.
    std::size_t end = label.size();
    while (end > 0 && label[end - 1] == ' ') --end;
    return console::TerminalColor::Paint(ColourOf(label), label.substr(0, end)) +
           std::string(label.substr(end));
}

int Shell::OutputWidth() const {
    if (!OutputIsTerminal) return console::kUnlimitedWidth;
    // The size is asked anew at each call, so a resized window counts. A width of 0 or less means
    // it isn't known.
    const int width = Terminal.Size().Width;
    return width > 0 ? width : console::kUnlimitedWidth;
}

void Shell::StopLeaves(std::vector<std::string> lines, std::vector<Fix> fixes) {
    // Moves the arguments out, so it may run once only; each path below calls it at most once.
    const auto name = [&] { Stopped = {std::move(lines), std::move(fixes)}; };
    if (!StoppedWords) {
        name();
        return;
    }
    // A runner's step that says these words may be running on the way out, so the change is made
    // through While. When that refuses, the exception keeps the command from going on.
    if (!StoppedWords.While(name)) throw OperationCancelled();
}

int Shell::Fail(const CliError& given) {
    // What follows tells the user how the stop left things, so the runner need not say it again.
    if (Stop().stop_requested()) StopTold = true;
    // Once a change of the run was made, or may have been, no failure says nothing was written or
    // that the whole command should run again.
    const CliError error = Writes.Made() ? HubWrites::AfterWriting(given) : given;
    static const std::vector<std::string> none;
    static const std::vector<Fix> noFixes;
    const auto& commands = error.Commands ? *error.Commands : none;
    const auto& fixes = error.Fixes ? *error.Fixes : noFixes;
    // A copy, because a line may be added to it below.
    std::vector<std::string> extra = error.Extra ? *error.Extra : none;
    // Standard error may be closed, full or a pipe whose reader has gone: the refusal then goes
    // unprinted, but its exit code still tells a script what happened.
    try {
        if (error.Message == kKeyRejected && Variable("DUVRAN_API_KEY")) {
            extra.emplace_back("The key comes from DUVRAN_API_KEY. Set it to a valid key.");
            // A login doesn't change the key the environment gives, so creating one is the fix. What
            // the error says besides (a change applied, what is left and the command for it) is the
            // way on from a write already made, and stays.
            const Fix create{"To create one, run:", "duvran apikey create --name <name> --user <email>"};
            std::vector<Fix> kept;
            bool placed = false;
            // Puts the new fix where the first login stood and drops further logins: login, X
            // becomes create, X. Where no login was found, it goes in front, so that X alone also
            // becomes create, X.
            for (const Fix& fix : fixes) {
                if (fix.LeadIn != kLogInAgain) {
                    kept.push_back(fix);
                } else if (!placed) {
                    kept.push_back(create);
                    placed = true;
                }
            }
            if (!placed) kept.insert(kept.begin(), create);
            Labelled(kError, error.Message, commands, extra, kept);
        } else {
            Labelled(kError, error.Message, commands, extra, fixes);
        }
    } catch (const std::exception&) {
    }
    // Reached whether or not the message could be printed.
    return error.ExitCode;
}

void Shell::Warn(std::string_view message, const std::vector<Fix>& fixes) {
    Labelled(kWarning, message, {}, {}, fixes);
}

// Builds the whole message as one string. For "error: " the indent is 7 blanks, so extra lines and
// lead-ins start under the message and commands two columns further in. The indent is taken from
// the bare label, since paint adds bytes that fill no column.
void Shell::Labelled(std::string_view label, std::string_view message,
                     const std::vector<std::string>& commands, const std::vector<std::string>& extra,
                     const std::vector<Fix>& fixes) {
    const bool colour = Colors(Error);
    const auto command = [colour](std::string_view text) {
        // Made visible first and painted after; the other way round, the colour's own escape codes
        // would be written out as text.
        std::string visible = TerminalText::Visible(text);
        return colour ? console::TerminalColor::Paint(kBold, visible) : visible;
    };
    const std::string indent(label.size(), ' ');
    std::string lines = Painted(label, colour);
    lines.append(TerminalText::Visible(message)).push_back('\n');
    for (const auto& each : commands) lines.append(indent).append("  ").append(command(each)).push_back('\n');
    for (const auto& line : extra) lines.append(indent).append(TerminalText::Visible(line)).push_back('\n');
    for (const auto& fix : fixes) {
        lines.append(indent).append(LeadIn(fix.LeadIn)).push_back('\n');
        lines.append(indent).append("  ").append(command(fix.Command)).push_back('\n');
    }
    // One write, so that no other thread's line comes between the lines of one message.
    EndCutLines();
    Error.Write(lines);
}

void Shell::Note(std::string_view text) {
    // A line feed inside the text is written out as \n here, which keeps the note on one line.
    // Painting follows for the same reason as in Labelled.
    std::string line = TerminalText::Visible(text);
    if (Colors(Error)) {
        for (auto label : {kError, kWarning, kNote}) {
            if (line.starts_with(label)) {
                line = Painted(label, true) + line.substr(label.size());
                break;
            }
        }
    }
    EndCutLines();
    Error.WriteLine(line);
}

// The caller picks the writer, and Colors decides for that one, so commands are bold only on an
// output that allows it.
void Shell::Suggest(console::TextWriter& writer, std::string_view leadIn,
                    const std::vector<std::string>& commands) {
    const bool colour = Colors(writer);
    std::string lines = "\n" + LeadIn(leadIn) + "\n";
    for (const auto& each : commands) {
        std::string visible = TerminalText::Visible(each);
        lines.append("  ")
            .append(colour ? console::TerminalColor::Paint(kBold, visible) : visible)
            .push_back('\n');
    }
    writer.Write(lines);
}

Shell::SaidParts Shell::Said(std::string_view text) {
    SaidParts said;
    // A line alone can't tell that it lies inside a private key, which is withheld while it is whole.
    const std::string whole = TerminalText::Withheld(text);
    // The pieces below are cut from this string, so `whole` must live until they have been copied.
    text = whole;
    std::vector<std::string> pieces;
    // Splits at line feeds and drops the carriage returns before them: "Run:\r\na\nb" gives
    // "Run:", "a" and "b". Empty text still gives one empty piece, so front() below is valid.
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        while (piece.ends_with('\r')) piece.remove_suffix(1);
        pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    said.Message = std::move(pieces.front());
    // In that example the message ends with ':', so "a" and "b" become commands; after "Failed"
    // they would be extra lines.
    auto& rest = said.Message.ends_with(':') ? said.Commands : said.Extra;
    rest.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    return said;
}

}  // namespace duvran::cli
