// Parses the words after the program's name against a command tree.
//
// The rules users see:
// - A word that names a subcommand of the command reached so far enters it; one that names an
//   option of that command, or a recursive option of a command above it, is that option, wherever
//   it stands: it ends any list before it, and is never an option's value.
// - "--name=value" is the option and its value, as written, whatever the value is; "-qy" is
//   "-q -y" when every letter is a known single-letter option (a letter that takes a value takes
//   the rest of the word, as written: "-ojson").
// - Every other word stands in a place, an option's value or an argument, and one test of the word's
//   shape holds for every kind of place: no place takes a word that names an option of the program,
//   of any command, after one or two dashes, each an ASCII hyphen or one of the typographic dashes
//   (U+2010 to U+2015, U+2212) that documents and chat print for "--" ("-dry-run", or "dry-run"
//   after an en dash), or exactly as it is typed ("/h"), alone or with a value joined by "="
//   ("-dry-run=true"); nor one shaped like a long option ("--" or a typographic dash, then a
//   letter, and no blank: "--dryrun", "dryrun" after an em dash). A dash, a blank and words stay a
//   text. Such a word is never a bundle of letters either: "-limit" is no "-l" with "imit".
// - Then the place's kind (`Place`) reads the word: free text and numbers take any other word, a
//   name and a file no word that begins with a dash (a hyphen or a typographic one, alike), a file
//   to read a lone "-" for standard input (a number's own grammar refuses what is no number). A
//   word its place refuses is unrecognized
//   there, so a mistyped option is never taken for a name, a file or a value; the place counts as
//   given. Where the place takes the word given as written (joined to its option by "=", or after
//   "--"), the refusal can show that line.
// - Where an option's free text or number is taken, a bundle is options only when no letter of it
//   takes a value ("-hotfix" is a text, "-qy" two switches). Where an argument of free text or a
//   number is due (the argument the word fills if no other argument word follows), a word of
//   letters is that argument ("-qy" is a text), unless it is exactly an option of the command.
// - The help runs only for the help option standing as a word where an option may stand: never as
//   a letter of a bundle, and never where a value is due (an option's first value, or an argument of
//   free text or a number once the command has taken an argument word), where "-h", "--help", "-?",
//   "/h" and "/?" are that value's slip. Right after a command, before its arguments, the help
//   word is the help, as the line every usage refusal suggests ("tool search --help") needs.
// - A true-or-false option takes a following "true" or "false" (any letter case) as its value.
// - After a lone "--" every word is an argument, taken as written.
// - A word starting with "@" is an ordinary word: there are no response files.
// - Words that nothing takes are errors, one "Unrecognized command or argument" each, listed last
//   in the order typed.
// - Errors are collected in the result, never thrown; a help option on the line clears them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline/ParseResult.h"

namespace duvran::cmdline {

class Parser {
  public:
    // The tree must outlive the result: results point at its symbols.
    static ParseResult Parse(const Command& root, const std::vector<std::string>& words);

    static std::string Unrecognized(std::string_view word);
    // Whether a place of the kind takes the word typed on its own (not after "--", not joined to its
    // option), by its kind and the word's shape alone: a parse refuses a word that names an option of
    // the program in every place besides.
    static bool Takes(Place place, std::string_view word);
    // Whether the place takes a word it refuses when that word is given as written: after "--" for
    // an argument, joined by "=" for an option. A name takes any word of one piece but a lone "-",
    // as a resource name may begin with hyphens ("-x", "---"); its own grammar reads it then. A
    // number takes none: no number begins so.
    static bool TakesAsWritten(Place place, std::string_view word);
    // How many of `count` words each argument takes, in order: as many as it may while leaving
    // enough for the least the later ones need.
    static std::vector<std::size_t> Shares(const std::vector<std::shared_ptr<ArgumentBase>>& arguments,
                                           std::size_t count);
    // "--", a typographic dash or two dashes with a typographic one among them, then a letter, with no
    // blank in the word: what a mistyped long option looks like, typed or pasted from a document.
    static bool LooksLikeALongOption(std::string_view word);
    // The option of the command reached (its own, or a recursive one of a command above it) that a
    // word names as every place refuses it: after one or two dashes of any kind, or as typed ("/h"),
    // alone or with a value joined by "=". `Spelling` is the option's own name or alias that the word
    // names ("--dry-run" for an em-dashed "dry-run"), `Rest` the word from its "=" on.
    struct NamedOption {
        const OptionBase* Option = nullptr;
        std::string_view Spelling;
        std::string_view Rest;
    };
    static std::optional<NamedOption> OptionNamedBy(const CommandResult& reached, std::string_view word);
    static constexpr std::string_view kRequiredCommand = "Required command was not provided.";

  private:
    class Walk;
};

}  // namespace duvran::cmdline
