/*
 * Writes the completion script of a shell from the program's command tree. Walk flattens the tree
 * into entries, each a typed path with the words that may follow it, and Of hands them to the
 * writer of the shell asked for. The bash, zsh and PowerShell scripts rebuild the path from the
 * words before the cursor and look it up, so it must be joined exactly as WalkInto joins it, with
 * single blanks. Paths and words are also split at blanks again, so a command or option name must
 * not contain one.
 */
#include "cli/start/CompletionScripts.h"

namespace duvran::cli {

namespace {

void WalkInto(const cmdline::Command& command, const std::string& path,
              std::vector<CompletionEntry>& entries) {
    const auto& subcommands = command.Subcommands();
    // A command without subcommands gets no entry, not even for its flags. With "login" and
    // "project" at the root, and "get" and "list" under "project", the entries are "" and
    // "project", parent before child.
    if (subcommands.empty()) return;
    std::string words;
    for (const auto& subcommand : subcommands) {
        if (!words.empty()) words += ' ';
        words += subcommand->Name();
    }
    for (const auto flag : CompletionScript::Flags(command)) {
        // At least one subcommand name is already in the text, so the blank needs no check.
        words += ' ';
        words += flag;
    }
    entries.push_back({path, std::move(words)});
    for (const auto& subcommand : subcommands) {
        const std::string child =
            path.empty() ? std::string(subcommand->Name()) : path + ' ' + std::string(subcommand->Name());
        WalkInto(*subcommand, child, entries);
    }
}

// The blank-separated pieces of a text, empty pieces dropped.
std::vector<std::string_view> Pieces(std::string_view text) {
    // The pieces are views into the text passed in, which must outlive them.
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const auto piece = text.substr(0, blank);
        if (!piece.empty()) pieces.push_back(piece);
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return pieces;
}

// bash and zsh: a case over the typed path that sets the words to offer, between the lines that
// declare it and the lines that offer them.
std::string CaseScript(const std::vector<CompletionEntry>& entries, std::string_view head,
                       std::string_view open, std::string_view close, std::string_view tail) {
    // A path "project" with the words "get list" becomes, for bash, the branch "project")
    // words="get list" ;; and the root's empty path matches when nothing has been typed before the
    // current word. A path without a branch leaves the variable as the head declared it, empty, so
    // nothing is offered.
    std::string script(head);
    script += "  case \"$typed\" in\n";
    for (const auto& entry : entries) {
        script += "    \"" + entry.Path + "\") ";
        script += open;
        script += entry.Words;
        script += close;
        script += " ;;\n";
    }
    script += "  esac\n";
    script += tail;
    return script;
}

}  // namespace

std::optional<std::string> CompletionScript::Of(std::string_view shell, const cmdline::Command& root) {
    // The writer is chosen before the tree is walked, so an unknown shell costs nothing. Names
    // must match exactly, in lower case; for another the caller gets none, and Unsupported holds
    // the message for it.
    std::string (*write)(const std::vector<CompletionEntry>&) = nullptr;
    if (shell == "bash") {
        write = &Bash;
    } else if (shell == "zsh") {
        write = &Zsh;
    } else if (shell == "fish") {
        write = &Fish;
    } else if (shell == "powershell") {
        write = &PowerShell;
    } else {
        return std::nullopt;
    }
    return write(Walk(root, ""));
}

CliError CompletionScript::Unsupported(std::string_view shell) {
    // The shells named here repeat the choices in Of, so a new one has to be added in both places.
    return CliError(ExitCodes::kUsage,
                    "Shell '" + std::string(shell) + "' isn't supported. Use bash, zsh, fish or powershell.");
}

std::vector<CompletionEntry> CompletionScript::Walk(const cmdline::Command& command, std::string_view path) {
    std::vector<CompletionEntry> entries;
    WalkInto(command, std::string(path), entries);
    return entries;
}

std::vector<std::string_view> CompletionScript::Flags(const cmdline::Command& command) {
    // The views point into the options' names, so the command must outlive the result. Hidden
    // options and names without two dashes are left out.
    std::vector<std::string_view> flags;
    for (const auto& option : command.Options()) {
        const std::string_view name = option->Name();
        if (name.size() > 1 && name.starts_with("--") && !option->Hidden()) flags.push_back(name);
    }
    return flags;
}

std::string CompletionScript::Bash(const std::vector<CompletionEntry>& entries) {
    // The slice drops the program's name and the word being typed: for "duvran platform authority
    // g", COMP_CWORD is 3, so two words from index 1 give "platform authority". compgen then keeps
    // the words that begin with "g".
    return CaseScript(entries,
                      "_duvran_completions()\n"
                      "{\n"
                      "  local typed=\"${COMP_WORDS[*]:1:COMP_CWORD-1}\"\n"
                      "  local words=\"\"\n",
                      "words=\"", "\"",
                      "  COMPREPLY=( $(compgen -W \"$words\" -- \"${COMP_WORDS[COMP_CWORD]}\") )\n"
                      "}\n"
                      "complete -F _duvran_completions duvran\n");
}

std::string CompletionScript::Zsh(const std::vector<CompletionEntry>& entries) {
    // zsh counts from 1, so for the same input CURRENT is 4 and words 2 to 3 give the path. The
    // candidates form an array, and the "--" keeps a flag among them from being read as an option
    // of compadd. The last line runs the function when the file itself is loaded as the
    // completion.
    return CaseScript(entries,
                      "#compdef duvran\n"
                      "_duvran()\n"
                      "{\n"
                      "  local typed=\"${words[2,CURRENT-1]}\"\n"
                      "  local -a candidates\n",
                      "candidates=(", ")",
                      "  compadd -- $candidates\n"
                      "}\n"
                      "_duvran \"$@\"\n");
}

std::string CompletionScript::Fish(const std::vector<CompletionEntry>& entries) {
    std::string script;
    for (const auto& entry : entries) {
        // Holds as long as no subcommand has been typed, which is the root's case. For a deeper
        // path the condition names its last word: "platform authority" gives
        // "__fish_seen_subcommand_from authority".
        std::string condition = "__fish_use_subcommand";
        if (!entry.Path.empty()) {
            const auto words = Pieces(entry.Path);
            condition = "__fish_seen_subcommand_from ";
            if (!words.empty()) condition += words.back();
        }
        for (const auto word : Pieces(entry.Words)) {
            // Flags share the entry's words with the subcommands, and this script offers the
            // subcommands only.
            if (word.size() > 1 && word.starts_with("--")) continue;
            script += "complete -c duvran -f -n '" + condition + "' -a '";
            script += word;
            script += "'\n";
        }
    }
    return script;
}

std::string CompletionScript::PowerShell(const std::vector<CompletionEntry>& entries) {
    std::string script = "$duvranCompletions = @{\n";
    for (const auto& entry : entries) {
        // Each entry becomes a line of a hash table keyed by the path, such as 'project' =
        // @('get', 'list').
        script += "  '" + entry.Path + "' = @(";
        bool first = true;
        for (const auto word : Pieces(entry.Words)) {
            if (!first) script += ", ";
            first = false;
            script += '\'';
            script += word;
            script += '\'';
        }
        script += ")\n";
    }
    // The argument completer drops the program's name, and the last element too when a word is
    // being typed, then joins the rest into the key. After a blank $wordToComplete is empty, so
    // nothing more is dropped and the pattern "*" keeps every word.
    script +=
        "}\n"
        "Register-ArgumentCompleter -Native -CommandName duvran -ScriptBlock {\n"
        "  param($wordToComplete, $commandAst, $cursorPosition)\n"
        "  $typed = ($commandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object { $_.ToString() "
        "})\n"
        "  if ($wordToComplete) { $typed = $typed | Select-Object -SkipLast 1 }\n"
        "  $key = ($typed -join ' ')\n"
        "  $duvranCompletions[$key] | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
        "    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
        "  }\n"
        "}\n";
    return script;
}

}  // namespace duvran::cli
