/*
 * Runs whole command lines in-process and checks the exit code, both streams and the line the
 * client took as typed. The With and ListingIntegrations helpers extend the command tree with
 * actions of the test's choosing, so what the client does around an action can be seen: refusing a
 * line, turning exceptions into errors, and handling closed pipes and cancellation. TestShell
 * stands for the terminal, the environment and the streams. The paging test builds the tree
 * itself, without a run.
 */
#include "cli/core/Client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>

#include "cli/base/Yaml.h"
#include "cli/core/CommandTree.h"
#include "cli/options/Verb.h"
#include "cli/output/Paging.h"
#include "platform/cmdline/Parser.h"
#include "platform/files/Files.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Words = std::vector<std::string>;
using Action = std::function<int(Shell&)>;

// Adds a command whose action runs the test's function: "probe" reads, "writer" carries --reason.
Client::TreeExtension With(Action action, std::string_view name = "probe") {
    // The action moves into the returned function, which is called later, while the tree is built.
    // The name is held as a view, so it has to outlive that call, as the literals passed here do.
    return [action = std::move(action), name](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto command = Verb::Named(std::string(name), "Runs a test action.");
        // Carrying this option is what marks a command as a write for the client;
        // AReaderThatWentAway relies on it.
        if (name == "writer") command->Add(options.Common.Reason);
        command->SetAction(std::make_shared<cmdline::FunctionAction>(
            [action, &shell](const cmdline::ParseResult&, const cmdline::InvocationSettings&) {
                return action(shell);
            }));
        root.Add(std::move(command));
    };
}

// Gives `get integrations` an action that prints what it was given, as the list will.
Client::TreeExtension ListingIntegrations() {
    // Finds the kind by walking the tree that is already built, and only replaces its action, so
    // the command's real options stay in force. If a name didn't match, the tree would be left as
    // it is without a word.
    return [](cmdline::Command& root, TreeOptions&, Shell& shell) {
        for (const auto& verb : root.Subcommands()) {
            if (verb->Name() != "get") continue;
            for (const auto& kind : verb->Subcommands()) {
                if (kind->Name() != "integrations") continue;
                kind->SetAction(std::make_shared<cmdline::FunctionAction>(
                    [&shell](const cmdline::ParseResult&, const cmdline::InvocationSettings&) {
                        shell.Out.WriteLine("NAME");
                        return 0;
                    }));
            }
        }
    };
}

// The path brings its own blank at the end: "get integrations " gives "duvran get integrations
// --help", and an empty path would give "duvran --help".
std::string Refusal(std::string_view message, std::string_view path) {
    return "error: " + std::string(message) + "\n       To see options, run:\n         duvran " +
           std::string(path) + "--help\n";
}

TEST(Client, AnOptionGivenAnotherOptionAsItsValueIsRefusedBeforeAnythingRuns) {
    // The typed field is the option as it stood on the line, short alias included, since the
    // refusal names it that way.
    struct Case {
        const char* name;
        Words words;
        std::string typed;
    } cases[] = {
        {"a recursive option", {"get", "integrations", "--project", "--env", "dev"}, "--project"},
        {"a short alias named as typed", {"get", "integrations", "-o", "--no-color"}, "-o"},
        {"an alias of the option taken",
         {"get", "integrations", "--project", "--environment", "dev"},
         "--project"},
        {"a switch of the program", {"get", "integrations", "--server", "-q"}, "--server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = testing::RunInProcess(c.words, ListingIntegrations());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, Refusal("Option '" + c.typed + "' needs a value.", "get integrations "));
        EXPECT_EQ(run.Out, "");  // the listing never ran
        // A line that doesn't parse leaves the bare program name here.
        // TheTypedLineIsSetOnceTheLineParses shows the other side.
        EXPECT_EQ(run.TypedLine, "duvran");
    }

    // The help option is never a value either: where a value is due it is that value's slip, refused
    // as the option's name it is; no help is shown, and nothing runs.
    const auto help = testing::RunInProcess({"get", "integrations", "--server", "-?"}, ListingIntegrations());
    EXPECT_EQ(help.ExitCode, 2);
    EXPECT_EQ(help.Out, "");
    // Joining with '=' makes the word a value beyond doubt, and the quotes keep a shell from
    // taking the '?' as a pattern.
    EXPECT_EQ(help.Error,
              "error: Unrecognized command or argument '-?'.\n"
              "       To give '-?' as the value of --server, join it to the flag with '=':\n"
              "         duvran get integrations \"--server=-?\"\n"
              "       To see options, run:\n"
              "         duvran get integrations --help\n");
}

TEST(Client, NoEscapeSequenceReachesEitherStreamWhenColourIsOff) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        Words words;
    } cases[] = {
        {"NO_COLOR", "NO_COLOR", "1", {"get"}},
        {"TERM=dumb", "TERM", "dumb", {"get", "integrations", "--bogus"}},
        {"--no-color on a refused line", "TERM", "xterm", {"get", "--no-color"}},
        {"--no-color on a line refused for a missing value",
         "TERM",
         "xterm",
         {"get", "integrations", "--project", "--env", "--no-color"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestShell shell;
        // Both streams claim to be terminals, so colour would be possible and only the variable or
        // the flag can turn it off.
        shell.Terminals(true, true, true).Variable(c.variable, c.value);
        const auto run = shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        // Without this, the searches below would also pass on a run that printed nothing.
        EXPECT_FALSE(run.Error.empty());
        EXPECT_EQ(run.Error.find('\x1b'), std::string::npos);
        EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    }

    // The same refusal on a terminal that takes colour is painted.
    testing::TestShell coloured;
    coloured.Terminals(true, true, true);
    // Only the label is painted: the reset comes right after the colon and the message follows
    // plain.
    EXPECT_TRUE(coloured.Run({"get"}).Error.starts_with("\x1b[1;31merror:\x1b[0m Choose the kind to list"));
}

TEST(Client, WordsFromTheLineArePrintedTerminalSafe) {
    const auto run = testing::RunInProcess({"get", "integrations", "x\r\x1b[2J"});
    EXPECT_EQ(run.ExitCode, 2);
    // Printed raw, the carriage return would go back to the start of the line and the sequence
    // would clear the screen. Both come out as visible text instead.
    EXPECT_EQ(run.Error, Refusal("Unrecognized command or argument 'x\\r\\x1b[2J'.", "get integrations "));
}

TEST(Client, FailuresEscapingTheActionBecomeOneErrorAndItsCode) {
    // Each function throws from inside the running action. The code follows the cause: 8 for local
    // files and YAML, 6 for a reply from the server, 130 for cancellation, which prints nothing,
    // and 1 for what has no case of its own. A CliException keeps the code it carries.
    struct Case {
        const char* name;
        std::function<void()> fail;
        int code;
        std::string printed;
    } cases[] = {
        {"an error carried out of deep code", [] { throw CliException(CliError(4, "Not found.")); }, 4,
         "error: Not found.\n"},
        {"a YAML document that cannot be read", [] { Yaml::ParseOne("a: [1"); }, 8,
         "error: Couldn't read a document as YAML.\n"
         "       Check the file and run the command again.\n"},
        {"a reply that is not the JSON expected", [] { json::Parse("<html>"); }, 6,
         "error: Unexpected reply from the server.\n"
         "       To check the address, run:\n"
         "         duvran context show\n"
         "       To compare the CLI and server versions, run:\n"
         "         duvran version\n"},
        {"a local file's YAML fault, named with its line",
         [] { Yaml::ParseLocal("/home/u/.config/duvran/config.yaml", "a: 1\nb: [1\n"); }, 8,
         "error: Couldn't read a document as YAML.\n"
         "       At line 2 of '/home/u/.config/duvran/config.yaml': A '[' or '{' isn't closed. Close it with "
         "']' or '}'.\n"
         "       Check the file and run the command again.\n"},
        {"a value nested deeper than the JSON writer writes",
         [] {
             json::Value deep = json::Value::Null();
             // Wraps the null in 65 arrays, one level more than the 64 the writer allows.
             for (int i = 0; i < 65; ++i) deep = json::Value(json::Value::Array{deep});
             json::Write(deep);
         },
         1, "error: Couldn't write a value as JSON: it nests arrays and objects more than 64 levels deep.\n"},
        {"a number that isn't one", [] { json::Writer().Double(std::nan("")); }, 1,
         "error: Couldn't write a value as JSON: the number NaN isn't a finite number.\n"},
        {"a local file's value nested too deep",
         [] {
             // The same value as above, but written inside FromFile. That makes it the file's
             // fault: the code is 8 instead of 1, and the message names the file.
             json::Value deep = json::Value::Null();
             for (int i = 0; i < 65; ++i) deep = json::Value(json::Value::Array{deep});
             json::FromFile("deep.yaml", [&] { return json::Write(deep); });
         },
         8,
         "error: Couldn't write the value of 'deep.yaml' as JSON: it nests arrays and objects more than 64 "
         "levels deep.\n"
         "       Check the file and run the command again.\n"},
        {"the run's cancellation", [] { throw OperationCancelled(); }, 130, ""},
        {"a refused access", [] { throw std::system_error(EACCES, std::generic_category(), "open"); }, 8,
         "error: Couldn't read or write a file: Permission denied\n"
         "       Check the path and run the command again.\n"},
        {"a file failure of the platform",
         [] {
             throw files::FileError{"/etc/x", files::FileFailure::FromErrno(EACCES)};
         },
         8,
         "error: Couldn't read or write a file: Permission denied: '/etc/x'\n"
         "       Check the path and run the command again.\n"},
        {"anything else, terminal-safe", [] { throw std::runtime_error("bad\x1b"); }, 1, "error: bad\\x1b\n"},
        {"something that is no exception", [] { throw 42; }, 1, "error: The command failed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The return is there for the action's signature; the cases throw before it is reached.
        const auto run = testing::RunInProcess({"probe"}, With([&c](Shell&) {
                                                   c.fail();
                                                   return 0;
                                               }));
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_EQ(run.Error, c.printed);
        EXPECT_EQ(run.Out, "");
    }
}

TEST(Client, TheActionsOwnResultIsTheExitCode) {
    // A code that isn't zero adds no message of its own: what the action printed stands and
    // standard error stays empty.
    const auto run = testing::RunInProcess({"probe"}, With([](Shell& shell) {
                                               shell.Out.WriteLine("done");
                                               return 7;
                                           }));
    EXPECT_EQ(run.ExitCode, 7);
    EXPECT_EQ(run.Out, "done\n");
    EXPECT_EQ(run.Error, "");
}

TEST(Client, AReaderThatWentAway) {
    // The same action serves both commands, so the difference in the results comes from the
    // command alone.
    const auto print = [](Shell& shell) {
        shell.Out.WriteLine("NAME");
        return 0;
    };
    // A reader that has seen enough, as in a pipe to head, is no failure for a command that only
    // reads: code 0 and no message.
    testing::TestShell listing;
    listing.BrokenPipeOut();
    auto run = listing.Run({"probe"}, With(print));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Error, "");

    testing::TestShell writing;
    writing.BrokenPipeOut();
    // The same closed pipe is a failure here, because the command may have changed something
    // before it was cut short.
    run = writing.Run({"writer", "--reason", "tidy"}, With(print, "writer"));
    EXPECT_EQ(run.ExitCode, 8);
    EXPECT_EQ(run.Error,
              "error: The command stopped part way because the program reading its output closed it, so some "
              "of its work may not be done.\n");

    // Standard error gone too: the code still says it.
    testing::TestShell both;
    // The explanation can't be printed either, so the exit code is the only sign left to the
    // caller.
    both.BrokenPipeOut().BrokenPipeError();
    EXPECT_EQ(both.Run({"writer", "--reason", "tidy"}, With(print, "writer")).ExitCode, 8);

    // A refusal that standard error can't take keeps its own code.
    testing::TestShell usage;
    // The unwritable message mustn't turn the 2 of a usage error into the 8 of a broken write.
    usage.BrokenPipeError();
    EXPECT_EQ(usage.Run({"get"}).ExitCode, 2);
    testing::TestShell refused;
    refused.BrokenPipeError();
    EXPECT_EQ(refused.Run({"probe"}, With([](Shell& shell) { return shell.Fail(CliError(4, "Not found.")); }))
                  .ExitCode,
              4);

    // Help is no write, even on a command that carries --reason.
    testing::TestShell help;
    help.BrokenPipeOut();
    run = help.Run({"writer", "--help"}, With(print, "writer"));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Error, "");
}

TEST(Client, TheTypedLineIsSetOnceTheLineParses) {
    // The line is rebuilt from the parsed words, not copied: "-o=json" comes back as "-o json",
    // aliases stay as typed, and a value that is empty, has a blank or starts with '@' gets
    // quotes.
    struct Case {
        const char* name;
        Words words;
        std::string typed;
    } cases[] = {
        {"a value with a blank is quoted again",
         {"get", "integrations", "--project", "a b"},
         "duvran get integrations --project \"a b\""},
        {"an option with its value in one word",
         {"get", "integrations", "-o=json"},
         "duvran get integrations -o json"},
        {"an empty value and an at sign",
         {"get", "integrations", "--project", "", "-l", "@x"},
         "duvran get integrations --project \"\" -l \"@x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = testing::RunInProcess(c.words, ListingIntegrations());
        // A refusal's text is added to the failure, since it says why the line didn't parse.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.TypedLine, c.typed);
    }
}

TEST(Client, PagingAgainDropsAndAddsFlags) {
    testing::TestShell shell;
    // Built directly, as the paging functions need only the parse result and nothing has to run.
    auto tree = CommandTree::Build(shell.Shell());
    for (const auto& verb : tree.Root->Subcommands()) {
        if (verb->Name() != "get") continue;
        for (const auto& kind : verb->Subcommands()) {
            // Added by the test so that the line below parses with a limit to drop.
            if (kind->Name() == "integrations") kind->Add(Verb::Number("--limit", "How many.", "a number"));
        }
    }
    const auto parse =
        cmdline::Parser::Parse(*tree.Root, {"get", "integrations", "-o", "json", "--limit", "50"});
    const std::string_view drops[] = {"--limit"};
    const Paging::Pair after[] = {{"--after", "x y"}};
    // Dropping a flag takes its value along, so the 50 goes with --limit. The new pair is put at
    // the end and quoted for its blank.
    EXPECT_EQ(Paging::Again(parse, after, drops), "duvran get integrations -o json --after \"x y\"");
    EXPECT_EQ(Paging::Again(parse), "duvran get integrations -o json --limit 50");

    // Standard output holds the data alone: the suggestion goes to standard error.
    Paging::WriteNext(shell.Shell(), parse, "To see the next page, run", after, drops);
    EXPECT_EQ(shell.Out(), "");
    // The lead-in was passed without a colon and is printed with one, after an empty line that
    // sets it off from what came before.
    EXPECT_EQ(shell.Error(),
              "\nTo see the next page, run:\n  duvran get integrations -o json --after \"x y\"\n");
}

TEST(Client, CtrlCEndsAWaitingActionWith130AndNothingPrinted) {
    testing::TestShell shell;
    // Tells the other thread that the action is running, so the interrupt can't arrive before
    // there is something to interrupt.
    std::promise<void> waiting;
    auto action = [&waiting](Shell& s) -> int {
        waiting.set_value();
        std::mutex lock;
        std::condition_variable_any never;
        std::unique_lock held(lock);
        // The condition is never true and nobody notifies, so only the run's stop token can end
        // this wait. Were the token not signalled, the test would hang here.
        never.wait(held, s.Stop(), [] { return false; });
        throw OperationCancelled();
    };
    std::thread interrupt([&] {
        waiting.get_future().wait();
        shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
    });
    const auto run = shell.Run({"probe"}, With(action));
    // The thread refers to the promise and the shell, so it has to end before they go out of
    // scope.
    interrupt.join();
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(run.Error, "");
    // The action gave up in time, so the run ended in the normal way and not by abandonment.
    EXPECT_EQ(shell.Abandoned(), std::nullopt);
}

TEST(Client, AnActionThatOutlastsItsGraceIsAbandoned) {
    struct Case {
        const char* name;
        RunCancellation::Reason reason;
        int code;
    } cases[] = {
        {"after an interrupt", RunCancellation::Reason::Interrupt, 130},
        {"after a termination request", RunCancellation::Reason::Termination, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestShell shell;
        // A short grace, so the test needn't wait out the usual one in each case.
        shell.Shell().Grace = std::chrono::milliseconds(20);
        // Deaf to the cancellation; in the real program the process ends here. The test lets it
        // go once the abandonment is known.
        auto action = [&](Shell& s) {
            // The action asks for the stop itself and then ignores it, which makes the moment at
            // which the grace starts certain without a second thread.
            s.Cancellation.Request(c.reason);
            while (!shell.Abandoned()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        };
        const auto run = shell.Run({"probe"}, With(action));
        EXPECT_EQ(shell.Abandoned(), c.code);
        // In the test the run goes on after the abandonment, so the action's own 0 still comes
        // back. The signal's code, 130 or 143, is found in Abandoned instead.
        EXPECT_EQ(run.ExitCode, 0);
    }

    // One that finishes within its grace keeps its own result.
    testing::TestShell shell;
    const auto run = shell.Run({"probe"}, With([](Shell& s) {
                                   s.Cancellation.Request(RunCancellation::Reason::Termination);
                                   return 3;
                               }));
    // The request alone doesn't change the result: it stays 3 and doesn't become 143.
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(shell.Abandoned(), std::nullopt);
}

TEST(Client, TheHelpRunsAtTheWindowsWidth) {
    testing::TestShell shell;
    // A window 60 columns wide and 20 lines high; the help has to take its width from here.
    shell.Terminals(true, true, true).Window(60, 20);
    const auto run = shell.Run({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(
        run.Out.starts_with("Description:\n  The command line of the Duvran integration platform.\n"));
    // The option column takes 30 columns and this piece of the description 29, together 59. One
    // more word wouldn't fit into 60, so the line breaks after "or".
    EXPECT_NE(run.Out.find("  -o, --output <output>       Output format: table, json or\n"),
              std::string::npos)
        << run.Out;
    // Asking for help counts as a line that parsed, so it is recorded in full.
    EXPECT_EQ(run.TypedLine, "duvran --help");
}

}  // namespace
}  // namespace duvran::cli
