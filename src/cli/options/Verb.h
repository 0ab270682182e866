// The factories every command group builds its commands, arguments and options with, so that the
// same kinds of value are declared, limited and refused the same way everywhere. Every place that
// takes words says what it takes (`Place`): the parser reads a word that stands in it by that.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct Verb {
    using TextArgument = cmdline::Argument<std::string>;
    using TextsArgument = cmdline::Argument<std::vector<std::string>>;
    using TextsOption = cmdline::Option<std::vector<std::string>>;
    using TextOption = cmdline::Option<std::string>;
    using FlagOption = cmdline::Option<bool>;
    using NumberOption = cmdline::Option<std::optional<std::int32_t>>;
    using Place = cmdline::Place;

    static std::shared_ptr<cmdline::Command> Named(cmdline::SymbolText name, cmdline::SymbolText description,
                                                   std::initializer_list<cmdline::SymbolText> aliases = {});
    // Exactly one text, read as its place says.
    static std::shared_ptr<TextArgument> Required(cmdline::SymbolText name, cmdline::SymbolText description,
                                                  Place place);
    // Zero or one text. A name place refuses a word that begins with "-", so that a misspelt option
    // is not taken for the argument.
    static std::shared_ptr<TextArgument> Optional(cmdline::SymbolText name, cmdline::SymbolText description,
                                                  Place place);
    static std::shared_ptr<TextsArgument> Many(cmdline::SymbolText name, cmdline::SymbolText description,
                                               Place place);
    // 1 to 100,000 texts; several may follow one flag, and a repeated flag adds to the list. A word
    // that names an option of the command ends the list; any other is read as the place says.
    static std::shared_ptr<TextsOption> Values(cmdline::SymbolText name, cmdline::SymbolText description,
                                               Place place,
                                               std::initializer_list<cmdline::SymbolText> aliases = {});
    // `Values` whose values are numbers: any word but one shaped like a long option is one of them
    // ("-3", "-x"), for the command to refuse in its own words.
    static std::shared_ptr<TextsOption> Numbers(cmdline::SymbolText name, cmdline::SymbolText description);
    // One text per occurrence: free text, which a word that names no option may be, but for one
    // shaped like a long option ("--dryrun"), which "--name=--dryrun" gives.
    static std::shared_ptr<TextOption> Text(cmdline::SymbolText name, cmdline::SymbolText description,
                                            std::initializer_list<cmdline::SymbolText> aliases = {});
    // True when given alone; a following true or false is its value.
    static std::shared_ptr<FlagOption> Flag(cmdline::SymbolText name, cmdline::SymbolText description,
                                            std::initializer_list<cmdline::SymbolText> aliases = {});
    // An optional whole number, its word read as a number place reads it, so that the refusal of a
    // malformed one is in its own words; expected is what follows the flag there ("the number of
    // traces to list, at most 1,000").
    static std::shared_ptr<NumberOption> Number(cmdline::SymbolText name, cmdline::SymbolText description,
                                                std::string expected);

    // The last word as a 32-bit whole number (blanks around it and one sign allowed); absent with no
    // word; an error on the result for anything else.
    static std::optional<std::int32_t> WholeNumber(cmdline::SymbolResult& result, std::string_view name,
                                                   std::string_view expected);
    // The text as a 32-bit whole number: ASCII digits, one leading sign, blanks (space, TAB to CR)
    // around them.
    static std::optional<std::int32_t> ReadWholeNumber(std::string_view text);
};

}  // namespace duvran::cli
