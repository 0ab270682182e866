/*
 * Builds the help text of one command and writes it to the output named by the settings. The
 * commands from the root down form a path, and the text describes the last of them, while the ones
 * above add their recursive options. Rows are gathered before the usage line is made, because that
 * line mentions commands and options only when there are rows to show.
 */
#include "platform/cmdline/HelpAction.h"

#include <algorithm>

#include "platform/cmdline/HelpLayout.h"

namespace duvran::cmdline {

namespace {

// A block without rows leaves no title behind. The label column fits this block's own longest
// label, so the blocks of one help text need not line up.
void Section(std::string& out, std::string_view title, const std::vector<HelpRow>& rows, int width) {
    if (rows.empty()) return;
    out.append(title);
    out.append(":\n");
    HelpLayout::WriteRows(out, rows, HelpLayout::LabelWidth(rows), width);
    out.push_back('\n');
}

std::string UsageOf(const ArgumentBase& argument) {
    auto usage = HelpLayout::ArgumentLabel(argument);
    if (argument.Arity().Max > 1) usage.append("...");
    return argument.Arity().Min == 0 ? "[" + usage + "]" : usage;
}

}  // namespace

int HelpAction::Invoke(const ParseResult& parse, const InvocationSettings& settings) const {
    // Without an output nothing is written, and the result is still 0.
    if (settings.Out != nullptr) settings.Out->Write(Text(PathOf(parse), settings.Width));
    return 0;
}

std::vector<const Command*> HelpAction::PathOf(const ParseResult& parse) {
    std::vector<const Command*> path;
    for (const CommandResult* at = &parse.Innermost(); at != nullptr; at = at->Parent()) {
        // The walk goes from the innermost command up, so inserting at the front leaves the root
        // first.
        path.insert(path.begin(), &at->GetCommand());
    }
    return path;
}

std::string HelpAction::Text(const std::vector<const Command*>& path, int width) {
    // The path must hold at least one command; PathOf meets this because its walk starts at an
    // existing result.
    const Command& command = *path.back();
    std::string out;
    if (!command.Description().empty()) {
        out.append("Description:\n");
        HelpLayout::WriteIndented(out, command.Description(), width);
        out.push_back('\n');
    }

    std::vector<HelpRow> arguments;
    for (const auto& argument : command.Arguments()) {
        if (!argument->Hidden())
            arguments.push_back({HelpLayout::ArgumentLabel(*argument), std::string(argument->Description())});
    }
    // Own options first, then the recursive ones of the commands above, nearest first; help last.
    // The parser gives a name to the first of these that holds it, so a recursive option whose every
    // name an option before it holds can't be reached from here and isn't shown.
    std::vector<const OptionBase*> options;
    // One free name is enough: "--verbose, -v" stays reachable when only "-v" is taken. The list
    // is captured by reference, so each call also sees the options added just before.
    const auto reachable = [&options](const OptionBase& option) {
        const auto free = [&options](std::string_view name) {
            return std::none_of(options.begin(), options.end(),
                                [name](const OptionBase* listed) { return listed->HasName(name); });
        };
        return free(option.Name()) || std::any_of(option.Aliases().begin(), option.Aliases().end(),
                                                  [&free](const SymbolText& alias) { return free(alias); });
    };
    // Hidden options go in too, since they hold names as well; OptionRows drops them later.
    for (const auto& option : command.Options()) options.push_back(option.get());
    // Starts at the parent of the last command and ends at the root. For a path of one command the
    // test fails at once, before the index could be used.
    for (auto at = path.size() - 1; at-- > 0;) {
        for (const auto& option : path[at]->Options()) {
            if (option->Recursive() && reachable(*option)) options.push_back(option.get());
        }
    }
    const auto optionRows = HelpLayout::OptionRows(options);
    std::vector<HelpRow> commands;
    for (const auto& subcommand : command.Subcommands()) {
        if (!subcommand->Hidden())
            commands.push_back(
                {HelpLayout::CommandLabel(*subcommand), std::string(subcommand->Description())});
    }

    std::string usage;
    for (const auto* step : path) {
        if (!usage.empty()) usage.push_back(' ');
        usage.append(step->Name());
    }
    for (const auto& argument : command.Arguments()) {
        if (!argument->Hidden()) usage += " " + UsageOf(*argument);
    }
    if (!commands.empty()) usage.append(" [command]");
    if (!optionRows.empty()) usage.append(" [options]");
    out.append("Usage:\n  ");
    out.append(usage);
    out.append("\n\n");

    Section(out, "Arguments", arguments, width);
    Section(out, "Options", optionRows, width);
    Section(out, "Commands", commands, width);
    return out;
}

}  // namespace duvran::cmdline
