// A command line parsed against a command tree: its words in order with their kinds, the results
// of the symbols they chose, the errors found (collected, never thrown) and the action to run.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/cmdline/Symbols.h"

namespace duvran::cmdline {

enum class TokenKind { Argument, Command, Option, DoubleDash };

// One word after the program's name, as typed once "--name=value" is split and "-qy" unbundled.
struct Token {
    std::string Text;
    TokenKind Kind = TokenKind::Argument;
    // A word typed in one word with the option before it ("--file=-x", "-f-x") that the parser would
    // read otherwise if it stood on its own (as an option, a refused word or a command): a line made
    // again of the tokens writes it joined to that option by "=". Any other value typed so
    // ("--output=json") is read the same on its own.
    bool StaysJoined = false;
    friend bool operator==(const Token&, const Token&) = default;
};

// A word that nothing took: where it stands on the line, and, when a place refused it, that place:
// the option whose value it stood as, or the argument it stood in. A word of neither is one too many.
struct UnmatchedWord {
    std::string Text;
    std::size_t Token = 0;  // its index in the tokens
    const OptionBase* Among = nullptr;
    const ArgumentBase* In = nullptr;
    // The place takes the word given as written: joined to the option by "=", or after "--".
    bool TakenAsWritten = false;
    friend bool operator==(const UnmatchedWord&, const UnmatchedWord&) = default;
};

struct ParseError {
    std::string Message;
    // The result the error is about; null for a word that nothing took.
    const SymbolResult* Result = nullptr;
};

class ParseResult {
  public:
    ParseResult(ParseResult&&) = default;
    ParseResult& operator=(ParseResult&&) = default;

    const Command& RootCommand() const { return commands_.front().GetCommand(); }
    const CommandResult& RootCommandResult() const { return commands_.front(); }
    // The innermost command the line reached.
    const CommandResult& Innermost() const { return commands_.back(); }

    const std::vector<Token>& Tokens() const { return tokens_; }
    const std::vector<ParseError>& Errors() const { return errors_; }
    // The words that no command, option or argument took, in the order typed.
    const std::vector<std::string>& UnmatchedTokens() const { return unmatched_; }
    // The same words with where each stands, in the same order.
    const std::vector<UnmatchedWord>& UnmatchedWords() const { return unmatchedWords_; }
    // Whether the token stood where an argument is read (not as an option's value), so that a line
    // made again of the tokens can put it after a "--".
    bool IsPositional(std::size_t token) const { return token < positional_.size() && positional_[token]; }

    // The action to run: that of the first option on the line that has one, else the innermost
    // command's; null when neither has one.
    const Action* GetAction() const { return action_; }

    const OptionResult* Find(const OptionBase& option) const;
    const ArgumentResult* Find(const ArgumentBase& argument) const;
    const CommandResult* Find(const Command& command) const;

    // The value of a symbol that the line holds; otherwise the type's default.
    template <class T>
    T GetValue(const Option<T>& option) const {
        const auto* result = Find(option);
        if (result == nullptr || !result->Value().has_value()) return T{};
        return std::any_cast<T>(result->Value());
    }
    template <class T>
    T GetValue(const Argument<T>& argument) const {
        const auto* result = Find(argument);
        if (result == nullptr || !result->Value().has_value()) return T{};
        return std::any_cast<T>(result->Value());
    }

  private:
    friend class Parser;
    ParseResult() = default;

    // Deques keep every result where it was made, so results can point at each other.
    std::deque<CommandResult> commands_;  // root first, innermost last
    std::deque<OptionResult> options_;
    std::deque<ArgumentResult> arguments_;
    std::vector<Token> tokens_;
    std::vector<ParseError> errors_;
    std::vector<std::string> unmatched_;
    std::vector<UnmatchedWord> unmatchedWords_;
    std::vector<bool> positional_;  // by token
    const Action* action_ = nullptr;
};

}  // namespace duvran::cmdline
