// Suggested command lines, quoted for the Windows command line whatever the machine they are
// printed on: the system words its suggestions one way everywhere. The local run quotes the words
// of its own command lines with the same Word.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duvran::cli {

struct ShellWords {
    // Bare when not empty, made only of ASCII letters and digits and . _ / \ + - = : @, not starting
    // with @, and not both starting with - and holding a dot; otherwise in double quotes with every
    // inner double quote doubled (the empty word gives "").
    static std::string Word(std::string_view word);

    // Each word through Word, joined with one space; missing words are skipped.
    static std::string Line(std::initializer_list<std::string_view> words);
    static std::string Line(std::span<const std::string> words);
    static std::string Line(std::span<const std::optional<std::string>> words);
};

}  // namespace duvran::cli
