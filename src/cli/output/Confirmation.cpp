#include "cli/output/Confirmation.h"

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

// One line of the answer, blanks cut from both ends; the end of the input is the empty answer. A
// Ctrl+C while the question waits ends the run (OperationCancelled) with the prompt's line ended,
// so the shell's next prompt starts on a line of its own; so does the end of the input (Ctrl+D),
// which the terminal does not echo, so that what follows starts on a line of its own.
std::string AnswerLine(Shell& shell) {
    std::optional<std::string> line;
    try {
        line = HiddenInput::ReadLine(shell.In, shell.Stop());
    } catch (const OperationCancelled&) {
        EndPromptLine(shell);
        throw;
    }
    if (shell.In.LastLineMetTheEnd()) EndPromptLine(shell);
    return line ? std::string(text::Trim(*line)) : std::string();
}

}  // namespace

Confirmation::Answer Confirmation::Asked(Shell& shell, std::span<const std::string> consequences,
                                         std::string_view prompt, bool yes) {
    if (yes) return Answer::Accepted;
    if (!shell.Interactive) return Answer::NoTerminal;
    for (const auto& consequence : consequences) shell.Out.WriteLine(TerminalText::Visible(consequence));
    shell.Out.Write(TerminalText::Visible(prompt) + " [y/N] ");
    const std::string typed = AnswerLine(shell);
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
    shell.Out.Write(TerminalText::Visible(prompt) + " ");
    const std::string typed = AnswerLine(shell);
    if (typed == name) return {};
    if (Declined(typed)) return Stopped(shell, Answer::Declined);
    shell.Error.WriteLine(TerminalText::Visible("'" + typed + "' doesn't match '" + std::string(name) +
                                                "'. " + std::string(kNothingChanged)));
    return {true, ExitCodes::kUsage};
}

CliError Confirmation::NoTerminal(const Shell& shell) {
    return CliError(ExitCodes::kUsage, "Can't ask for confirmation: no terminal.", std::nullopt,
                    std::vector<Fix>{{"To confirm, run:", shell.TypedLine + " -y"}});
}

bool Confirmation::Declined(std::string_view typed) {
    return typed.empty() || text::EqualsIgnoreCase(typed, "n") || text::EqualsIgnoreCase(typed, "no");
}

bool Confirmation::WouldAsk(const Shell& shell, bool yes) {
    return shell.Interactive && !yes;
}

}  // namespace duvran::cli
