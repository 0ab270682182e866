// The row and wrap rules of help text: labels in a column, descriptions wrapped beside them, and
// how options and commands are labelled. Shared by the program's own root help and the standard
// help of every other command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline/Symbols.h"

namespace duvran::cmdline {

struct HelpRow {
    std::string Label;
    std::string Description;
};

struct HelpLayout {
    // Splits at "\n" into paragraphs and fills lines word by word up to the width; a word longer
    // than the width stands alone, uncut. Every paragraph gives at least one line.
    static std::vector<std::string> Wrap(std::string_view text, int width);
    // Two blanks, the label padded to labelWidth, two blanks, the description wrapped to
    // max(width - labelWidth - 4, 20); trailing blanks removed from every line.
    static void WriteRows(std::string& out, const std::vector<HelpRow>& rows, int labelWidth, int width);
    // The longest label of the rows.
    static int LabelWidth(const std::vector<HelpRow>& rows);
    // Lines indented by two blanks, wrapped to max(width - 2, 20).
    static void WriteIndented(std::string& out, std::string_view text, int width);

    // The name and aliases ordered by prefix ("-", "--", "/") and then by the rest, ignoring letter
    // case, one per rest: "-?, -h, --help".
    static std::string Names(std::string_view name, const std::vector<SymbolText>& aliases);
    static bool IsSwitch(const OptionBase& option);
    // "-o, --output <output>"; a switch has no value part.
    static std::string OptionLabel(const OptionBase& option);
    // The description, with " [default: x]" for an option that is no switch and has a default.
    static std::string OptionDescription(const OptionBase& option);
    // "<name>", by the argument's help name when it has one.
    static std::string ArgumentLabel(const ArgumentBase& argument);
    // The command's names followed by its visible arguments: "login <server-url>".
    static std::string CommandLabel(const Command& command);

    // The rows of the visible options in the order given, except that the help option comes last.
    static std::vector<HelpRow> OptionRows(const std::vector<const OptionBase*>& options);

    // Length in characters, as the columns are counted.
    static int Length(std::string_view text);
};

}  // namespace duvran::cmdline
