// Parses the words after the program's name against a command tree.
//
// The rules users see:
// - A word that names a subcommand of the command reached so far enters it; one that names an
//   option of that command, or a recursive option of a command above it, is that option, wherever
//   it stands: it ends any list before it, and is never an option's value.
// - "--name=value" is the option and its value, as written, whatever the value is; "-qy" is
//   "-q -y" when every letter is a known single-letter option (a letter that takes a value takes
//   the rest of the word, as written: "-ojson").
// - Every other word stands in a place, an option's value or an argument, and the place's kind
//   (`Place`) reads it: free text takes any word but one shaped like a long option ("--dryrun"), a
//   name takes no word that begins with "-", a file to read takes a lone "-" for standard input, a
//   number is read as free text (its own grammar refuses what is no number). A word its place
//   refuses is unrecognized there, so a mistyped option is never taken for a name, a file or a
//   value; the place counts as given.
// - Free text and numbers take no dashed form of an option's name: the name of an option of the
//   program after one hyphen, or after one or two typographic dashes (U+2010 to U+2015, U+2212),
//   which documents and chat print for "--" ("-dry-run", or "dry-run" after an en dash). Such a
//   word is a slip for the option, wherever it is one, and is refused there.
// - Where an option's free text or number is taken, a bundle is options only when no letter of it
//   takes a value ("-hotfix" is a text, "-qy" two switches). Where an argument of free text or a
//   number is due (the argument the word fills if no other argument word follows), a word of
//   letters is that argument ("-qy" is a text), unless it is exactly an option of the command.
// - A bundle never holds the help: the help runs only for the help option standing as a word.
// - A true-or-false option takes a following "true" or "false" (any letter case) as its value.
// - After a lone "--" every word is an argument, taken as written.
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
    // Whether a place of the kind takes the word typed on its own (not after "--", not joined to
    // its option) that names no option, by its kind alone: a parse refuses a dashed option's name
    // in a value or a number besides.
    static bool Takes(Place place, std::string_view word);
    // Whether the place takes a word it refuses when that word is given as written: after "--" for
    // an argument, joined by "=" for an option. A name takes one that begins with one hyphen and
    // holds no blank ("-x", "-5"), as a resource name may; its own grammar reads it then. A number
    // takes none: no number begins so.
    static bool TakesAsWritten(Place place, std::string_view word);
    // How many of `count` words each argument takes, in order: as many as it may while leaving
    // enough for the least the later ones need.
    static std::vector<std::size_t> Shares(const std::vector<std::shared_ptr<ArgumentBase>>& arguments,
                                           std::size_t count);
    // "--" and a letter, with no blank in the word: what a mistyped long option looks like.
    static bool LooksLikeALongOption(std::string_view word);
    static constexpr std::string_view kRequiredCommand = "Required command was not provided.";

  private:
    class Walk;
};

}  // namespace duvran::cmdline
