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
    // For a line whose every unmatched word was refused by a place that takes it as written (a
    // value, a file, a name such as "-x"): the same line with each such word given so, joined to
    // its option by "=" ("--reason=--dryrun") or put after a "--" with the arguments that follow
    // it, the options kept before it. None for any other line, where no form takes the word.
    static std::optional<Fix> AsWritten(const cmdline::ParseResult& parse);
    // Suggests that changed line on standard error under the lead-in: what follows a listing is
    // never mixed into the data on standard output.
    static void WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                          std::span<const Pair> pairs, std::span<const std::string_view> drops = {});
};

}  // namespace duvran::cli
