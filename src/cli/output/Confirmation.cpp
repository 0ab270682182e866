#include "cli/output/Confirmation.h"

#include "cli/base/CleanUps.h"
#include "cli/base/TerminalText.h"
#include "cli/output/HiddenInput.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kNothingChanged = "Nothing was changed.";

void EndPromptLine(Shell& shell) {
    try {
        shell.Out.WriteLine();
    } catch (...) {
    }
}

// Writes the prompt, then reads one line of the answer, blanks cut from both ends; the end of the
// input is the empty answer. However the run ends while the question waits (a Ctrl+C, an abandon,
// the end of the input, Ctrl+D, which the terminal does not echo), the prompt's line is ended, so
// that what follows, or the shell's next prompt, starts on a line of its own; an answer's Enter
// ends it on the terminal.
std::string AnswerLine(Shell& shell, const std::string& prompt) {
    CleanUps::Held line = shell.OnAbandon.Add([&shell, &prompt] {
        shell.Out.Write(prompt);
        return CleanUps::Step([&shell] { EndPromptLine(shell); });
    });
    const std::optional<std::string> answer = HiddenInput::ReadLine(shell.In, shell.Stop());
    if (!shell.In.LastLineMetTheEnd()) line.GiveUp();
    line.Run();
    return answer ? std::string(text::Trim(*answer)) : std::string();
}

}  // namespace

Confirmation::Answer Confirmation::Asked(Shell& shell, std::span<const std::string> consequences,
                                         std::string_view prompt, bool yes) {
    if (yes) return Answer::Accepted;
    if (!shell.Interactive) return Answer::NoTerminal;
    for (const auto& consequence : consequences) shell.Out.WriteLine(TerminalText::Visible(consequence));
    const std::string typed = AnswerLine(shell, TerminalText::Visible(prompt) + " [y/N] ");
    const bool accepted = text::EqualsIgnoreCase(typed, "y") || text::EqualsIgnoreCase(typed, "yes");
    return accepted ? Answer::Accepted : Answer::Declined;
}

Confirmation::Answer Confirmation::Ask(Shell& shell, std::string_view consequence, std::string_view prompt,
                                       bool yes) {
    const std::string consequences[] = {std::string(consequence)};
    return Asked(shell, consequences, prompt, yes);
}

Confirmation::Stop Confirmation::Unless(Shell& shell, std::span<const std::string> consequences,
                                        std::string_view prompt, bool yes) {
    return Stopped(shell, Asked(shell, consequences, prompt, yes));
}

Confirmation::Stop Confirmation::Stopped(Shell& shell, Answer answer) {
    switch (answer) {
        case Answer::Accepted:
            return {};
        case Answer::NoTerminal:
            return {true, shell.Fail(NoTerminal(shell))};
        case Answer::Declined:
            break;
    }
    shell.Error.WriteLine(kNothingChanged);
    return {true, ExitCodes::kSuccess};
}

Confirmation::Stop Confirmation::UnlessNameTyped(Shell& shell, std::string_view consequence,
                                                 std::string_view prompt, std::string_view name, bool yes) {
    if (yes) return {};
    if (!shell.Interactive) return Stopped(shell, Answer::NoTerminal);
    shell.Out.WriteLine(TerminalText::Visible(consequence));
    const std::string typed = AnswerLine(shell, TerminalText::Visible(prompt) + " ");
    if (typed == name) return {};
    if (Declined(typed)) return Stopped(shell, Answer::Declined);
    shell.Error.WriteLine(TerminalText::Visible("'" + typed + "' doesn't match '" + std::string(name) +
                                                "'. " + std::string(kNothingChanged)));
    return {true, ExitCodes::kUsage};
}

CliError Confirmation::NoTerminal(const Shell& shell) {
    return CliError(ExitCodes::kUsage, "Can't ask for confirmation: no terminal.", std::nullopt,
                    std::vector<Fix>{{"To confirm, run:", shell.TypedLineWith("-y")}});
}

bool Confirmation::Declined(std::string_view typed) {
    return typed.empty() || text::EqualsIgnoreCase(typed, "n") || text::EqualsIgnoreCase(typed, "no");
}

bool Confirmation::WouldAsk(const Shell& shell, bool yes) {
    return shell.Interactive && !yes;
}

}  // namespace duvran::cli
