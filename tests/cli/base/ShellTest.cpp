#include "cli/base/Shell.h"

#include <gtest/gtest.h>

#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Strings = std::vector<std::string>;

TEST(Shell, MessageLayouts) {
    struct Case {
        const char* name;
        CliError error;
        std::string printed;
    } cases[] = {
        {"a message alone is one line", CliError(1, "Refused."), "error: Refused.\n"},
        {"a fix gets its colon and its command indented two more",
         CliError(2, "Choose the kind to list, such as 'duvran get integrations'.", std::nullopt,
                  std::vector<Fix>{{"To see options, run", "duvran get --help"}}),
         "error: Choose the kind to list, such as 'duvran get integrations'.\n"
         "       To see options, run:\n"
         "         duvran get --help\n"},
        {"a lead-in that has its colon gets no second",
         CliError(2, "No.", std::nullopt, std::vector<Fix>{{"Run:", "duvran x"}}),
         "error: No.\n       Run:\n         duvran x\n"},
        {"commands first, then extra lines, then fixes",
         CliError(5, "Taken.", Strings{"Pick another."}, std::vector<Fix>{{"Then:", "duvran b"}},
                  Strings{"duvran a"}),
         "error: Taken.\n"
         "         duvran a\n"
         "       Pick another.\n"
         "       Then:\n"
         "         duvran b\n"},
        {"control characters are written out everywhere",
         CliError(8, "a\rb\x1b[31mc", Strings{"tab\tstays"}, std::vector<Fix>{{"Lead\n", "duvran\x07"}}),
         "error: a\\rb\\x1b[31mc\n"
         "       tab\tstays\n"
         "       Lead\\n:\n"
         "         duvran\\x07\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestShell shell;
        EXPECT_EQ(shell.Shell().Fail(c.error), c.error.ExitCode);
        EXPECT_EQ(shell.Error(), c.printed);
        EXPECT_EQ(shell.Out(), "");
    }

    testing::TestShell shell;
    shell.Shell().Warn("Careful.", {{"To check, run:", "duvran whoami"}});
    shell.Shell().Labelled(Shell::kNote, "Noted.", {}, {"Really."}, {});
    EXPECT_EQ(shell.Error(),
              "warning: Careful.\n"
              "         To check, run:\n"
              "           duvran whoami\n"
              "note: Noted.\n"
              "      Really.\n");
}

TEST(Shell, ColourOnTerminalsOnly) {
    testing::TestShell shell;
    shell.Terminals(true, true, true);
    auto& s = shell.Shell();
    s.Fail(CliError(2, "No.", std::nullopt, std::vector<Fix>{{"Run:", "duvran x"}}, Strings{"duvran y"}));
    s.Warn("Careful.");
    s.Note("note: Seen.");
    s.Note("warning: Seen.");
    s.Note("nothing to paint");
    s.Suggest(s.Out, "Next page", {"duvran get integrations --after x"});
    EXPECT_EQ(shell.Error(),
              "\x1b[1;31merror:\x1b[0m No.\n"
              "         \x1b[1mduvran y\x1b[0m\n"
              "       Run:\n"
              "         \x1b[1mduvran x\x1b[0m\n"
              "\x1b[1;33mwarning:\x1b[0m Careful.\n"
              "\x1b[1;36mnote:\x1b[0m Seen.\n"
              "\x1b[1;33mwarning:\x1b[0m Seen.\n"
              "nothing to paint\n");
    EXPECT_EQ(shell.Out(), "\nNext page:\n  \x1b[1mduvran get integrations --after x\x1b[0m\n");

    // Only the terminal stream is painted; a writer of its own never is.
    testing::TestShell split;
    split.Terminals(false, false, true);
    EXPECT_FALSE(split.Shell().ColorOut);
    EXPECT_TRUE(split.Shell().ColorError);
    console::StringWriter other;
    EXPECT_FALSE(split.Shell().Colors(other));
    split.Shell().NoColor = true;
    EXPECT_FALSE(split.Shell().Colors(split.Shell().Error));
}

TEST(Shell, NoEscapeWhenColourIsOff) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        bool noColor;
    } cases[] = {
        {"NO_COLOR=1", "NO_COLOR", "1", false},
        {"TERM=dumb", "TERM", "dumb", false},
        {"--no-color", "TERM", "xterm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestShell shell;
        shell.Terminals(true, true, true).Variable(c.variable, c.value);
        auto& s = shell.Shell();
        s.NoColor = c.noColor;
        s.Fail(CliError(2, "No.", std::nullopt, std::vector<Fix>{{"Run:", "duvran x"}}, Strings{"duvran y"}));
        s.Note("note: x");
        s.Suggest(s.Out, "Next", {"duvran a"});
        EXPECT_EQ(shell.Error().find('\x1b'), std::string::npos);
        EXPECT_EQ(shell.Out().find('\x1b'), std::string::npos);
    }
}

TEST(Shell, ARejectedKeyFromTheEnvironmentSaysWhereItCameFrom) {
    // The key's lines are added to the error's own; only a new login gives way to the fix that
    // creates a key. After a write, what was applied, what is left and its command stay.
    const std::string create =
        "       The key comes from DUVRAN_API_KEY. Set it to a valid key.\n"
        "       To create one, run:\n"
        "         duvran apikey create --name <name> --user <email>\n";
    const CliError rejected(3, "API key not accepted.", Strings{"The server refused it."},
                            std::vector<Fix>{{"To log in again, run:", "duvran login"}});
    const CliError afterWrite(3, "API key not accepted.",
                              Strings{"The change was applied.", "Event 6 was not resent."},
                              std::vector<Fix>{{"To log in again, run:", "duvran login"},
                                               {"To resend it, run:", "duvran events resend --seq 6"}});
    const CliError noLogin(3, "API key not accepted.", std::nullopt,
                           std::vector<Fix>{{"To see it finish, run:", "duvran project purge shop"}});
    struct Case {
        const char* name;
        const CliError& error;
        const char* variable;  // DUVRAN_API_KEY, when set
        std::string printed;
    } const cases[] = {
        {"from the variable", rejected, "dvk_x",
         "error: API key not accepted.\n"
         "       The server refused it.\n" +
             create},
        {"after a write", afterWrite, "dvk_x",
         "error: API key not accepted.\n"
         "       The change was applied.\n"
         "       Event 6 was not resent.\n" +
             create +
             "       To resend it, run:\n"
             "         duvran events resend --seq 6\n"},
        {"without a login fix, the fix that creates one comes first", noLogin, "dvk_x",
         "error: API key not accepted.\n" + create +
             "       To see it finish, run:\n"
             "         duvran project purge shop\n"},
        {"the variable empty", rejected, "",
         "error: API key not accepted.\n"
         "       The server refused it.\n"
         "       To log in again, run:\n"
         "         duvran login\n"},
        {"no variable, after a write", afterWrite, nullptr,
         "error: API key not accepted.\n"
         "       The change was applied.\n"
         "       Event 6 was not resent.\n"
         "       To log in again, run:\n"
         "         duvran login\n"
         "       To resend it, run:\n"
         "         duvran events resend --seq 6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestShell shell;
        if (c.variable) shell.Variable("DUVRAN_API_KEY", c.variable);
        EXPECT_EQ(shell.Shell().Fail(c.error), 3);
        EXPECT_EQ(shell.Error(), c.printed);
    }
}

TEST(Shell, Variables) {
    const console::Variables variables{{"EMPTY", ""}, {"SET", "x"}, {"lower", "y"}};
    EXPECT_EQ(Shell::Variable(variables, "SET"), "x");
    EXPECT_EQ(Shell::Variable(variables, "EMPTY"), std::nullopt);
    EXPECT_EQ(Shell::Variable(variables, "LOWER"), std::nullopt);
    EXPECT_EQ(Shell::Variable(variables, "MISSING"), std::nullopt);

    for (const char* off : {"off", "OFF", "Off"})
        EXPECT_FALSE(Shell::SecretStoreAllowed({{"DUVRAN_KEYRING", off}}));
    for (const char* on : {"on", "", "0", "offline"})
        EXPECT_TRUE(Shell::SecretStoreAllowed({{"DUVRAN_KEYRING", on}}));
    EXPECT_TRUE(Shell::SecretStoreAllowed({}));
}

TEST(Shell, ConfigurationDirectory) {
    struct Case {
        const char* name;
        console::Variables variables;
        std::string directory;
    } cases[] = {
        {"APPDATA first", {{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/a/duvran"},
        {"APPDATA in any letter case", {{"AppData", "/a"}, {"HOME", "/h"}}, "/a/duvran"},
        {"an empty APPDATA is skipped", {{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x/"}}, "/x/duvran"},
        {"then the home folder", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/me"}}, "/home/me/.config/duvran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shell::ConfigurationDirectory(c.variables), c.directory);
    }
    EXPECT_TRUE(Shell::ConfigurationDirectory({}).ends_with("/.config/duvran"));
}

TEST(Shell, Said) {
    auto said = Shell::Said("Run one of these:\r\nduvran a\nduvran b\r");
    EXPECT_EQ(said.Message, "Run one of these:");
    EXPECT_EQ(said.Commands, (Strings{"duvran a", "duvran b"}));
    EXPECT_TRUE(said.Extra.empty());

    said = Shell::Said("Refused.\nThe name is taken.");
    EXPECT_EQ(said.Message, "Refused.");
    EXPECT_TRUE(said.Commands.empty());
    EXPECT_EQ(said.Extra, (Strings{"The name is taken."}));

    said = Shell::Said("One line");
    EXPECT_EQ(said.Message, "One line");
    EXPECT_TRUE(said.Commands.empty() && said.Extra.empty());

    // A line alone can't tell that it lies inside a private key: it is withheld while the text is whole.
    said = Shell::Said(
        "Refused.\nThe key -----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\nis bad.");
    EXPECT_EQ(said.Message, "Refused.");
    EXPECT_EQ(said.Extra, (Strings{"The key [private key withheld]", "is bad."}));
}

TEST(Shell, Painted) {
    EXPECT_EQ(Shell::Painted("error: ", true), "\x1b[1;31merror:\x1b[0m ");
    EXPECT_EQ(Shell::Painted("hint: ", true), "\x1b[1;36mhint:\x1b[0m ");
    EXPECT_EQ(Shell::Painted("error: ", false), "error: ");
}

TEST(Shell, OutputWidthIsTheWindowsOnATerminalOnly) {
    testing::TestShell terminal;
    terminal.Terminals(true, true, true).Window(100, 30);
    EXPECT_EQ(terminal.Shell().OutputWidth(), 100);
    testing::TestShell redirected;
    redirected.Window(100, 30);
    EXPECT_EQ(redirected.Shell().OutputWidth(), console::kUnlimitedWidth);
}

}  // namespace
}  // namespace duvran::cli
