#include "cli/output/Paging.h"

#include <algorithm>

#include "cli/base/CommandLines.h"
#include "cli/output/ShellWords.h"

namespace duvran::cli {

namespace {

struct Line {
    std::string text = "duvran";
    std::size_t optionsEnd = std::string::npos;  // the offset of its " --"
};

// "duvran" and the tokens, each quoted for the command line, but for the options in `drops` and
// the value that follows each; a word that the parser reads as typed only joined to its option
// ("--file=-x") is written so again.
Line Written(std::span<const cmdline::Token> tokens, std::span<const std::string_view> drops) {
    Line line;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const auto& token = tokens[index];
        const bool valueFollows =
            index + 1 < tokens.size() && tokens[index + 1].Kind == cmdline::TokenKind::Argument;
        if (token.Kind == cmdline::TokenKind::DoubleDash && line.optionsEnd == std::string::npos)
            line.optionsEnd = line.text.size();
        if (token.Kind == cmdline::TokenKind::Option &&
            std::find(drops.begin(), drops.end(), token.Text) != drops.end()) {
            if (valueFollows) ++index;
            continue;
        }
        line.text.append(" ");
        if (token.Kind == cmdline::TokenKind::Option && valueFollows && tokens[index + 1].StaysJoined) {
            line.text.append(ShellWords::Word(token.Text + "=" + tokens[++index].Text));
        } else {
            line.text.append(ShellWords::Word(token.Text));
        }
    }
    return line;
}

}  // namespace

std::string Paging::Again(const cmdline::ParseResult& parse, std::span<const Pair> pairs,
                          std::span<const std::string_view> drops) {
    const Line line = Written(parse.Tokens(), drops);
    std::string added;
    for (const auto& [flag, value] : pairs) {
        if (!added.empty()) added.push_back(' ');
        added.append(flag).append(" ").append(ShellWords::Word(value));
    }
    return CommandLines::WithOptions(line.text, line.optionsEnd, added);
}

void Paging::Keep(Shell& shell, const cmdline::ParseResult& parse) {
    Line line = Written(parse.Tokens(), {});
    shell.TypedLine = std::move(line.text);
    shell.TypedOptionsEnd = line.optionsEnd;
}

std::optional<Fix> Paging::Joined(const cmdline::ParseResult& parse) {
    std::vector<cmdline::Token> tokens = parse.Tokens();
    const auto joins = [&tokens](const cmdline::UnmatchedWord& word) {
        return word.Among != nullptr && word.Among->DashedValues() && word.Text.starts_with("--") &&
               word.Token < tokens.size();
    };
    const auto& words = parse.UnmatchedWords();
    if (words.empty() || !joins(words.front())) return std::nullopt;
    const cmdline::OptionBase* option = words.front().Among;
    std::size_t joined = 0;
    for (const auto& word : words) {
        if (!joins(word)) continue;
        tokens[word.Token] = {std::string(word.Among->Name()) + "=" + word.Text,
                              cmdline::TokenKind::Argument};
        ++joined;
    }
    return Fix{std::string(joined == 1 ? "To give it to " : "To give them to ") +
                   std::string(option->Name()) + ", join " + (joined == 1 ? "it" : "each") +
                   " to the flag with '=':",
               Written(tokens, {}).text};
}

void Paging::WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                       std::span<const Pair> pairs, std::span<const std::string_view> drops) {
    shell.Suggest(shell.Error, leadIn, {Again(parse, pairs, drops)});
}

}  // namespace duvran::cli
