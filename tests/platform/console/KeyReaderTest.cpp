/*
 * Checks how TerminalKeys turns typed bytes into keys, and when it turns the terminal's echo off
 * and puts it back. A pseudo-terminal plays the keyboard and reports whether it echoes. Where a
 * read has to wait, it runs on a second thread, and the test goes on only once echo is off, the
 * sign that the reader has set its mode.
 */
#include "platform/console/KeyReader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <csignal>
#include <future>
#include <vector>

#include "support/PseudoTerminal.h"

namespace duvran::console {
namespace {

struct Seen {
    KeyKind kind;
    char32_t character;
    bool operator==(const Seen&) const = default;
};

// GoogleTest prints a failed comparison through this operator, found by argument-dependent lookup;
// é shows as U+e9, without padding.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "kind " << static_cast<int>(seen.kind) << " U+" << std::hex
               << static_cast<unsigned>(seen.character);
}

TEST(KeyReader, SequencesArriveAsOneKeyAndNothingIsEchoed) {
    testing::PseudoTerminal terminal;
    TerminalKeys keys(terminal.Terminal());
    auto reading = std::async(std::launch::async, [&] {
        // Held until the lambda returns, so the mode is already back when the future gives its
        // result.
        auto quiet = keys.KeepQuiet();
        std::vector<Seen> seen;
        for (;;) {
            KeyRead read = keys.ReadKey();
            // A read that ends without a key stops the loop, giving a short list to compare
            // instead of a test that hangs.
            if (read.Status != KeyStatus::Read) break;
            seen.push_back({read.Pressed.Kind, read.Pressed.Character});
            if (read.Pressed.Kind == KeyKind::Enter) break;
        }
        return seen;
    });
    // Bytes typed while echo is still on would be shown, and the check for empty output would
    // fail.
    ASSERT_TRUE(terminal.WaitUntilEchoIsOff());
    // a, DEL, é, up arrow, F1 (SS3), F5 (CSI with parameters), Linux console F1, Alt+x, TAB, BS, Enter
    terminal.Type("a\x7f\xC3\xA9\x1b[A\x1bOP\x1b[15~\x1b[[A\x1bx\t\x08\r");
    // The 24 bytes typed make eleven keys: the five of F5 become one Other with character 0, the
    // two of é become U+00E9.
    std::vector<Seen> expected = {
        {KeyKind::Character, U'a'}, {KeyKind::Backspace, 0x7F}, {KeyKind::Character, U'\u00e9'},
        {KeyKind::Other, 0},        {KeyKind::Other, 0},        {KeyKind::Other, 0},
        {KeyKind::Other, 0},        {KeyKind::Other, 0},        {KeyKind::Character, U'\t'},
        {KeyKind::Backspace, 0x08}, {KeyKind::Enter, U'\r'},
    };
    EXPECT_EQ(reading.get(), expected);
    EXPECT_EQ(terminal.Shown(), "");
    EXPECT_TRUE(terminal.Echoes());
}

TEST(KeyReader, ALoneEscapeIsTheEscapeKey) {
    testing::PseudoTerminal terminal;
    TerminalKeys keys(terminal.Terminal());
    auto quiet = keys.KeepQuiet();
    terminal.Type("\x1b");
    KeyRead read = keys.ReadKey();
    EXPECT_EQ(read.Status, KeyStatus::Read);
    EXPECT_EQ((Seen{read.Pressed.Kind, read.Pressed.Character}), (Seen{KeyKind::Other, 0x1B}));
    // Typed only after the escape was read; sent together, the two bytes would be Alt+x, a single
    // key.
    terminal.Type("x");
    EXPECT_EQ(keys.ReadKey().Pressed.Character, U'x');
}

TEST(KeyReader, CancellationEndsTheWaitAndRestoresTheTerminal) {
    testing::PseudoTerminal terminal;
    TerminalKeys keys(terminal.Terminal());
    std::stop_source stop;
    // No KeepQuiet here: ReadKey turns echo off for its own wait.
    auto reading = std::async(std::launch::async, [&] { return keys.ReadKey(stop.get_token()).Status; });
    ASSERT_TRUE(terminal.WaitUntilEchoIsOff());
    stop.request_stop();
    EXPECT_EQ(reading.get(), KeyStatus::Cancelled);
    EXPECT_TRUE(terminal.Echoes());
}

TEST(KeyReader, AProcessAboutToEndPutsTheModeBackFromAnotherThread) {
    testing::PseudoTerminal terminal;
    TerminalKeys keys(terminal.Terminal());
    auto quiet = keys.KeepQuiet();
    ASSERT_FALSE(terminal.Echoes());
    // `quiet` is still held, so the echo seen afterwards comes from RestoreMode alone.
    std::async(std::launch::async, [&] { keys.RestoreMode(); }).get();
    EXPECT_TRUE(terminal.Echoes());
}

TEST(KeyReader, AHungUpTerminalEndsTheKeys) {
    testing::PseudoTerminal terminal;
    TerminalKeys keys(terminal.Terminal());
    terminal.HangUp();
    EXPECT_EQ(keys.ReadKey().Status, KeyStatus::Ended);
}

// Whoever had the terminal while this process was stopped may have put echo back; going on, the
// keys take their quiet mode again, and put back the mode they found at the end.
TEST(KeyReader, ContinuedTheKeysTakeTheirQuietModeAgain) {
    testing::PseudoTerminal terminal;
    // Declared before the keys, and so destroyed after them.
    auto watch = InterruptWatch::Install(InterruptWatch::CaughtSignals::Keep);
    ASSERT_NE(watch, nullptr);
    TerminalKeys keys(terminal.Terminal());
    keys.FollowJobControl(*watch);
    {
        auto quiet = keys.KeepQuiet();
        ASSERT_FALSE(terminal.Echoes());
        termios mode{};
        ASSERT_EQ(::tcgetattr(terminal.Terminal(), &mode), 0);
        // Stands in for another program that put echo and line mode back during the stop.
        mode.c_lflag |= ECHO | ICANON;
        ASSERT_EQ(::tcsetattr(terminal.Terminal(), TCSANOW, &mode), 0);
        std::raise(SIGCONT);
        // The signal is handled on the watcher's thread, so the change has to be waited for.
        EXPECT_TRUE(terminal.WaitUntilEchoIsOff());
    }
    EXPECT_TRUE(terminal.Echoes());
}

}  // namespace
}  // namespace duvran::console
