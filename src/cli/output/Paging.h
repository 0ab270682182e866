// The command line as typed, re-quoted, so that a message can suggest the same command again with
// changed flags (the next page of a listing).
#pragma once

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
    // `drops` and the value that follows it; then each pair's flag as it is and its value quoted.
    static std::string Again(const cmdline::ParseResult& parse, std::span<const Pair> pairs = {},
                             std::span<const std::string_view> drops = {});
    // Suggests that changed line on standard error under the lead-in: what follows a listing is
    // never mixed into the data on standard output.
    static void WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                          std::span<const Pair> pairs, std::span<const std::string_view> drops = {});
};

}  // namespace duvran::cli
