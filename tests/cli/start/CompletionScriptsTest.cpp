/*
 * Checks the completion scripts generated for bash, zsh, fish and PowerShell from a command tree.
 * CompletionScript::Walk flattens the tree into entries that pair a typed path with the words to
 * offer next, and CompletionScript::Of renders a script for the named shell. A small hand-built
 * tree lets the tests compare entries and scripts in full, while the tree from CommandTree::Build
 * is checked for selected properties, since its content is much larger. Some tests write a script
 * to a temporary folder and run a real shell on it, skipping shells that aren't installed. The
 * last ones run the completion command in process and compare its output with what Of returns.
 */
#include "cli/start/CompletionScripts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/core/CommandTree.h"
#include "support/TempDir.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

// Subcommands are added in list order, and the expected words repeat that order, so reordering a
// list in SmallTree changes the expected scripts.
std::shared_ptr<cmdline::Command> Group(
    cmdline::SymbolText name, std::initializer_list<std::shared_ptr<cmdline::Command>> subcommands) {
    auto command = std::make_shared<cmdline::Command>(std::move(name), "A command.");
    for (const auto& subcommand : subcommands) command->Add(subcommand);
    return command;
}

// In the expected entries a recursive option is offered at the root alone, not again under each
// subcommand, and a hidden option isn't offered at all.
std::shared_ptr<cmdline::OptionBase> Switch(cmdline::SymbolText name, bool recursive = false,
                                            bool hidden = false) {
    auto option = std::make_shared<cmdline::Option<bool>>(std::move(name), "An option.");
    option->SetRecursive(recursive);
    option->SetHidden(hidden);
    return option;
}

// A tree small enough to read its scripts whole: a command without subcommands (login), a group
// (context), a nested group (get api) with an option of its own, and a hidden group.
std::shared_ptr<cmdline::Command> SmallTree() {
    auto login = Group("login", {});
    // login has no subcommands and so gets no entry, which means --server must not turn up in any
    // expected script.
    login->Add(Switch("--server"));
    auto context = Group("context", {Group("list", {}), Group("use", {})});
    auto api = Group("api", {Group("versions", {}), Group("deployments", {})});
    api->Add(Switch("--env"));
    auto get = Group("get", {Group("projects", {}), api});
    auto debug = Group("debug", {Group("dump", {})});
    // Hiding works differently for commands than for options here: debug and its dump stay in the
    // expected entries, while the hidden --welcome below is left out.
    debug->SetHidden(true);
    auto root = Group("duvran", {login, context, get, debug});
    auto help = Switch("--help", true);
    // The alias must not surface: the root offers --help but not -h.
    static_cast<cmdline::OptionBase&>(*help).AddAlias("-h");
    root->Add(help);
    root->Add(Switch("--context", true));
    // "-q" and the bare "-" further down lack the two leading dashes, so neither is expected among
    // the offered words.
    root->Add(Switch("-q", true));
    root->Add(Switch("--welcome", false, true));
    root->Add(Switch("-"));
    root->Add(Switch("--version"));
    return root;
}

// A parent's entry comes before those of its children, and a child's before the parent's next
// sibling: get, get api, debug. The path leaves out the root's name, so the root itself is "".
// Within an entry the subcommands come first and the options follow.
TEST(CompletionScript, WalkIsPreOrderOfCommandsWithSubcommands) {
    const auto root = SmallTree();
    EXPECT_EQ(CompletionScript::Walk(*root, ""),
              (std::vector<CompletionEntry>{
                  {"", "login context get debug --help --context --version"},
                  {"context", "list use"},
                  {"get", "projects api"},
                  {"get api", "versions deployments --env"},
                  {"debug", "dump"},
              }));
    // A root without subcommands gives no entry even for itself.
    EXPECT_EQ(CompletionScript::Walk(*Group("login", {}), ""), std::vector<CompletionEntry>{});
}

// The slice takes the words between the program name and the word being completed. For "duvran get
// api --" COMP_CWORD is 3, so two words are taken from index 1 and joined to "get api". A path
// without an entry leaves words empty, and nothing is offered.
TEST(CompletionScript, Bash) {
    EXPECT_EQ(*CompletionScript::Of("bash", *SmallTree()),
              R"(_duvran_completions()
{
  local typed="${COMP_WORDS[*]:1:COMP_CWORD-1}"
  local words=""
  case "$typed" in
    "") words="login context get debug --help --context --version" ;;
    "context") words="list use" ;;
    "get") words="projects api" ;;
    "get api") words="versions deployments --env" ;;
    "debug") words="dump" ;;
  esac
  COMPREPLY=( $(compgen -W "$words" -- "${COMP_WORDS[COMP_CWORD]}") )
}
complete -F _duvran_completions duvran
)");
}

// Zsh arrays count from 1 and the program name is word 1, so the typed path runs from 2 to
// CURRENT-1. The "--" after compadd keeps candidates such as --help from being read as its own
// options.
TEST(CompletionScript, Zsh) {
    EXPECT_EQ(*CompletionScript::Of("zsh", *SmallTree()),
              R"(#compdef duvran
_duvran()
{
  local typed="${words[2,CURRENT-1]}"
  local -a candidates
  case "$typed" in
    "") candidates=(login context get debug --help --context --version) ;;
    "context") candidates=(list use) ;;
    "get") candidates=(projects api) ;;
    "get api") candidates=(versions deployments --env) ;;
    "debug") candidates=(dump) ;;
  esac
  compadd -- $candidates
}
_duvran "$@"
)");
}

// Fish gets one line per subcommand and no options, so --env and --help are missing on purpose.
// Below the root the condition tests for the last word of the path alone: the entry "get api"
// becomes "seen api".
TEST(CompletionScript, Fish) {
    EXPECT_EQ(*CompletionScript::Of("fish", *SmallTree()),
              R"(complete -c duvran -f -n '__fish_use_subcommand' -a 'login'
complete -c duvran -f -n '__fish_use_subcommand' -a 'context'
complete -c duvran -f -n '__fish_use_subcommand' -a 'get'
complete -c duvran -f -n '__fish_use_subcommand' -a 'debug'
complete -c duvran -f -n '__fish_seen_subcommand_from context' -a 'list'
complete -c duvran -f -n '__fish_seen_subcommand_from context' -a 'use'
complete -c duvran -f -n '__fish_seen_subcommand_from get' -a 'projects'
complete -c duvran -f -n '__fish_seen_subcommand_from get' -a 'api'
complete -c duvran -f -n '__fish_seen_subcommand_from api' -a 'versions'
complete -c duvran -f -n '__fish_seen_subcommand_from api' -a 'deployments'
complete -c duvran -f -n '__fish_seen_subcommand_from debug' -a 'dump'
)");
}

// Skipping one element removes the program name. The last element is removed just when a word has
// been started, because an empty word isn't part of the parsed command: both "duvran get ap" and
// "duvran get " lead to the key 'get'.
TEST(CompletionScript, PowerShell) {
    EXPECT_EQ(*CompletionScript::Of("powershell", *SmallTree()),
              R"($duvranCompletions = @{
  '' = @('login', 'context', 'get', 'debug', '--help', '--context', '--version')
  'context' = @('list', 'use')
  'get' = @('projects', 'api')
  'get api' = @('versions', 'deployments', '--env')
  'debug' = @('dump')
}
Register-ArgumentCompleter -Native -CommandName duvran -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  $typed = ($commandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object { $_.ToString() })
  if ($wordToComplete) { $typed = $typed | Select-Object -SkipLast 1 }
  $key = ($typed -join ' ')
  $duvranCompletions[$key] | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object {
    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)
  }
}
)");
}

// Other casing, a trailing space and related names such as "sh" or "pwsh" are refused, with no
// fallback to a similar shell. The error repeats the name as it was typed and carries exit code 2.
TEST(CompletionScript, ShellNamesAreExact) {
    const auto root = SmallTree();
    for (const char* name : {"Bash", "BASH", "bash ", "", "sh", "pwsh", "PowerShell"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CompletionScript::Of(name, *root), std::nullopt);
    }
    EXPECT_EQ(CompletionScript::Unsupported("Bash"),
              CliError(2, "Shell 'Bash' isn't supported. Use bash, zsh, fish or powershell."));
}

// Runs a shell command line and gives its standard output, or none when it failed.
std::optional<std::string> RunShell(const std::string& command) {
    // The deleter closes the pipe if appending to the output throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    while (const auto read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), read);
    // release() hands over the stream so that it is closed exactly once and its exit status can be
    // read; with get() the deleter would close it a second time.
    if (pclose(pipe.release()) != 0) return std::nullopt;
    return out;
}

// Success is read from the exit status alone: the output is discarded, and an empty string still
// counts as a value.
bool Installed(const char* shell) {
    return RunShell(std::string("command -v ") + shell + " >/dev/null 2>&1").has_value();
}

// What bash offers after the typed words, the last of them being completed.
std::optional<std::string> BashOffers(const std::string& script, const std::string& words, int current) {
    // The script path is passed as $0, so the quoted body can source it without containing it. The
    // words are pasted into that single-quoted body and must not contain a single quote
    // themselves. current counts from the program name as 0. echo ends the joined offers with a
    // newline, so no offers at all still gives "\n".
    return RunShell("bash -c 'source \"$0\"; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                    std::to_string(current) + "; _duvran_completions; echo \"${COMPREPLY[*]}\"' " + script);
}

// With "duvran c" the root entry is filtered by the prefix down to context, and with "--" the
// words of "get api" shrink to --env. login has no entry, so just the newline comes back.
TEST(CompletionScript, BashOffersTheEntryOfTheTypedPath) {
    if (!Installed("bash")) GTEST_SKIP() << "bash is not installed";
    testing::TempDir folder;
    const auto script = folder.Write("duvran.bash", *CompletionScript::Of("bash", *SmallTree()));
    struct Case {
        std::string words;
        int current;
        std::string offered;
    } cases[] = {
        {"duvran \"\"", 1, "login context get debug --help --context --version\n"},
        {"duvran c", 1, "context\n"},
        {"duvran get \"\"", 2, "projects api\n"},
        {"duvran get api --", 3, "--env\n"},
        {"duvran login \"\"", 2, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(BashOffers(script, c.words, c.current), c.offered);
    }
}

// The scripts of the real tree are checked by each shell that is installed here.
TEST(CompletionScript, RealTreeScriptsAreValidSyntax) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    testing::TempDir folder;
    // The flags make each shell parse the script without executing it. PowerShell has no row, so
    // its script isn't checked here.
    struct Check {
        const char* shell;
        const char* command;
    } checks[] = {{"bash", "bash -n "}, {"zsh", "zsh -n "}, {"fish", "fish --no-execute "}};
    // Counts the shells that really ran, so that a machine with none of them reports a skip
    // instead of a pass that checked nothing.
    int checked = 0;
    for (const auto& check : checks) {
        SCOPED_TRACE(check.shell);
        if (!Installed(check.shell)) continue;
        const auto script = folder.Write(std::string("duvran.") + check.shell,
                                         *CompletionScript::Of(check.shell, *tree.Root));
        EXPECT_TRUE(RunShell(std::string(check.command) + script)) << check.shell << " refused the script";
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no shell to check the scripts with";
}

// Names go into the scripts unescaped, so the tree must keep them to letters, digits and dashes.
TEST(CompletionScript, RealTreeNamesNeedNoEscaping) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    for (const auto& entry : CompletionScript::Walk(*tree.Root, "")) {
        SCOPED_TRACE(entry.Path);
        // Uppercase letters and underscores fail too. The space is allowed because it separates
        // the path's parts and the offered words.
        for (const char c : entry.Path + " " + entry.Words) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ' ') << c;
        }
    }
}

TEST(CompletionScript, RealTree) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto entries = CompletionScript::Walk(*tree.Root, "");
    // The assertion has to stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(entries.empty());
    const auto& root = entries.front();
    EXPECT_EQ(root.Path, "");
    // Only both ends of the root's words are fixed, so a command added in between doesn't disturb
    // this test, but one added at either end does.
    EXPECT_TRUE(root.Words.starts_with("login logout context whoami completion ")) << root.Words;
    EXPECT_TRUE(
        root.Words.ends_with(" version get describe delete create --help --context --server --project "
                             "--env --output --no-headers --no-color --version"))
        << root.Words;
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.Path);
        EXPECT_NE(entry.Path, "login");
        // The padding on both sides lets the search match "-q" as a whole word, even as the first
        // or last one.
        EXPECT_EQ((" " + entry.Words + " ").find(" -q "), std::string::npos);
    }

    const auto bash = *CompletionScript::Of("bash", *tree.Root);
    EXPECT_TRUE(bash.starts_with("_duvran_completions()\n{\n"));
    EXPECT_NE(bash.find("\n    \"platform\") words=\""), std::string::npos);
    EXPECT_NE(bash.find("\n    \"context\") words=\"list use show set rename delete\" ;;\n"),
              std::string::npos);
    EXPECT_TRUE(bash.ends_with("}\ncomplete -F _duvran_completions duvran\n"));
    const auto fish = *CompletionScript::Of("fish", *tree.Root);
    // In the fish script a candidate follows a space and an opening quote, so this finds any
    // option that was rendered as a candidate.
    EXPECT_EQ(fish.find(" '--"), std::string::npos);
    EXPECT_NE(fish.find("complete -c duvran -f -n '__fish_use_subcommand' -a 'completion'\n"),
              std::string::npos);
}

TEST(CompletionCommand, PrintsTheScriptOfTheWholeTree) {
    testing::TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    for (const char* name : {"bash", "zsh", "fish", "powershell"}) {
        SCOPED_TRACE(name);
        // The output must equal the script exactly, so the command may not add a newline or a
        // message of its own.
        const auto run = testing::RunInProcess({"completion", name});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, *CompletionScript::Of(name, *tree.Root));
        EXPECT_EQ(run.Error, "");
    }
    // The empty path has to list the top-level commands, which shows that the command renders the
    // tree from its root and not from its own place in it.
    const auto bash = testing::RunInProcess({"completion", "bash"}).Out;
    EXPECT_NE(bash.find("\n    \"\") words=\"login logout context whoami completion "), std::string::npos);
}

// The command line adds the "error: " prefix and the newline around the message that Unsupported
// builds, and standard output stays empty.
TEST(CompletionCommand, RefusesAShellItDoesNotKnow) {
    const auto run = testing::RunInProcess({"completion", "Bash"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "error: Shell 'Bash' isn't supported. Use bash, zsh, fish or powershell.\n");
}

}  // namespace
}  // namespace duvran::cli
