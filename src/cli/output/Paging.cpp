#include "cli/output/Paging.h"

#include <algorithm>

#include "cli/output/ShellWords.h"

namespace duvran::cli {

std::string Paging::Again(const cmdline::ParseResult& parse, std::span<const Pair> pairs,
                          std::span<const std::string_view> drops) {
    std::string line = "duvran";
    const auto& tokens = parse.Tokens();
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const auto& token = tokens[index];
        if (token.Kind == cmdline::TokenKind::Option &&
            std::find(drops.begin(), drops.end(), token.Text) != drops.end()) {
            if (index + 1 < tokens.size() && tokens[index + 1].Kind == cmdline::TokenKind::Argument) ++index;
            continue;
        }
        line.append(" ").append(ShellWords::Word(token.Text));
    }
    for (const auto& [flag, value] : pairs)
        line.append(" ").append(flag).append(" ").append(ShellWords::Word(value));
    return line;
}

void Paging::WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                       std::span<const Pair> pairs, std::span<const std::string_view> drops) {
    shell.Suggest(shell.Error, leadIn, {Again(parse, pairs, drops)});
}

}  // namespace duvran::cli
