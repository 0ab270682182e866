// The question before a dangerous change: its consequences, the question, and the user's answer
// read from standard input; --yes skips it, and a run nobody can answer is refused with the
// command that confirms ahead. A declined question changes nothing and still succeeds.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"

namespace duvran::cli {

struct Confirmation {
    enum class Answer { Accepted, Declined, NoTerminal };

    // Whether the command stops here, and with which exit code (0 when it goes on).
    struct Stop {
        bool Stopped = false;
        int ExitCode = 0;

        friend bool operator==(const Stop&, const Stop&) = default;
    };

    // With `yes`, accepted, and nothing printed; off a terminal, no terminal, and nothing printed.
    // Else the consequences and the question (with " [y/N] ") on standard output, and "y" or "yes"
    // (any letter case, blanks around ignored) accepts; anything else, the empty line and the end
    // of the input decline.
    static Answer Asked(Shell& shell, std::span<const std::string> consequences, std::string_view prompt,
                        bool yes);
    static Answer Ask(Shell& shell, std::string_view consequence, std::string_view prompt, bool yes);
    static Stop Unless(Shell& shell, std::span<const std::string> consequences, std::string_view prompt,
                       bool yes);
    // Accepted goes on; no terminal prints the refusal (exit 2); declined prints "Nothing was
    // changed." on standard error (exit 0).
    static Stop Stopped(Shell& shell, Answer answer);
    // The stronger question: the user types the resource's name, exactly (letter case counts).
    static Stop UnlessNameTyped(Shell& shell, std::string_view consequence, std::string_view prompt,
                                std::string_view name, bool yes);
    // "Can't ask for confirmation: no terminal." with the typed command and " -y".
    static CliError NoTerminal(const Shell& shell);
    // The empty text, "n" and "no", any letter case.
    static bool Declined(std::string_view typed);
    static bool WouldAsk(const Shell& shell, bool yes);
};

}  // namespace duvran::cli
