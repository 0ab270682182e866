// Suggested command lines, quoted so that pasting one into a POSIX shell gives the command the
// words it shows and runs nothing else. The local run quotes the words of its own command lines
// with the same Word.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duvran::cli {

struct ShellWords {
    // A word holding $, a backquote, \, ! or " goes between single quotes, each ' inside it written
    // '\'' (a shell expands those characters even between double quotes). Any other word is bare
    // when not empty, made only of ASCII letters and digits and . _ / + - = : @, not starting with
    // @, and not both starting with - and holding a dot; otherwise it goes between double quotes
    // (the empty word gives "").
    static std::string Word(std::string_view word);

    // Each word through Word, joined with one space; missing words are skipped.
    static std::string Line(std::initializer_list<std::string_view> words);
    static std::string Line(std::span<const std::string> words);
    static std::string Line(std::span<const std::optional<std::string>> words);
};

}  // namespace duvran::cli
