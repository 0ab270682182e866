/*
 * Creates the shared command-line options once and reads them back from a parse by the same
 * objects. What differs between commands is kept beside the options, keyed by the command's
 * address: which ones take csv, and how each words --env. Those entries must be registered before
 * the check of --output or the help looks them up. The check finds the innermost command of the
 * line first, because the formats allowed depend on it.
 */
#include "cli/options/CommonOptions.h"

#include <algorithm>

#include "cli/options/Verb.h"

namespace duvran::cli {

namespace {

constexpr const char kEnvDescription[] = "The environment to work in.";

// Gives back the pointer it was handed, so an option can be marked while it initialises a const
// member.
template <class T>
std::shared_ptr<T> MadeRecursive(std::shared_ptr<T> option) {
    option->SetRecursive(true);
    return option;
}

}  // namespace

CommonOptions::CommonOptions()
    : Context(MadeRecursive(Verb::Text("--context", "The context to use instead of the current one."))),
      Server(MadeRecursive(Verb::Text("--server", "The server to use instead of the context's."))),
      Project(MadeRecursive(Verb::Text("--project", "The project to work in."))),
      Env(MadeRecursive(Verb::Text("--env", kEnvDescription, {"--environment"}))),
      Output(MadeRecursive(Verb::Text("--output", "Output format: table, json or yaml.", {"-o"}))),
      NoHeaders(MadeRecursive(Verb::Flag("--no-headers", "Print a table without its header row."))),
      Quiet(MadeRecursive(Verb::Flag("-q", "Print names only."))),
      NoColor(MadeRecursive(Verb::Flag("--no-color", "Print without colour."))),
      Reason(Verb::Text("--reason", "Reason for the change, stored with the audit record.")),
      Origin(Verb::Text("--origin",
                        "The repository, branch and commit the write came from, as repo@ref#commit.")),
      NoOrigin(Verb::Flag("--no-origin", "Send no origin, even in a pipeline.")),
      Yes(Verb::Flag("--yes", "Don't ask for confirmation.", {"-y"})),
      DryRun(Verb::Flag("--dry-run", "Print what would happen and change nothing.")),
      File(Verb::Values("--file", "A file, a directory or - for standard input. May be repeated.",
                        Verb::Place::Input, {"-f"})),
      Labels(Verb::Values("-l", "Show only rows with every k=v label given.", Verb::Place::Name)),
      OutDir(Verb::Text("--out-dir", "Directory to write the files into.", {"-d", "--out"})) {
    Output->SetDefault([] { return std::string("table"); });
    // The validator holds this object's address, so the object must outlive every parse that uses
    // the option and can't be copied or moved.
    Output->AddValidator([this](cmdline::OptionResult& result) { RefuseWhatIsNoFormat(result); });
}

std::vector<std::shared_ptr<cmdline::OptionBase>> CommonOptions::Recursive() const {
    return {Context, Server, Project, Env, Output, NoHeaders, Quiet, NoColor};
}

void CommonOptions::AcceptCsv(const cmdline::Command& command) {
    // Commands are known by address, not by name, so a registered command must stay where it is.
    // Registering one twice changes nothing.
    csv_.push_back(&command);
}

bool CommonOptions::AcceptsCsv(const cmdline::Command& command) const {
    return std::find(csv_.begin(), csv_.end(), &command) != csv_.end();
}

void CommonOptions::DescribeEnv(const cmdline::Command& command, cmdline::SymbolText description) {
    // One entry is kept for each command: a second description replaces the first.
    for (auto& [owner, text] : envDescriptions_) {
        if (owner == &command) {
            text = std::move(description);
            return;
        }
    }
    envDescriptions_.emplace_back(&command, std::move(description));
}

void CommonOptions::DescribeFlagsOf(const cmdline::Command& command) {
    for (const auto& [owner, text] : envDescriptions_) {
        if (owner == &command) {
            Env->SetDescription(text);
            return;
        }
    }
    // The option object is shared, so the common wording has to be put back. Without this, a
    // command with no wording of its own would show the one set for the command described before
    // it.
    Env->SetDescription(kEnvDescription);
}

bool CommonOptions::Read(const cmdline::ParseResult& parse, const Switch& option) {
    return ReadFlag(parse, option).value_or(false);
}

std::optional<bool> CommonOptions::ReadFlag(const cmdline::ParseResult& parse, const Switch& option) {
    // Absent and false are different answers here: a switch given as false yields false, and one
    // left out yields none. The bool form of Read folds both into false.
    if (parse.Find(option) == nullptr) return std::nullopt;
    return parse.GetValue(option);
}

std::optional<std::int32_t> CommonOptions::Read(const cmdline::ParseResult& parse, const Number& option) {
    return parse.GetValue(option);
}

std::optional<std::string> CommonOptions::Read(const cmdline::ParseResult& parse, const Text& option) {
    if (parse.Find(option) == nullptr) return std::nullopt;
    return parse.GetValue(option);
}

std::optional<std::string> CommonOptions::Read(const cmdline::ParseResult& parse,
                                               const cmdline::Argument<std::string>& argument) {
    const auto* given = parse.Find(argument);
    // An argument can have a result without any token behind it, which counts as not given.
    if (given == nullptr || given->Tokens().empty()) return std::nullopt;
    return parse.GetValue(argument);
}

std::optional<std::string> CommonOptions::ReadGiven(const cmdline::ParseResult& parse, const Text& option) {
    auto text = Read(parse, option);
    // For --reason "" Read gives an empty text, and this gives none.
    if (text && text->empty()) text.reset();
    return text;
}

std::vector<std::string> CommonOptions::Read(const cmdline::ParseResult& parse, const Texts& option) {
    return parse.GetValue(option);
}

bool CommonOptions::Writes(const cmdline::ParseResult& parse) const {
    // The help runs in place of the command (it is the one action that clears the parse's errors),
    // so nothing is changed.
    const cmdline::Action* action = parse.GetAction();
    if (action != nullptr && action->ClearsParseErrors()) return false;
    // Carrying --reason is what marks a command as a writing one, so a new command that changes
    // something must add that option to be counted. A run with --dry-run still counts.
    return parse.Innermost().GetCommand().HasOption(*Reason);
}

const cmdline::CommandResult& CommonOptions::Reached(const cmdline::SymbolResult& result) {
    // A recursive option may stand before the subcommand, and its result then hangs on an outer
    // command. So the search climbs to the root first and goes down from there, instead of taking
    // the nearest command. The cast below relies on the root being a command result.
    const cmdline::SymbolResult* at = &result;
    while (at->Parent() != nullptr) at = at->Parent();
    const auto* command = static_cast<const cmdline::CommandResult*>(at);
    while (true) {
        const cmdline::CommandResult* next = nullptr;
        for (const auto* child : command->Children()) {
            if (child->ResultKind() == cmdline::SymbolResult::Kind::Command) {
                next = static_cast<const cmdline::CommandResult*>(child);
                break;
            }
        }
        if (next == nullptr) return *command;
        command = next;
    }
}

void CommonOptions::RefuseWhatIsNoFormat(cmdline::OptionResult& result) const {
    // With no token or several there is no single value to judge, so nothing is added here.
    if (result.Tokens().size() != 1) return;
    const auto& value = result.Tokens().front();
    if (std::find(Formats.begin(), Formats.end(), value) != Formats.end()) return;
    // csv isn't among the common formats, so it gets this far on every command. One that accepts
    // it passes, and any other falls through to the last message, which doesn't offer csv.
    if (AcceptsCsv(Reached(result).GetCommand())) {
        if (value == "csv") return;
        result.AddError("Unknown output format '" + value +
                        "'. Use table, json or yaml, or csv with --name or --query.");
        return;
    }
    result.AddError("Unknown output format '" + value + "'. Use table, json or yaml.");
}

}  // namespace duvran::cli
