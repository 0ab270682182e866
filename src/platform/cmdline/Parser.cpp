#include "platform/cmdline/Parser.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::cmdline {

namespace {

bool IsTruthText(std::string_view word) {
    return text::EqualsIgnoreCase(word, "true") || text::EqualsIgnoreCase(word, "false");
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
            } else if (NeedsValue() && !StandsApart(word)) {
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

    // A word of its own that begins with "--" is never one of a list's values: it is the option it
    // names, or refused as unrecognized, so that an option a command lacks is never taken for a
    // file or a name. "--files=--odd" still gives such a value. A list of another program's options
    // (a JVM's "--enable-preview") takes such a word unless it names an option here.
    bool StandsApart(std::string_view word) const {
        if (open_ == nullptr || !open_->GetOption().ManyPerToken() || !word.starts_with("--")) return false;
        if (!open_->GetOption().DashedValues()) return true;
        const auto equals = word.find('=');
        return FindOption(word) != nullptr ||
               (equals != std::string_view::npos && FindOption(word.substr(0, equals)) != nullptr);
    }

    bool Accepts(std::string_view word) const {
        if (open_ == nullptr || StandsApart(word)) return false;
        const auto& option = open_->GetOption();
        if (taken_ > 0 && !option.ManyPerToken()) return false;
        if (static_cast<int>(open_->Tokens().size()) >= option.Arity().Max) return false;
        return !option.IsTruthValue() || IsTruthText(word);
    }

    void TakeValue(const std::string& word) {
        r_.tokens_.push_back({word, TokenKind::Argument});
        open_->AddToken(word);
        ++taken_;
    }

    void Positional(const std::string& word) {
        Close();
        r_.tokens_.push_back({word, TokenKind::Argument});
        positional_.back().push_back(word);
    }

    // "--name=value": the option and its value, when the text before '=' names an option here.
    bool TrySplit(const std::string& word) {
        const auto at = word.find('=');
        if (at == std::string::npos || at == 0) return false;
        const OptionBase* option = FindOption(std::string_view(word).substr(0, at));
        if (option == nullptr) return false;
        Open(*option, word.substr(0, at));
        if (open_ == nullptr) {
            Positional(word.substr(at + 1));
        } else {
            TakeValue(word.substr(at + 1));
        }
        return true;
    }

    // "-qy" is "-q -y" when every letter is a known single-letter option; a letter whose option
    // takes a value takes the rest of the word as that value.
    bool TryUnbundle(const std::string& word) {
        if (word.size() < 3 || word[0] != '-' || word[1] == '-') return false;
        struct Part {
            const OptionBase* option;
            std::string typed;
        };
        std::vector<Part> parts;
        std::string rest;
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char letter = word[at];
            if (static_cast<unsigned char>(letter) >= 0x80) return false;
            std::string typed{'-', letter};
            const OptionBase* option = FindOption(typed);
            if (option == nullptr) return false;
            parts.push_back({option, std::move(typed)});
            if (option->Arity().Max > 0 && !option->IsTruthValue()) {
                rest = word.substr(at + 1);
                break;
            }
        }
        for (const auto& part : parts) Open(*part.option, part.typed);
        if (!rest.empty()) TakeValue(rest);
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
                for (std::size_t k = 0; k < take; ++k) result.AddToken(words[next++]);
                command.AddChild(&result);
            }
            for (; next < words.size(); ++next) r_.unmatched_.push_back(words[next]);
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

    ParseResult& r_;
    std::vector<std::vector<std::string>> positional_;  // per command result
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
