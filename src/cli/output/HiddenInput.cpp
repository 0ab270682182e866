#include "cli/output/HiddenInput.h"

#include "cli/base/Cancellation.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

void RemoveLastCharacter(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    text.resize(end > 0 ? end - 1 : 0);
}

// C0 (TAB included), DEL and C1.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<std::string> HiddenInput::ReadKeys(const std::function<console::KeyRead()>& readKey) {
    std::string typed;
    for (;;) {
        console::KeyRead read = readKey();
        if (read.Status == console::KeyStatus::Cancelled) {
            throw OperationCancelled();
        }
        if (read.Status == console::KeyStatus::Ended) return std::nullopt;
        const console::Key& key = read.Pressed;
        switch (key.Kind) {
            case console::KeyKind::Enter:
                return typed;
            case console::KeyKind::Backspace:
                RemoveLastCharacter(typed);
                break;
            case console::KeyKind::Character:
                if (!IsControl(key.Character)) text::AppendUtf8(typed, key.Character);
                break;
            case console::KeyKind::Other:
                break;
        }
    }
}

std::optional<std::string> HiddenInput::ReadLine(console::TextReader& in, std::stop_token stop) {
    try {
        auto line = in.ReadLine(stop);
        ThrowIfCancelled(stop);  // a Ctrl+C that came with the line end still ends the run
        return line;
    } catch (const console::ReadStopped&) {
        throw OperationCancelled();
    }
}

std::optional<std::string> HiddenInput::ReadAsTyped(Shell& shell, std::string_view prompt) {
    return ReadAsTyped(
        Streams{shell.Out, shell.Error, shell.In, shell.OutputIsTerminal, shell.Keys, &shell.OnAbandon}, prompt,
        shell.Stop());
}

std::optional<std::string> HiddenInput::ReadAsTyped(const Streams& streams, std::string_view prompt,
                                                    std::stop_token stop) {
    if (!streams.Keys) return ReadLine(streams.In, stop);

    console::TextWriter& writer = streams.OutputIsTerminal ? streams.Out : streams.Error;
    CleanUps own;
    CleanUps& cleanUps = streams.OnAbandon != nullptr ? *streams.OnAbandon : own;
    std::optional<console::TerminalKeys::Quiet> quiet;
    // The Enter key is not echoed: the prompt's line is ended, and the terminal's mode put back,
    // however the reading ends, an abandoned run's included (a failure to end the line is then
    // swallowed: the reason the reading ended matters more).
    CleanUps::Held shown = cleanUps.Add([&]() -> CleanUps::Step {
        // Quiet before the prompt shows: a key typed the moment it shows is never echoed.
        quiet.emplace(streams.Keys->KeepQuiet());
        const auto step = [keys = streams.Keys, &writer] {
            keys->RestoreMode();
            writer.WriteLine();
        };
        try {
            writer.Write(prompt);
        } catch (...) {
            // The reason the reading ended matters more than a failure to end the line.
            try {
                step();
            } catch (...) {
            }
            throw;
        }
        return step;
    }, "the terminal's mode, with echo off");
    std::optional<std::string> typed = ReadKeys([&] { return streams.Keys->ReadKey(stop); });
    shown.Run();
    return typed;
}

}  // namespace duvran::cli
