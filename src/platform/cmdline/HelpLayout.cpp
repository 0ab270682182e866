/*
 * Turns symbols and descriptions into aligned, wrapped lines of help. Labels are built from a
 * symbol's names, measured to find the column width, then written with the wrapped description
 * beside them. Nothing is kept between calls: the writing functions append to the caller's string,
 * and every line they add passes through one helper that trims it.
 */
#include "platform/cmdline/HelpLayout.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::cmdline {

namespace {

std::string_view TrimTrailingBlanks(std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line;
}

// Trimming here means a row without a description ends at its label and not in padding, and an
// empty line holds no indent.
void AppendLine(std::string& out, std::string_view line) {
    out.append(TrimTrailingBlanks(line));
    out.push_back('\n');
}

// Ordinal comparison ignoring letter case, as upper-case folding orders it.
int CompareIgnoreCase(std::string_view a, std::string_view b) {
    return text::CompareOrdinal(text::ToUpperInvariant(a), text::ToUpperInvariant(b));
}

// Counts the leading "-" and "/" characters: 2 for "--output", 0 for "login".
std::size_t PrefixLength(std::string_view name) {
    std::size_t at = 0;
    while (at < name.size() && (name[at] == '-' || name[at] == '/')) ++at;
    return at;
}

}  // namespace

// Counts code points, not bytes, so an accented letter stored as two bytes still takes one column.
int HelpLayout::Length(std::string_view text) {
    return static_cast<int>(text::CodePointCount(text));
}

std::vector<std::string> HelpLayout::Wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // The last paragraph has no line break after it and runs to the end of the text.
        const auto paragraph =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string line;
        int length = 0;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            const auto blank = paragraph.find(' ', at);
            const auto word =
                paragraph.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
            at = blank == std::string_view::npos ? paragraph.size() : blank + 1;
            // Blanks in a row give empty words; skipping them drops leading blanks and shrinks
            // each run to one.
            if (word.empty()) continue;
            const int wordLength = Length(word);
            // The 1 is the blank before the word. With width 10, "alpha beta" is 5 + 1 + 4 = 10
            // and stays on one line, while "gamma" would make 16 and starts the next. An empty
            // line takes any word, so an overlong one leaves no blank line before it. The sum is
            // widened so that it can't overflow an int.
            if (!line.empty() && static_cast<long long>(length) + 1 + wordLength > width) {
                lines.push_back(std::move(line));
                // A moved-from string has no promised content, so it is emptied before reuse.
                line.clear();
                length = 0;
            }
            if (!line.empty()) {
                line.push_back(' ');
                ++length;
            }
            line.append(word);
            length += wordLength;
        }
        // Pushed even when empty, which keeps blank lines between paragraphs and lets WriteRows
        // take the first line of an empty description.
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

void HelpLayout::WriteRows(std::string& out, const std::vector<HelpRow>& rows, int labelWidth, int width) {
    // The 4 is the two blanks before the label and the two after it. Width 80 with labels of 20
    // leaves 56; with labels of 70 the floor of 20 applies, and lines may then run past the width.
    const int column = std::max(width - labelWidth - 4, 20);
    const std::string indent(static_cast<std::size_t>(labelWidth) + 4, ' ');
    for (const auto& row : rows) {
        const auto lines = Wrap(row.Description, column);
        std::string first = "  " + row.Label;
        // A label longer than labelWidth gets no padding and pushes its first line to the right
        // instead of giving a negative count.
        first.append(static_cast<std::size_t>(std::max(labelWidth - Length(row.Label), 0)), ' ');
        first.append("  ");
        first.append(lines.front());
        AppendLine(out, first);
        for (std::size_t index = 1; index < lines.size(); ++index) AppendLine(out, indent + lines[index]);
    }
}

int HelpLayout::LabelWidth(const std::vector<HelpRow>& rows) {
    int width = 0;
    for (const auto& row : rows) width = std::max(width, Length(row.Label));
    return width;
}

void HelpLayout::WriteIndented(std::string& out, std::string_view text, int width) {
    for (const auto& line : Wrap(text, std::max(width - 2, 20))) AppendLine(out, "  " + line);
}

std::string HelpLayout::Names(std::string_view name, const std::vector<SymbolText>& aliases) {
    struct Split {
        std::string_view prefix;
        std::string_view rest;
    };
    std::vector<Split> names;
    names.reserve(aliases.size() + 1);
    const auto split = [&](std::string_view whole) {
        const auto at = PrefixLength(whole);
        names.push_back({whole.substr(0, at), whole.substr(at)});
    };
    split(name);
    for (const auto& alias : aliases) split(alias);
    // The sort is stable, so names equal but for case, such as "-v" and "-V", keep the order
    // given, the main name before its aliases.
    std::stable_sort(names.begin(), names.end(), [](const Split& a, const Split& b) {
        const int byPrefix = CompareIgnoreCase(a.prefix, b.prefix);
        return byPrefix != 0 ? byPrefix < 0 : CompareIgnoreCase(a.rest, b.rest) < 0;
    });
    std::string joined;
    std::vector<std::string_view> seen;
    for (const auto& entry : names) {
        // Compared with case, so "-v" and "-V" both stay. Of "-h" and "/h" only "-h" is shown, as
        // its prefix sorts first.
        if (std::find(seen.begin(), seen.end(), entry.rest) != seen.end()) continue;
        seen.push_back(entry.rest);
        if (!joined.empty()) joined.append(", ");
        joined.append(entry.prefix);
        joined.append(entry.rest);
    }
    return joined;
}

// An option with a truth value counts as a switch even when its arity allows a value.
bool HelpLayout::IsSwitch(const OptionBase& option) {
    return option.IsTruthValue() || option.Arity().Max <= 0;
}

std::string HelpLayout::OptionLabel(const OptionBase& option) {
    auto label = Names(option.Name(), option.Aliases());
    if (IsSwitch(option)) return label;
    label.append(" <");
    if (!option.HelpName().empty()) {
        label.append(option.HelpName());
    } else {
        // Without a help name the value is called by the option's own name less its prefix:
        // "--output" gives "<output>".
        label.append(std::string_view(option.Name()).substr(PrefixLength(option.Name())));
    }
    label.push_back('>');
    return label;
}

std::string HelpLayout::OptionDescription(const OptionBase& option) {
    std::string description(option.Description());
    if (IsSwitch(option)) return description;
    const auto shown = option.DefaultText();
    // An empty default text is left out, so no bare "[default: ]" appears.
    if (shown && !shown->empty()) description += " [default: " + *shown + "]";
    return description;
}

std::vector<HelpRow> HelpLayout::OptionRows(const std::vector<const OptionBase*>& options) {
    std::vector<HelpRow> rows;
    const OptionBase* help = nullptr;
    for (const auto* option : options) {
        if (option->Hidden()) continue;
        // Only the first visible help option is held back for the end; a further one would keep
        // its place. Hidden options are passed over before this test, so they can't take that
        // role.
        if (help == nullptr && IsHelpOption(*option)) {
            help = option;
            continue;
        }
        rows.push_back({OptionLabel(*option), OptionDescription(*option)});
    }
    if (help != nullptr) rows.push_back({OptionLabel(*help), OptionDescription(*help)});
    return rows;
}

std::string HelpLayout::ArgumentLabel(const ArgumentBase& argument) {
    return "<" + std::string(argument.HelpName().empty() ? argument.Name() : argument.HelpName()) + ">";
}

std::string HelpLayout::CommandLabel(const Command& command) {
    auto label = Names(command.Name(), command.Aliases());
    for (const auto& argument : command.Arguments()) {
        if (!argument->Hidden()) label += " " + ArgumentLabel(*argument);
    }
    return label;
}

}  // namespace duvran::cmdline
