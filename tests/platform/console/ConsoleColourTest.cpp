/*
 * Checks when colour is allowed, how text is painted, and which stream gets the paint. The first
 * two tests call TerminalColor directly. The third forks a child for each case, with a file as
 * standard output and a pseudo-terminal as standard error, so the choice is made on real
 * descriptors. The parent then compares the bytes that reached each side.
 */
#include "platform/console/ConsoleColour.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console/ConsoleStreams.h"
#include "platform/console/TerminalDetect.h"
#include "support/PseudoTerminal.h"

namespace duvran::console {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// Names and values are matched with their case, so `no_color` and `DUMB` leave colour allowed, and
// an empty NO_COLOR counts as unset.
TEST(ConsoleColour, EnvironmentPermission) {
    struct Case {
        const char* name;
        Variables variables;
        bool allowed;
    } cases[] = {
        {"nothing set", {}, true},
        {"NO_COLOR empty", {{"NO_COLOR", ""}}, true},
        {"NO_COLOR set", {{"NO_COLOR", "1"}}, false},
        {"TERM dumb", {{"TERM", "dumb"}}, false},
        {"TERM DUMB in capitals", {{"TERM", "DUMB"}}, true},
        {"TERM xterm", {{"TERM", "xterm-256color"}}, true},
        {"no_color in lower case is another name", {{"no_color", "1"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalColor::Allowed(c.variables), c.allowed);
    }
}

TEST(ConsoleColour, PaintFramesTheTextWithTheCodeAndAReset) {
    EXPECT_EQ(TerminalColor::Paint("1;31", "error:"), "\x1b[1;31merror:\x1b[0m");
}

// Runs the start of a process in a child whose standard output is a file and whose standard error
// is a terminal: the colour choice, then an error label and a suggested command, each painted when
// its stream may be.
TEST(ConsoleColour, OnlyTheTerminalGetsColourAndOnlyWhenAllowed) {
    struct Case {
        const char* name;
        Variables variables;
        bool coloured;
    } cases[] = {
        {"nothing set", {{"TERM", "xterm"}}, true},
        {"NO_COLOR empty keeps colour", {{"NO_COLOR", ""}}, true},
        {"NO_COLOR=1", {{"NO_COLOR", "1"}}, false},
        {"TERM=dumb", {{"TERM", "dumb"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PseudoTerminal terminal;
        std::FILE* file = std::tmpfile();
        // fork copies unwritten stdio buffers, so text still pending here could come out a second
        // time through the child.
        std::fflush(nullptr);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(fileno(file), STDOUT_FILENO);
            ::dup2(terminal.Terminal(), STDERR_FILENO);
            ConsoleColors keeper;
            // Chosen after both dup2 calls, so the answers concern the file and the terminal, not
            // the test runner's own streams.
            ColourChoice colour = ChooseColours(c.variables, IsTerminal(StandardStream::Output),
                                                IsTerminal(StandardStream::Error), keeper);
            auto streams = StandardStreams::Open();
            std::string label = colour.Error ? TerminalColor::Paint("1;31", "error:") : "error:";
            streams.Error->WriteLine(label + " The hub is unavailable.");
            std::string command = "duvran get integrations";
            streams.Out->WriteLine(colour.Out ? TerminalColor::Paint("1", command) : command);
            // _exit runs no destructors, so the keeper has to be disposed by hand.
            keeper.Dispose();
            ::_exit(IsTerminal(StandardStream::Output) ? 3 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // The child exits with 3 if it took the file for a terminal.
        EXPECT_EQ(WEXITSTATUS(status), 0);

        // The terminal turns the written "\n" into "\r\n"; the file below keeps the bare "\n".
        std::string expected = c.coloured ? "\x1b[1;31merror:\x1b[0m The hub is unavailable.\r\n"
                                          : "error: The hub is unavailable.\r\n";
        EXPECT_EQ(terminal.Shown(expected.size()), expected);

        // The child's duplicated descriptor shares this file's offset, which its writes have moved
        // to the end.
        std::rewind(file);
        char buffer[256] = {};
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        EXPECT_EQ(std::string(buffer, got), "duvran get integrations\n");
    }
}

}  // namespace
}  // namespace duvran::console
