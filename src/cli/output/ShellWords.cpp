/*
 * Builds command lines by appending words to one string, each bare, in double quotes or in single
 * quotes as its characters need. AppendWord does the separating and quoting for Word and every
 * Line overload, so both quote alike. Nothing is kept between calls.
 */
#include "cli/output/ShellWords.h"

#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// What a shell still expands between double quotes (! in an interactive one).
bool ExpandsInDoubleQuotes(std::string_view word) {
    return word.find_first_of("$`\\!\"") != std::string_view::npos;
}

// An allow list: bytes outside ASCII fail it, so é gets quoted, while a@b stays bare.
bool StaysBare(std::string_view word) {
    if (word.empty() || word.front() == '@') return false;
    for (char c : word) {
        if (text::IsAsciiLetter(c) || text::IsAsciiDigit(c)) continue;
        switch (c) {
            case '.':
            case '_':
            case '/':
            case '+':
            case '-':
            case '=':
            case ':':
            case '@':
                continue;
            default:
                return false;
        }
    }
    // PowerShell reads a bare -x.y as a parameter and splits it at the dot.
    return !(word.front() == '-' && word.find('.') != std::string_view::npos);
}

void AppendWord(std::string& line, std::string_view word) {
    // Even an empty word leaves "" behind, so the line is empty only before its first word.
    if (!line.empty()) line.push_back(' ');
    if (StaysBare(word)) {
        line.append(word);
        return;
    }
    if (ExpandsInDoubleQuotes(word)) {
        line.push_back('\'');
        for (char c : word) {
            if (c == '\'') {
                // Single quotes can't hold their own kind, so the string is closed, an escaped
                // quote added and a new string opened: a'$b gives 'a'\''$b'.
                line.append("'\\''");
            } else {
                line.push_back(c);
            }
        }
        line.push_back('\'');
        return;
    }
    // Nothing inside needs escaping: the branch above took every word holding a character that
    // would.
    line.push_back('"');
    line.append(word);
    line.push_back('"');
}

}  // namespace

std::string ShellWords::Word(std::string_view word) {
    std::string quoted;
    AppendWord(quoted, word);
    return quoted;
}

std::string ShellWords::Line(std::initializer_list<std::string_view> words) {
    std::string line;
    for (std::string_view word : words) AppendWord(line, word);
    return line;
}

std::string ShellWords::Line(std::span<const std::string> words) {
    std::string line;
    for (const std::string& word : words) AppendWord(line, word);
    return line;
}

std::string ShellWords::Line(std::span<const std::optional<std::string>> words) {
    std::string line;
    for (const auto& word : words) {
        if (word) AppendWord(line, *word);
    }
    return line;
}

}  // namespace duvran::cli
