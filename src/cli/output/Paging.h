// The command line as typed, re-quoted, so that a message can suggest the same command again with
// changed flags (the next page of a listing).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cli/base/Shell.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

struct Paging {
    using Pair = std::pair<std::string_view, std::string_view>;

    // "duvran" and every word of the line quoted for the command line, except each option in
    // `drops` and the value that follows it; then each pair's flag as it is and its value quoted,
    // before the line's lone "--" when it has one (after it they would be arguments). Each word is
    // written as the parser reads it back: a value typed joined to its option that would be read
    // otherwise on its own stays joined ("--file=-x").
    static std::string Again(const cmdline::ParseResult& parse, std::span<const Pair> pairs = {},
                             std::span<const std::string_view> drops = {});
    // Sets the shell's typed line to `Again` of the parse, with where options may be added to it.
    static void Keep(Shell& shell, const cmdline::ParseResult& parse);
    // For a line whose every unmatched word names an option of the command run by any dashes
    // ("\u2014dry-run", "-dry-run=true"): the same line with each such word that option in its own
    // spelling, where the word stood ("--dry-run"). None where the line so made doesn't run.
    static std::optional<Fix> AsOptions(const cmdline::ParseResult& parse);
    // For a line whose every unmatched word was refused by a place that takes it as written (a
    // value, a file, a name such as "-x"): the same line with each such word given so, joined to
    // its option by "=" ("--reason=--dryrun") or put after a "--" with the arguments that follow
    // it, the options kept before it, and the `confirmation` option left out, so that a command
    // that asks before it writes asks. None for any other line, where no form takes the word, and
    // where the line so made doesn't run (a value its option's own check refuses).
    static std::optional<Fix> AsWritten(const cmdline::ParseResult& parse,
                                        const cmdline::OptionBase* confirmation = nullptr);
    // Suggests that changed line on standard error under the lead-in: what follows a listing is
    // never mixed into the data on standard output.
    static void WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                          std::span<const Pair> pairs, std::span<const std::string_view> drops = {});
};

}  // namespace duvran::cli
