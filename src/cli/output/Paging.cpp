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

std::optional<Fix> Paging::AsWritten(const cmdline::ParseResult& parse) {
    const auto& words = parse.UnmatchedWords();
    if (words.empty()) return std::nullopt;
    for (const auto& word : words) {
        const auto* place = word.Among != nullptr ? static_cast<const cmdline::Placed*>(word.Among)
                                                  : static_cast<const cmdline::Placed*>(word.In);
        if (place == nullptr || !word.TakenAsWritten) return std::nullopt;
        if (word.Token >= parse.Tokens().size()) return std::nullopt;
    }

    std::vector<cmdline::Token> tokens = parse.Tokens();
    std::vector<const cmdline::OptionBase*> options;
    std::size_t joined = 0;
    std::size_t moved = 0;
    std::size_t firstMoved = tokens.size();
    const cmdline::ArgumentBase* argument = nullptr;
    for (const auto& word : words) {
        if (word.Among == nullptr) {
            ++moved;
            firstMoved = std::min(firstMoved, word.Token);
            argument = word.In;
            continue;
        }
        ++joined;
        if (std::find(options.begin(), options.end(), word.Among) == options.end())
            options.push_back(word.Among);
        auto& token = tokens[word.Token];
        const bool afterItsFlag = word.Token > 0 &&
                                  tokens[word.Token - 1].Kind == cmdline::TokenKind::Option &&
                                  word.Among->HasName(tokens[word.Token - 1].Text);
        if (afterItsFlag) {
            token.StaysJoined = true;
        } else {
            token = {std::string(word.Among->Name()) + "=" + word.Text, cmdline::TokenKind::Argument};
        }
    }
    if (moved > 0) {
        // From the first such word on, the options stay where the parser reads them as options and
        // the arguments follow one "--", in the order typed.
        std::vector<cmdline::Token> line(tokens.begin(),
                                         tokens.begin() + static_cast<std::ptrdiff_t>(firstMoved));
        std::vector<cmdline::Token> arguments;
        for (std::size_t index = firstMoved; index < tokens.size(); ++index) {
            if (tokens[index].Kind == cmdline::TokenKind::DoubleDash) continue;
            (parse.IsPositional(index) ? arguments : line).push_back(std::move(tokens[index]));
        }
        line.push_back({"--", cmdline::TokenKind::DoubleDash});
        line.insert(line.end(), std::make_move_iterator(arguments.begin()),
                    std::make_move_iterator(arguments.end()));
        tokens = std::move(line);
    }

    std::string leadIn;
    if (moved == 0 && options.size() == 1) {
        leadIn = std::string(joined == 1 ? "To give it to " : "To give them to ") +
                 std::string(options[0]->Name()) + ", join " + (joined == 1 ? "it" : "each") +
                 " to the flag with '=':";
    } else if (moved == 0) {
        leadIn = "To give them as written, join each to its flag with '=':";
    } else if (joined == 0) {
        leadIn = moved == 1 ? "To give it as <" + std::string(argument->Name()) + ">, put it after '--':"
                            : std::string("To give them as arguments, put them after '--':");
    } else {
        leadIn = "To give them as written:";
    }
    return Fix{std::move(leadIn), Written(tokens, {}).text};
}

void Paging::WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                       std::span<const Pair> pairs, std::span<const std::string_view> drops) {
    shell.Suggest(shell.Error, leadIn, {Again(parse, pairs, drops)});
}

}  // namespace duvran::cli
