// The factories every command group builds its commands, arguments and options with, so that the
// same kinds of value are declared, limited and refused the same way everywhere.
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

    static std::shared_ptr<cmdline::Command> Named(cmdline::SymbolText name, cmdline::SymbolText description,
                                                   std::initializer_list<cmdline::SymbolText> aliases = {});
    // Exactly one text.
    static std::shared_ptr<TextArgument> Required(cmdline::SymbolText name, cmdline::SymbolText description);
    // Zero or one text; a value that looks like an option is refused, so that a misspelt option is
    // not taken for the argument.
    static std::shared_ptr<TextArgument> Optional(cmdline::SymbolText name, cmdline::SymbolText description);
    static std::shared_ptr<TextsArgument> Many(cmdline::SymbolText name, cmdline::SymbolText description);
    // 1 to 100,000 texts; several may follow one flag, and a repeated flag adds to the list. A word
    // that begins with "-" and names no option of the command is refused, not taken as a value.
    static std::shared_ptr<TextsOption> Values(cmdline::SymbolText name, cmdline::SymbolText description,
                                               std::initializer_list<cmdline::SymbolText> aliases = {});
    // `Values` whose values are numbers: a negative number ("-3") is one of them, for the command to
    // refuse in its own words.
    static std::shared_ptr<TextsOption> Numbers(cmdline::SymbolText name, cmdline::SymbolText description);
    // One text per occurrence.
    static std::shared_ptr<TextOption> Text(cmdline::SymbolText name, cmdline::SymbolText description,
                                            std::initializer_list<cmdline::SymbolText> aliases = {});
    // True when given alone; a following true or false is its value.
    static std::shared_ptr<FlagOption> Flag(cmdline::SymbolText name, cmdline::SymbolText description,
                                            std::initializer_list<cmdline::SymbolText> aliases = {});
    // An optional whole number; expected is what follows the flag in the refusal of a malformed one
    // ("the number of traces to list, at most 1,000").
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
