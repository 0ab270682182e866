#include "cli/output/HiddenInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <vector>

#include "support/PseudoTerminal.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using console::Key;
using console::KeyKind;
using console::KeyRead;
using console::KeyStatus;

std::function<KeyRead()> Script(std::vector<KeyRead> keys) {
    auto next = std::make_shared<std::size_t>(0);
    return [keys = std::move(keys), next] {
        return *next < keys.size() ? keys[(*next)++] : KeyRead{KeyStatus::Ended, {}};
    };
}

KeyRead Typed(char32_t c) {
    return {KeyStatus::Read, Key{KeyKind::Character, c}};
}
KeyRead Pressed(KeyKind kind) {
    return {KeyStatus::Read, Key{kind, 0}};
}

TEST(HiddenInput, KeysEditTheTextUntilEnter) {
    struct Case {
        const char* name;
        std::vector<KeyRead> keys;
        std::optional<std::string> text;
    } cases[] = {
        {"backspace removes the last character",
         {Typed('a'), Typed('b'), Pressed(KeyKind::Backspace), Typed('c'), Pressed(KeyKind::Enter)},
         "ac"},
        {"backspace on nothing does nothing",
         {Pressed(KeyKind::Backspace), Typed('x'), Pressed(KeyKind::Enter)},
         "x"},
        {"backspace removes a whole character",
         {Typed(U'\u00e9'), Pressed(KeyKind::Backspace), Pressed(KeyKind::Enter)},
         ""},
        {"escape, arrows and controls are ignored",
         {Pressed(KeyKind::Other), Typed('\t'), Typed(0x1B), Typed(0x85), Typed('k'),
          Pressed(KeyKind::Enter)},
         "k"},
        {"non-ASCII kept",
         {Typed(U'\u00e9'), Typed(U'\U0001F600'), Pressed(KeyKind::Enter)},
         "\xC3\xA9\xF0\x9F\x98\x80"},
        {"keys that end before Enter give none", {Typed('a')}, std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HiddenInput::ReadKeys(Script(c.keys)), c.text);
    }
    try {
        HiddenInput::ReadKeys(Script({Typed('a'), {KeyStatus::Cancelled, {}}}));
        FAIL() << "no cancellation";
    } catch (const OperationCancelled&) {
        SUCCEED();
    }
}

// Standard input on a pseudo-terminal; standard output on it too, or redirected to memory.
struct OnTerminal {
    testing::PseudoTerminal terminal;
    console::TerminalKeys keys{terminal.Terminal()};
    console::StreamWriter shown{terminal.Terminal()};
    console::StringWriter redirected;
    console::StringWriter error;
    console::StringReader in{""};

    HiddenInput::Streams Streams(bool outputIsTerminal) {
        return {outputIsTerminal ? static_cast<console::TextWriter&>(shown) : redirected, error, in,
                outputIsTerminal, &keys};
    }
    std::future<std::optional<std::string>> Read(bool outputIsTerminal, std::string prompt,
                                                 std::stop_token stop = {}) {
        return std::async(std::launch::async, [this, outputIsTerminal, prompt, stop] {
            return HiddenInput::ReadAsTyped(Streams(outputIsTerminal), prompt, stop);
        });
    }
};

TEST(HiddenInput, OnATerminalNothingTypedIsShown) {
    OnTerminal on;
    auto reading = on.Read(true, "API key: ");
    ASSERT_TRUE(on.terminal.WaitUntilEchoIsOff());
    on.terminal.Type(
        "ab\x7f"
        "c\x1b[A\t\r");
    EXPECT_EQ(reading.get(), "ac");
    EXPECT_EQ(on.terminal.Shown(11), "API key: \r\n");
    EXPECT_EQ(on.error.Text(), "");
    EXPECT_TRUE(on.terminal.Echoes());
}

TEST(HiddenInput, ThePromptGoesToStandardErrorWhenOutputIsRedirected) {
    OnTerminal on;
    auto reading = on.Read(false, "Value: ");
    ASSERT_TRUE(on.terminal.WaitUntilEchoIsOff());
    on.terminal.Type("v\n");
    EXPECT_EQ(reading.get(), "v");
    EXPECT_EQ(on.redirected.Text(), "");
    EXPECT_EQ(on.error.Text(), "Value: \n");
}

// Notes whether the terminal still echoed when the prompt was written.
struct EchoAtPrompt final : console::TextWriter {
    explicit EchoAtPrompt(const testing::PseudoTerminal& terminal) : terminal(terminal) {}
    void Write(std::string_view text) override {
        if (text != "\n") echoed = terminal.Echoes();
    }
    const testing::PseudoTerminal& terminal;
    std::optional<bool> echoed;
};

TEST(HiddenInput, EchoIsOffBeforeThePromptShows) {
    // A key typed the moment the prompt shows must not be echoed either.
    OnTerminal on;
    EchoAtPrompt prompt(on.terminal);
    auto reading = std::async(std::launch::async, [&] {
        return HiddenInput::ReadAsTyped(HiddenInput::Streams{prompt, on.error, on.in, true, &on.keys},
                                        "Value: ");
    });
    ASSERT_TRUE(on.terminal.WaitUntilEchoIsOff());
    on.terminal.Type("v\r");
    EXPECT_EQ(reading.get(), "v");
    EXPECT_EQ(prompt.echoed, false);
}

TEST(HiddenInput, CancellationRestoresTheTerminalAndEndsTheLine) {
    OnTerminal on;
    std::stop_source stop;
    auto reading = on.Read(true, "Value: ", stop.get_token());
    ASSERT_TRUE(on.terminal.WaitUntilEchoIsOff());
    on.terminal.Type("se");
    stop.request_stop();
    try {
        reading.get();
        FAIL() << "no cancellation";
    } catch (const OperationCancelled&) {
        SUCCEED();
    }
    EXPECT_TRUE(on.terminal.Echoes());
    EXPECT_EQ(on.terminal.Shown(9), "Value: \r\n");
}

TEST(HiddenInput, RedirectedInputGivesOneLineWithoutAPrompt) {
    struct Case {
        const char* name;
        std::string piped;
        std::optional<std::string> text;
    } cases[] = {
        {"CR LF stripped", "key\r\nmore\n", "key"},
        {"no line end", "key", "key"},
        {"end of input", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], c.piped.data(), c.piped.size()), static_cast<ssize_t>(c.piped.size()));
        ::close(ends[1]);
        console::StreamReader in(ends[0]);
        console::StringWriter out;
        console::StringWriter error;
        HiddenInput::Streams streams{out, error, in, true, nullptr};
        EXPECT_EQ(HiddenInput::ReadAsTyped(streams, "API key: "), c.text);
        EXPECT_EQ(out.Text(), "");
        EXPECT_EQ(error.Text(), "");
        ::close(ends[0]);
    }
}

TEST(HiddenInput, TheShellsKeysAndStreams) {
    testing::TestShell typed;
    typed.Keys("ab\x7f" "c\r");
    EXPECT_EQ(HiddenInput::ReadAsTyped(typed.Shell(), "Value: "), "ac");
    EXPECT_EQ(typed.Error(), "Value: \n");  // standard output is no terminal here
    EXPECT_EQ(typed.Out(), "");

    testing::TestShell redirected;
    redirected.Input("secret\nnext\n");
    EXPECT_EQ(HiddenInput::ReadAsTyped(redirected.Shell(), "Value: "), "secret");
    EXPECT_EQ(redirected.Error(), "");

    testing::TestShell cancelled;
    cancelled.Keys("ab");
    cancelled.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
    EXPECT_THROW(HiddenInput::ReadAsTyped(cancelled.Shell(), "Value: "), OperationCancelled);
}

}  // namespace
}  // namespace duvran::cli
