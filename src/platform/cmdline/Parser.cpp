#include "platform/cmdline/Parser.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::cmdline {

namespace {

bool IsTruthText(std::string_view word) {
    return text::EqualsIgnoreCase(word, "true") || text::EqualsIgnoreCase(word, "false");
}

// A word that looks like an option: it begins with "-" and is more than that ("-" alone is standard
// input where a file is taken).
bool IsDashed(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

bool IsNegativeNumber(std::string_view word) {
    if (word.size() < 2 || word.front() != '-') return false;
    return std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// One pass over the words: each word is classified against the command reached so far, so the
// tokens, the results and the unmatched words come out together.
class Parser::Walk {
  public:
    Walk(ParseResult& result, const Command& root) : r_(result) {
        r_.commands_.emplace_back(root, std::string(root.Name()), nullptr);
        positional_.emplace_back();
    }

    void Run(const std::vector<std::string>& words) {
        bool afterDoubleDash = false;
        for (const auto& word : words) {
            if (afterDoubleDash) {
                Positional(word);
            } else if (NeedsValue() && TakesFirst(word)) {
                TakeValue(word);
            } else if (word == "--") {
                Close();
                r_.tokens_.push_back({word, TokenKind::DoubleDash});
                afterDoubleDash = true;
            } else if (const Command* subcommand = Current().GetCommand().Subcommand(word)) {
                Enter(*subcommand, word);
            } else if (const OptionBase* option = FindOption(word)) {
                Open(*option, word);
            } else if (!TrySplit(word) && !TryUnbundle(word)) {
                if (Accepts(word)) {
                    TakeValue(word);
                } else if (IsDashed(word) && (InList() || !IsNegativeNumber(word))) {
                    Refuse(word);
                } else {
                    Positional(word);
                }
            }
        }
        Close();
        AssignArguments();
        Validate();
    }

  private:
    CommandResult& Current() { return r_.commands_.back(); }

    // The command's own options, then the recursive options of the commands above it.
    const OptionBase* FindOption(std::string_view text) const {
        for (auto it = r_.commands_.rbegin(); it != r_.commands_.rend(); ++it) {
            const bool own = it == r_.commands_.rbegin();
            for (const auto& option : it->GetCommand().Options()) {
                if ((own || option->Recursive()) && option->HasName(text)) return option.get();
            }
        }
        return nullptr;
    }

    // Whether the word is read as options of the command: one by its name or alias, one with its
    // value after "=", or single letters bundled ("-qy").
    bool NamesOptions(std::string_view word) const {
        if (FindOption(word) != nullptr) return true;
        const auto equals = word.find('=');
        if (equals != std::string_view::npos && equals > 0 && FindOption(word.substr(0, equals)) != nullptr)
            return true;
        return !Bundled(word).empty();
    }

    void Enter(const Command& command, const std::string& typed) {
        Close();
        r_.tokens_.push_back({typed, TokenKind::Command});
        CommandResult* parent = &Current();
        r_.commands_.emplace_back(command, typed, parent);
        parent->AddChild(&r_.commands_.back());
        positional_.emplace_back();
    }

    // One occurrence of an option; a repeated option adds to the result of its first occurrence.
    void Open(const OptionBase& option, const std::string& typed) {
        Close();
        r_.tokens_.push_back({typed, TokenKind::Option});
        OptionResult* result = nullptr;
        for (auto& existing : r_.options_) {
            if (&existing.GetOption() == &option) {
                result = &existing;
                break;
            }
        }
        if (result == nullptr) {
            result = &r_.options_.emplace_back(option, typed, &Current());
            Current().AddChild(result);
        }
        if (option.Arity().Max > 0) open_ = result;
    }

    void Close() {
        open_ = nullptr;
        taken_ = 0;
    }

    bool NeedsValue() const { return open_ != nullptr && taken_ == 0 && open_->GetOption().Arity().Min > 0; }

    // The option still open takes several values after one flag.
    bool InList() const { return open_ != nullptr && open_->GetOption().ManyPerToken(); }

    // A word that begins with "-" and names no option is a list's value only where the list takes
    // such words: another program's options, or negative numbers.
    bool TakesDashed(std::string_view word, bool first) const {
        const auto& option = open_->GetOption();
        if (option.NumberValues() && IsNegativeNumber(word)) return true;
        return option.DashedValues() && (first || word[1] != '-');
    }

    // The first word after an option that needs a value. An option of one value takes the next word
    // whatever it is (the runner refuses another option's name given so). A list never takes a word
    // that names an option of the command, nor "--", and takes a word that begins with "-" only as
    // `TakesDashed` says.
    bool TakesFirst(std::string_view word) const {
        if (!open_->GetOption().ManyPerToken()) return true;
        if (word == "--" || NamesOptions(word)) return false;
        return !IsDashed(word) || TakesDashed(word, true);
    }

    bool Accepts(std::string_view word) const {
        if (open_ == nullptr) return false;
        const auto& option = open_->GetOption();
        if (taken_ > 0 && !option.ManyPerToken()) return false;
        if (static_cast<int>(open_->Tokens().size()) >= option.Arity().Max) return false;
        if (option.IsTruthValue()) return IsTruthText(word);
        return !option.ManyPerToken() || !IsDashed(word) || TakesDashed(word, taken_ == 0);
    }

    void TakeValue(const std::string& word, bool staysJoined = false) {
        r_.tokens_.push_back({word, TokenKind::Argument, staysJoined});
        open_->AddToken(word);
        ++taken_;
    }

    void Positional(const std::string& word, bool staysJoined = false) {
        Close();
        positional_.back().push_back({word, r_.tokens_.size()});
        r_.tokens_.push_back({word, TokenKind::Argument, staysJoined});
    }

    // Whether the word, typed on its own just after the option opened last, would be read as it is
    // read joined to it: as the option's value while it is open, else as an argument.
    bool ReadsApart(const std::string& word) {
        if (NeedsValue()) return TakesFirst(word);
        if (word == "--" || Current().GetCommand().Subcommand(word) != nullptr || NamesOptions(word))
            return false;
        if (open_ != nullptr) return Accepts(word);
        return !IsDashed(word) || IsNegativeNumber(word);
    }

    // A word that begins with "-" and names no option, where a list or an argument of the command
    // would take it: it is no value and no argument, so that a mistyped option is never taken for a
    // file, a name or a value, whether the argument takes one word or several. A negative number is
    // no mistyped option and stays an argument. The word stands among the list's values, which go on
    // after it.
    void Refuse(const std::string& word) {
        const OptionBase* among = InList() ? &open_->GetOption() : nullptr;
        if (among == nullptr) Close();
        unmatched_.push_back({word, r_.tokens_.size(), among});
        r_.tokens_.push_back({word, TokenKind::Argument});
    }

    // "--name=value": the option and its value, when the text before '=' names an option here.
    bool TrySplit(const std::string& word) {
        const auto at = word.find('=');
        if (at == std::string::npos || at == 0) return false;
        const OptionBase* option = FindOption(std::string_view(word).substr(0, at));
        if (option == nullptr) return false;
        Open(*option, word.substr(0, at));
        const std::string value = word.substr(at + 1);
        const bool staysJoined = !ReadsApart(value);
        if (open_ == nullptr) {
            Positional(value, staysJoined);  // after an option of no value, an argument as written
        } else {
            TakeValue(value, staysJoined);
        }
        return true;
    }

    struct Letter {
        const OptionBase* option;
        std::string typed;
    };

    // The single-letter options of "-qy", when every letter is one; a letter whose option takes a
    // value ends them, and the rest of the word is that value. Empty for any other word.
    std::vector<Letter> Bundled(std::string_view word) const {
        if (word.size() < 3 || word[0] != '-' || word[1] == '-') return {};
        std::vector<Letter> letters;
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char letter = word[at];
            if (static_cast<unsigned char>(letter) >= 0x80) return {};
            std::string typed{'-', letter};
            const OptionBase* option = FindOption(typed);
            if (option == nullptr) return {};
            letters.push_back({option, std::move(typed)});
            if (option->Arity().Max > 0 && !option->IsTruthValue()) break;
        }
        return letters;
    }

    // "-qy" is "-q -y" when every letter is a known single-letter option; a letter whose option
    // takes a value takes the rest of the word as that value.
    bool TryUnbundle(const std::string& word) {
        const auto letters = Bundled(word);
        if (letters.empty()) return false;
        std::size_t used = 1;
        for (const auto& letter : letters) {
            Open(*letter.option, letter.typed);
            ++used;
        }
        if (used < word.size()) {
            const std::string value = word.substr(used);
            TakeValue(value, !ReadsApart(value));
        }
        return true;
    }

    // Hands each command's positional words to its arguments in order: each argument takes as many
    // as it may while leaving enough for the least the later ones need; the rest are unmatched.
    void AssignArguments() {
        for (std::size_t index = 0; index < r_.commands_.size(); ++index) {
            CommandResult& command = r_.commands_[index];
            const auto& arguments = command.GetCommand().Arguments();
            const auto& words = positional_[index];
            std::vector<std::size_t> laterMinimum(arguments.size() + 1, 0);
            for (std::size_t a = arguments.size(); a-- > 0;) {
                laterMinimum[a] = laterMinimum[a + 1] + static_cast<std::size_t>(arguments[a]->Arity().Min);
            }
            std::size_t next = 0;
            for (std::size_t a = 0; a < arguments.size(); ++a) {
                const auto arity = arguments[a]->Arity();
                const std::size_t available = words.size() - next;
                std::size_t take = available > laterMinimum[a + 1] ? available - laterMinimum[a + 1] : 0;
                take = std::min(take, static_cast<std::size_t>(arity.Max));
                if (take < static_cast<std::size_t>(arity.Min)) {
                    take = std::min(available, static_cast<std::size_t>(arity.Min));
                }
                auto& result = r_.arguments_.emplace_back(*arguments[a], &command);
                for (std::size_t k = 0; k < take; ++k) result.AddToken(words[next++].text);
                command.AddChild(&result);
            }
            for (; next < words.size(); ++next)
                unmatched_.push_back({words[next].text, words[next].token, nullptr});
        }
        // In the order typed, whichever way each was left.
        std::stable_sort(
            unmatched_.begin(), unmatched_.end(),
            [](const UnmatchedWord& left, const UnmatchedWord& right) { return left.Token < right.Token; });
        for (auto& word : unmatched_) {
            r_.unmatched_.push_back(word.Text);
            r_.unmatchedWords_.push_back(std::move(word));
        }
    }

    void Validate() {
        for (const auto& option : r_.options_) {
            if (option.GetOption().GetAction()) {
                r_.action_ = option.GetOption().GetAction().get();
                break;
            }
        }
        const CommandResult& innermost = r_.commands_.back();
        if (r_.action_ == nullptr) r_.action_ = innermost.GetCommand().GetAction().get();
        if (r_.action_ == nullptr && !innermost.GetCommand().Subcommands().empty()) {
            r_.errors_.push_back({std::string(kRequiredCommand), &innermost});
        }
        for (auto& command : r_.commands_) {
            for (SymbolResult* child : command.Children()) {
                if (child->ResultKind() == SymbolResult::Kind::Option) {
                    Check(static_cast<OptionResult&>(*child));
                } else if (child->ResultKind() == SymbolResult::Kind::Argument) {
                    Check(static_cast<ArgumentResult&>(*child));
                }
            }
        }
        for (const auto& word : r_.unmatched_) r_.errors_.push_back({Unrecognized(word), nullptr});
        if (r_.action_ != nullptr && r_.action_->ClearsParseErrors()) r_.errors_.clear();
    }

    void Check(OptionResult& result) {
        const auto& option = result.GetOption();
        const auto arity = option.Arity();
        const auto given = static_cast<int>(result.Tokens().size());
        const auto& name = result.IdentifierToken();
        if (given < arity.Min) {
            result.AddError("Required argument missing for option: '" + name + "'.");
        } else if (given > arity.Max) {
            result.AddError(arity.Max == 1
                                ? "Option '" + name + "' expects a single argument but " +
                                      std::to_string(given) + " were provided."
                                : "Option '" + name + "' expects at most " + std::to_string(arity.Max) +
                                      " arguments but " + std::to_string(given) + " were provided.");
        }
        if (result.Errors().empty()) result.SetValue(option.Convert(result));
        if (result.Errors().empty()) {
            for (const auto& validator : option.Validators()) validator(result);
        }
        Collect(result);
    }

    void Check(ArgumentResult& result) {
        const auto& argument = result.GetArgument();
        if (static_cast<int>(result.Tokens().size()) < argument.Arity().Min) {
            result.AddError("Required argument missing for command: '" +
                            std::string(result.Parent()->GetCommand().Name()) + "'.");
        }
        if (result.Errors().empty()) result.SetValue(argument.Convert(result));
        if (result.Errors().empty()) {
            for (const auto& validator : argument.Validators()) validator(result);
        }
        Collect(result);
    }

    void Collect(const SymbolResult& result) {
        for (const auto& message : result.Errors()) r_.errors_.push_back({message, &result});
    }

    struct Word {
        std::string text;
        std::size_t token;
    };

    ParseResult& r_;
    std::vector<std::vector<Word>> positional_;         // per command result
    std::vector<UnmatchedWord> unmatched_;              // the words nothing takes, as they are found
    OptionResult* open_ = nullptr;                      // the option occurrence still taking values
    int taken_ = 0;                                     // values it took in this occurrence
};

ParseResult Parser::Parse(const Command& root, const std::vector<std::string>& words) {
    ParseResult result;
    Walk(result, root).Run(words);
    return result;
}

std::string Parser::Unrecognized(std::string_view word) {
    return "Unrecognized command or argument '" + std::string(word) + "'.";
}

}  // namespace duvran::cmdline
