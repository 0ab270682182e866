#include "cli/output/Paging.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "cli/base/CommandLines.h"
#include "cli/output/ShellWords.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {

namespace {

struct Line {
    std::string text = "duvran";
    std::size_t optionsEnd = std::string::npos;  // the offset of its " --"
    std::vector<std::string> words;              // as a shell gives them to the program, when asked for
};

// "duvran" and the tokens, each quoted for the command line, but for the options in `drops` and
// the value that follows each; a word that the parser reads as typed only joined to its option
// ("--file=-x") is written so again.
Line Written(std::span<const cmdline::Token> tokens, std::span<const std::string_view> drops,
             bool withWords = false) {
    Line line;
    const auto add = [&line, withWords](std::string word) {
        line.text.append(" ").append(ShellWords::Word(word));
        if (withWords) line.words.push_back(std::move(word));
    };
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
        if (token.Kind == cmdline::TokenKind::Option && valueFollows && tokens[index + 1].StaysJoined) {
            add(token.Text + "=" + tokens[++index].Text);
        } else {
            add(token.Text);
        }
    }
    return line;
}

// The option of the command reached or of one above it that the word typed as an option is.
const cmdline::OptionBase* OptionTyped(const cmdline::ParseResult& parse, std::string_view typed) {
    for (const cmdline::CommandResult* at = &parse.Innermost(); at != nullptr; at = at->Parent())
        for (const auto& option : at->GetCommand().Options())
            if (option->HasName(typed)) return option.get();
    return nullptr;
}

// Whether the words, pasted, run the command they name as they read: every word taken, each option
// that needs a value given one where it stands (one given again without its value reads as given
// once, which is no use of it), and the command's own action, not the help (which runs whatever
// else the line holds).
bool Runs(const cmdline::Command& root, const std::vector<std::string>& words) {
    const auto parse = cmdline::Parser::Parse(root, words);
    if (!parse.Errors().empty() || parse.GetAction() == nullptr || parse.GetAction()->ClearsParseErrors())
        return false;
    const auto& tokens = parse.Tokens();
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        if (tokens[index].Kind != cmdline::TokenKind::Option) continue;
        const cmdline::OptionBase* option = OptionTyped(parse, tokens[index].Text);
        if (option == nullptr || option->Arity().Min == 0 || option->IsTruthValue()) continue;
        const std::size_t next = index + 1;
        if (next >= tokens.size() || tokens[next].Kind != cmdline::TokenKind::Argument ||
            parse.IsPositional(next))
            return false;
    }
    return true;
}

// The refused word as a lead-in names it.
std::string Quoted(std::string_view word) {
    return "'" + std::string(word) + "'";
}

// What the line does with the words it gives as written, in the words of the places they go to.
std::string AsWrittenLeadIn(const std::vector<cmdline::UnmatchedWord>& words,
                            const std::vector<const cmdline::OptionBase*>& options,
                            const std::vector<const cmdline::ArgumentBase*>& arguments) {
    if (words.size() == 1) {
        if (options.size() == 1) {
            const auto& option = *options.front();
            return "To give " + Quoted(words.front().Text) +
                   (option.Arity().Max > 1 ? " as a value of " : " as the value of ") +
                   std::string(option.Name()) + ", join it to the flag with '=':";
        }
        const auto& argument = *arguments.front();
        return "To give " + Quoted(words.front().Text) +
               (argument.Arity().Max > 1 ? " as one of <" : " as <") + std::string(argument.Name()) +
               ">, put it after '--':";
    }
    if (arguments.empty() && options.size() == 1)
        return "To give each as a value of " + std::string(options.front()->Name()) +
               ", join it to the flag with '=':";
    if (arguments.empty())
        return "To give each as the value of the option before it, join it to its flag with '=':";
    if (options.empty() && arguments.size() == 1)
        return "To give them as <" + std::string(arguments.front()->Name()) + ">, put them after '--':";
    if (options.empty()) return "To give them as the arguments they stand in, put them after '--':";
    return "To give each as the value or the argument it stands in, run:";
}

template <class T>
void AddOnce(std::vector<T>& into, T item) {
    if (std::find(into.begin(), into.end(), item) == into.end()) into.push_back(std::move(item));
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

std::optional<Fix> Paging::AsOptions(const cmdline::ParseResult& parse) {
    const auto& words = parse.UnmatchedWords();
    if (words.empty()) return std::nullopt;
    std::vector<cmdline::Token> tokens = parse.Tokens();
    std::vector<std::string_view> spellings;
    const cmdline::UnmatchedWord* first = nullptr;
    // A word that names no option stays as it is: the line runs only where the options give it a
    // place ("-limit 5" is "--limit 5").
    for (const auto& word : words) {
        if (word.Token >= tokens.size()) return std::nullopt;
        const auto named = cmdline::Parser::OptionNamedBy(parse.Innermost(), word.Text);
        if (!named) continue;
        tokens[word.Token] = {std::string(named->Spelling) + std::string(named->Rest),
                              cmdline::TokenKind::Option};
        AddOnce(spellings, named->Spelling);
        if (first == nullptr) first = &word;
    }
    if (first == nullptr) return std::nullopt;
    Line line = Written(tokens, {}, /*withWords=*/true);
    if (!Runs(parse.RootCommand(), line.words)) return std::nullopt;
    std::string leadIn;
    if (spellings.size() == 1) {
        leadIn =
            "To use " + Quoted(first->Text) + " as the option " + std::string(spellings.front()) + ", run:";
    } else {
        leadIn = "To use them as the options " + std::string(spellings.front());
        for (std::size_t index = 1; index < spellings.size(); ++index) {
            leadIn.append(index + 1 == spellings.size() ? " and " : ", ");
            leadIn.append(spellings[index]);
        }
        leadIn.append(", run:");
    }
    return Fix{std::move(leadIn), std::move(line.text)};
}

std::optional<Fix> Paging::AsWritten(const cmdline::ParseResult& parse,
                                     const cmdline::OptionBase* confirmation) {
    const auto& words = parse.UnmatchedWords();
    if (words.empty()) return std::nullopt;
    for (const auto& word : words) {
        const auto* place = word.Among != nullptr ? static_cast<const cmdline::Placed*>(word.Among)
                                                  : static_cast<const cmdline::Placed*>(word.In);
        if (place == nullptr || !word.TakenAsWritten) return std::nullopt;
        if (word.Token >= parse.Tokens().size()) return std::nullopt;
    }

    std::vector<cmdline::Token> tokens = parse.Tokens();
    std::vector<bool> kept(tokens.size(), true);
    std::vector<bool> unmatched(tokens.size(), false);
    for (const auto& word : words) unmatched[word.Token] = true;
    // The line gives the word where the user may not have meant it to go: it never skips the
    // question the command asks before it writes, so the user sees what it would do first.
    if (confirmation != nullptr) {
        for (std::size_t index = 0; index < tokens.size(); ++index) {
            if (tokens[index].Kind != cmdline::TokenKind::Option ||
                !confirmation->HasName(tokens[index].Text))
                continue;
            kept[index] = false;
            const std::size_t next = index + 1;
            if (next < tokens.size() && tokens[next].Kind == cmdline::TokenKind::Argument &&
                !parse.IsPositional(next) && !unmatched[next])
                kept[next] = false;  // its "true" or "false"
        }
    }

    std::vector<const cmdline::OptionBase*> options;
    std::vector<const cmdline::ArgumentBase*> arguments;
    std::size_t firstMoved = tokens.size();
    for (const auto& word : words) {
        if (word.Among == nullptr) {
            firstMoved = std::min(firstMoved, word.Token);
            AddOnce(arguments, word.In);
            continue;
        }
        AddOnce(options, word.Among);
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
    // From the first word given as an argument on, the options stay where the parser reads them as
    // options and the arguments follow one "--", in the order typed.
    std::vector<cmdline::Token> line;
    std::vector<cmdline::Token> after;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        if (!kept[index]) continue;
        if (index < firstMoved) {
            line.push_back(std::move(tokens[index]));
        } else if (tokens[index].Kind != cmdline::TokenKind::DoubleDash) {
            (parse.IsPositional(index) ? after : line).push_back(std::move(tokens[index]));
        }
    }
    if (firstMoved < tokens.size()) {
        line.push_back({"--", cmdline::TokenKind::DoubleDash});
        line.insert(line.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    }

    Line written = Written(line, {}, /*withWords=*/true);
    // A word the place takes only to refuse it in its own grammar (an output format that is none)
    // has no line to show.
    if (!Runs(parse.RootCommand(), written.words)) return std::nullopt;
    return Fix{AsWrittenLeadIn(words, options, arguments), std::move(written.text)};
}

void Paging::WriteNext(Shell& shell, const cmdline::ParseResult& parse, std::string_view leadIn,
                       std::span<const Pair> pairs, std::span<const std::string_view> drops) {
    shell.Suggest(shell.Error, leadIn, {Again(parse, pairs, drops)});
}

}  // namespace duvran::cli
