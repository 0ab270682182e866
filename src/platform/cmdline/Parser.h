// Parses the words after the program's name against a command tree.
//
// The rules users see:
// - A word that names a subcommand of the command reached so far enters it; one that names an
//   option of that command, or a recursive option of a command above it, is that option, wherever
//   it stands: it ends any list before it.
// - "--name=value" is the option and its value, as written; "-qy" is "-q -y" when every letter is a
//   known single-letter option (a letter that takes a value takes the rest of the word, "-ojson").
// - An option of one value takes the next word whatever it is, even another option's name.
// - A list option ("-f a b") and an argument of several words take the words that follow, but
//   never one that begins with "-" and names no option: that word is unrecognized, so a mistyped
//   option is never taken for a file, a name or a value. A lone "-" (standard input) is a value; a
//   list of numbers takes a negative number; a list of another program's options takes words that
//   begin with a single "-", and the first word after its flag whatever it begins with.
// - A true-or-false option takes a following "true" or "false" (any letter case) as its value.
// - After "--" every word is an argument.
// - A word starting with "@" is an ordinary word: there are no response files.
// - Words that nothing takes are errors, one "Unrecognized command or argument" each, listed last
//   in the order typed.
// - Errors are collected in the result, never thrown; a help option on the line clears them.
#pragma once

#include <string>
#include <vector>

#include "platform/cmdline/ParseResult.h"

namespace duvran::cmdline {

class Parser {
  public:
    // The tree must outlive the result: results point at its symbols.
    static ParseResult Parse(const Command& root, const std::vector<std::string>& words);

    static std::string Unrecognized(std::string_view word);
    static constexpr std::string_view kRequiredCommand = "Required command was not provided.";

  private:
    class Walk;
};

}  // namespace duvran::cmdline
