// Reading a secret (an API key, a secret's value) as the user types it, without echo; or one line
// of redirected input, without a prompt.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CleanUps.h"
#include "cli/base/Shell.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/console/KeyReader.h"

namespace duvran::cli {

struct HiddenInput {
    // What the reading needs of the process context.
    struct Streams {
        console::TextWriter& Out;
        console::TextWriter& Error;
        console::TextReader& In;
        bool OutputIsTerminal = false;
        // Present only when standard input is a terminal.
        console::TerminalKeys* Keys = nullptr;
        // The run's, so that an abandoned run ends the prompt's line and puts the mode back too.
        CleanUps* OnAbandon = nullptr;
    };

    // With keys: the prompt (on standard output when it is a terminal, else on standard error),
    // the keys up to Enter, then one line end on the same writer. Without keys: one line of standard
    // input and no prompt. None at the end of the input. A cancellation of the run ends the reading
    // with OperationCancelled, after the terminal mode is restored and the line ended.
    static std::optional<std::string> ReadAsTyped(const Streams& streams, std::string_view prompt,
                                                  std::stop_token stop = {});
    // The same on the shell's streams and keys, within the run's cancellation.
    static std::optional<std::string> ReadAsTyped(Shell& shell, std::string_view prompt);

    // One line of standard input, within the run's cancellation: a stop while it waits ends the
    // reading with OperationCancelled. None at the end of the input.
    static std::optional<std::string> ReadLine(console::TextReader& in, std::stop_token stop);

    // Keys until Enter: Backspace removes the last character, a key whose character is not a
    // control character is kept, every other key is ignored. None when the keys end first.
    static std::optional<std::string> ReadKeys(const std::function<console::KeyRead()>& readKey);
};

}  // namespace duvran::cli
