#include "platform/cmdline/Parser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/Utf8.h"

namespace duvran::cmdline {

namespace {

bool IsTruthText(std::string_view word) {
    return text::EqualsIgnoreCase(word, "true") || text::EqualsIgnoreCase(word, "false");
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bytes of the dash at `at`: an ASCII hyphen, or one of the typographic dashes (U+2010 to
// U+2015, U+2212) that documents, chat and word processors print in place of "--"; 0 for none.
std::size_t DashAt(std::string_view word, std::size_t at) {
    if (at < word.size() && word[at] == '-') return 1;
    if (word.size() < at + 3 || static_cast<unsigned char>(word[at]) != 0xE2) return 0;
    const auto second = static_cast<unsigned char>(word[at + 1]);
    const auto third = static_cast<unsigned char>(word[at + 2]);
    if (second == 0x80 && third >= 0x90 && third <= 0x95) return 3;
    return second == 0x88 && third == 0x92 ? 3 : 0;
}

// A typographic dash begins a word as a hyphen does: "\u2014" + "5" is as much a slip where a name
// is due as "-5".
bool BeginsWithDash(std::string_view word) {
    return DashAt(word, 0) > 0;
}

// The bytes of the word's one or two leading dashes, and whether they stand where a long option's
// two hyphens do: two ASCII hyphens, or any typographic dash among them, which is how "--" comes
// out of a document or a chat.
struct Dashes {
    std::size_t bytes = 0;
    bool asLong = false;
};
Dashes LeadingDashes(std::string_view word) {
    Dashes dashes;
    for (int count = 0; count < 2; ++count) {
        const std::size_t dash = DashAt(word, dashes.bytes);
        if (dash == 0) break;
        dashes.asLong = dashes.asLong || dash > 1 || count == 1;
        dashes.bytes += dash;
    }
    return dashes;
}

// A name or alias of an option without the dashes or slashes it is typed with.
std::string_view Bare(std::string_view name) {
    const auto at = name.find_first_not_of("-/");
    return at == std::string_view::npos ? std::string_view() : name.substr(at);
}

// The name a word would give an option, typed after one or two dashes of any kind ("-dry-run",
// "dry-run" after an em dash) or as an option is typed with a slash ("/h"), up to an "=" that
// joins a value to it ("-dry-run=true"); none for a word of neither shape.
struct WordsName {
    std::string_view name;
    bool typed = false;     // compared as the option is typed (with its slash), not without dashes
    std::string_view rest;  // from the "=" on, or empty
};
std::optional<WordsName> NameOf(std::string_view word) {
    const Dashes dashes = LeadingDashes(word);
    if (dashes.bytes == 0 && (word.empty() || word.front() != '/')) return std::nullopt;
    const std::string_view named = word.substr(dashes.bytes);
    const auto equals = named.find('=');
    const std::string_view name = named.substr(0, equals);
    if (name.empty()) return std::nullopt;
    const std::string_view rest =
        equals == std::string_view::npos ? std::string_view() : named.substr(equals);
    return WordsName{name, dashes.bytes == 0, rest};
}

// The name or alias of the option that goes by the word's name: itself when it is compared as typed,
// else the one that is that name without its dashes; empty for none.
std::string_view SpellingOf(const OptionBase& option, const WordsName& named) {
    // Whether the given name is the word's without its dashes and slashes: it ends with it, and
    // what comes before is dashes and slashes only (asked of every option of the tree, so without
    // cutting the name first).
    const bool bareFirst = named.name.front() != '-' && named.name.front() != '/';
    const auto is = [&named, bareFirst](std::string_view given) {
        if (named.typed) return given == named.name;
        return bareFirst && given.ends_with(named.name) &&
               given.find_first_not_of("-/") == given.size() - named.name.size();
    };
    if (is(option.Name())) return option.Name();
    for (const auto& alias : option.Aliases())
        if (is(alias.View())) return alias.View();
    return {};
}

}  // namespace

std::optional<Parser::NamedOption> Parser::OptionNamedBy(const CommandResult& reached,
                                                         std::string_view word) {
    const auto named = NameOf(word);
    if (!named) return std::nullopt;
    for (const CommandResult* at = &reached; at != nullptr; at = at->Parent()) {
        const bool own = at == &reached;
        for (const auto& option : at->GetCommand().Options()) {
            if (!own && !option->Recursive()) continue;
            if (const std::string_view spelling = SpellingOf(*option, *named); !spelling.empty())
                return NamedOption{option.get(), spelling, named->rest};
        }
    }
    return std::nullopt;
}

bool Parser::LooksLikeALongOption(std::string_view word) {
    const Dashes dashes = LeadingDashes(word);
    if (!dashes.asLong || dashes.bytes >= word.size() || !text::IsAsciiLetter(word[dashes.bytes]))
        return false;
    return std::none_of(word.begin(), word.end(), IsBlank);
}

bool Parser::Takes(Place place, std::string_view word) {
    if (LooksLikeALongOption(word)) return false;
    switch (place) {
        case Place::Value:
        case Place::Number:
            return true;
        case Place::Input:
            return word == "-" || !BeginsWithDash(word);
        case Place::Path:
        case Place::Name:
        case Place::Undeclared:
            break;
    }
    return !BeginsWithDash(word);
}

bool Parser::TakesAsWritten(Place place, std::string_view word) {
    switch (place) {
        case Place::Value:
        case Place::Path:
        case Place::Input:
            return true;
        case Place::Name:
            // Any word of one piece, for the name's own grammar to read: "-x", "---", "-bob@example.com".
            // A lone "-" means standard input, which no name place reads: a slip, never a name.
            return !word.empty() && word != "-" && std::none_of(word.begin(), word.end(), [](char c) {
                return IsBlank(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            });
        case Place::Number:
        case Place::Undeclared:
            break;
    }
    return false;
}

std::vector<std::size_t> Parser::Shares(const std::vector<std::shared_ptr<ArgumentBase>>& arguments,
                                        std::size_t count) {
    std::vector<std::size_t> laterMinimum(arguments.size() + 1, 0);
    for (std::size_t a = arguments.size(); a-- > 0;)
        laterMinimum[a] = laterMinimum[a + 1] + static_cast<std::size_t>(arguments[a]->Arity().Min);
    std::vector<std::size_t> shares(arguments.size(), 0);
    std::size_t next = 0;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        const auto arity = arguments[a]->Arity();
        const std::size_t available = count - next;
        std::size_t take = available > laterMinimum[a + 1] ? available - laterMinimum[a + 1] : 0;
        take = std::min(take, static_cast<std::size_t>(arity.Max));
        if (take < static_cast<std::size_t>(arity.Min))
            take = std::min(available, static_cast<std::size_t>(arity.Min));
        shares[a] = take;
        next += take;
    }
    return shares;
}

// One pass over the words: each word is classified against the command reached so far, so the
// tokens, the results and the unmatched words come out together. The words an argument takes are
// known only once the line is read, so an argument's place reads them then.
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
                Positional(word, /*asWritten=*/true);
            } else if (WantsFirst() && word != "--" && (!NamesOptions(word) || IsHelpWord(word))) {
                Fill(word);
            } else if (word == "--") {
                Close();
                r_.tokens_.push_back({word, TokenKind::DoubleDash});
                afterDoubleDash = true;
            } else if (const Command* subcommand = Current().GetCommand().Subcommand(word)) {
                Enter(*subcommand, word);
            } else if (ListGoesOn() && !NamesOptions(word)) {
                Fill(word);
            } else if (const OptionBase* option = FindOption(word);
                       option != nullptr && !(IsHelpOption(*option) && HelpIsAValuesSlip())) {
                Open(*option, word);
            } else if (TrySplit(word)) {
            } else if (TakesTruth(word)) {
                TakeValue(word);
            } else if (ValueDue() || !TryUnbundle(word)) {
                // Where a value argument is due, a word of the command's letters is that value:
                // "-hotfix" is a text, never the help and an output format.
                Positional(word, /*asWritten=*/false);
            }
        }
        Close();
        AssignArguments();
        Validate();
    }

  private:
    CommandResult& Current() { return r_.commands_.back(); }
    const CommandResult& Current() const { return r_.commands_.back(); }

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

    // Whether the word names an option of the program, of any command: its name or an alias after one
    // or two dashes, each an ASCII hyphen or a typographic one ("-dry-run", or "dry-run" after an en
    // dash), or exactly as the option is typed ("/h"), alone or with a value joined by "="
    // ("-dry-run=true"). Wherever such a word stands in a place it is a slip for that option, never
    // the place's word, and it is never a bundle of letters either ("-dry-run" is no "-d ry-run").
    bool NamesAnOption(std::string_view word) const {
        const auto named = NameOf(word);
        if (!named) return false;
        // A few words walk the tree, each once however often the parse asks of it; a line of many
        // such words (another program's options, by the thousand) reads them from the names
        // gathered once, so no line costs the tree per word.
        if (!names_) {
            for (const auto& [asked, names] : asked_)
                if (asked == word) return names;
            if (asked_.size() < kWalksBeforeGathering) {
                const bool names = Names(r_.commands_.front().GetCommand(), *named);
                asked_.emplace_back(word, names);
                return names;
            }
            names_ = Gathered(r_.commands_.front().GetCommand());
        }
        const auto& among = named->typed ? names_->typed : names_->bare;
        return std::binary_search(among.begin(), among.end(), named->name);
    }

    // Whether an option of the command or of one below it goes by the name.
    static bool Names(const Command& command, const WordsName& named) {
        for (const auto& option : command.Options())
            if (!SpellingOf(*option, named).empty()) return true;
        return std::any_of(command.Subcommands().begin(), command.Subcommands().end(),
                           [&](const auto& subcommand) { return Names(*subcommand, named); });
    }

    // The names of every option of the program, sorted: without their dashes, and those typed with a
    // slash as they are typed. They point into the tree.
    struct OptionNames {
        std::vector<std::string_view> bare;
        std::vector<std::string_view> typed;
    };
    static OptionNames Gathered(const Command& root) {
        OptionNames names;
        const auto gather = [&names](const auto& self, const Command& command) -> void {
            const auto add = [&names](std::string_view name) {
                if (const std::string_view bare = Bare(name); !bare.empty()) names.bare.push_back(bare);
                if (name.starts_with('/')) names.typed.push_back(name);
            };
            for (const auto& option : command.Options()) {
                add(option->Name());
                for (const auto& alias : option->Aliases()) add(alias.View());
            }
            for (const auto& subcommand : command.Subcommands()) self(self, *subcommand);
        };
        gather(gather, root);
        for (auto* list : {&names.bare, &names.typed}) std::sort(list->begin(), list->end());
        return names;
    }
    static constexpr std::size_t kWalksBeforeGathering = 8;

    // The one test of a word typed on its own in a place: the place's kind reads it, and no place
    // takes a word that names an option of the program, however its dashes are typed.
    bool TakesHere(Place place, std::string_view word) const {
        return Parser::Takes(place, word) && !NamesAnOption(word);
    }

    // A help word where a value is due stands in that value's place, and is refused there as the
    // option's name it is: the help runs only for a word that stands where an option may.
    bool IsHelpWord(std::string_view word) const {
        const OptionBase* option = FindOption(word);
        return option != nullptr && IsHelpOption(*option);
    }

    // The argument of the command reached so far that a word standing on its own would fill now:
    // the one it fills if no other argument word follows.
    const ArgumentBase* ArgumentDue() const {
        const auto& arguments = Current().GetCommand().Arguments();
        const std::size_t index = positional_.back().size();
        const auto shares = Parser::Shares(arguments, index + 1);
        std::size_t start = 0;
        for (std::size_t a = 0; a < arguments.size(); ++a) {
            if (index < start + shares[a]) return arguments[a].get();
            start += shares[a];
        }
        return nullptr;
    }

    bool ValueDue() const {
        const ArgumentBase* argument = ArgumentDue();
        return argument != nullptr &&
               (argument->GetPlace() == Place::Value || argument->GetPlace() == Place::Number);
    }

    // A help word where an argument of free text or a number is due, once the command has taken an
    // argument word, is that argument's slip ("set shop/X /h"). Before any, it stands where the help
    // does on the line every usage refusal suggests: "tool search --help" is the help.
    bool HelpIsAValuesSlip() const { return ValueDue() && !positional_.back().empty(); }

    // Whether the word is read as options of the command rather than as the open option's value:
    // one by its name or alias, one with its value after "=", or single letters bundled ("-qy").
    // Where free text is taken, a bundle is options only when no letter of it takes a value, so that
    // a text such as "-hotfix" is never a help and an output format.
    bool NamesOptions(std::string_view word) const {
        if (FindOption(word) != nullptr) return true;
        const auto equals = word.find('=');
        if (equals != std::string_view::npos && equals > 0 && FindOption(word.substr(0, equals)) != nullptr)
            return true;
        const auto letters = Bundled(word);
        if (letters.empty()) return false;
        if (open_ == nullptr) return true;
        const Place place = open_->GetOption().GetPlace();
        if (place != Place::Value && place != Place::Number) return true;
        return std::none_of(letters.begin(), letters.end(), [](const Letter& letter) {
            return letter.option->Arity().Max > 0 && !letter.option->IsTruthValue();
        });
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

    // The option just opened takes words and has none yet in this occurrence: the next word stands
    // in its place, unless it is "--" or names options of the command.
    bool WantsFirst() const { return open_ != nullptr && taken_ == 0 && !open_->GetOption().IsTruthValue(); }

    // The option open is a list that has taken a word and may take more.
    bool ListGoesOn() const {
        if (open_ == nullptr || taken_ == 0) return false;
        const auto& option = open_->GetOption();
        return option.ManyPerToken() && static_cast<int>(open_->Tokens().size()) < option.Arity().Max;
    }

    // A true-or-false option just opened takes a following "true" or "false".
    bool TakesTruth(std::string_view word) const {
        return open_ != nullptr && taken_ == 0 && open_->GetOption().IsTruthValue() &&
               static_cast<int>(open_->Tokens().size()) < open_->GetOption().Arity().Max && IsTruthText(word);
    }

    // A word in the open option's place: its value when the place takes it, else refused there (the
    // place counts as given, so the refusal is the word's, not a missing value). A list goes on
    // after a refused word; an option of one value is done with its place.
    void Fill(const std::string& word) {
        const Place place = open_->GetOption().GetPlace();
        if (TakesHere(place, word)) {
            TakeValue(word);
            return;
        }
        unmatched_.push_back(
            {word, r_.tokens_.size(), &open_->GetOption(), nullptr, Parser::TakesAsWritten(place, word)});
        r_.tokens_.push_back({word, TokenKind::Argument});
        refusedIn_.push_back(open_);
        ++taken_;
        if (!open_->GetOption().ManyPerToken()) Close();
    }

    void TakeValue(const std::string& word, bool staysJoined = false) {
        r_.tokens_.push_back({word, TokenKind::Argument, staysJoined});
        open_->AddToken(word);
        ++taken_;
    }

    // A word for the command's arguments. One typed after "--" or joined to an option that takes no
    // value is taken as written; any other is read by the place it lands in.
    void Positional(const std::string& word, bool asWritten, bool staysJoined = false) {
        Close();
        positional_.back().push_back({word, r_.tokens_.size(), asWritten});
        r_.tokens_.push_back({word, TokenKind::Argument, staysJoined});
    }

    // Whether the word, typed on its own just after the option opened last, would be read as it is
    // read joined to it: as the option's value while it is open, else as an argument.
    bool ReadsApart(const std::string& word) const {
        if (WantsFirst())
            return word != "--" && !NamesOptions(word) && TakesHere(open_->GetOption().GetPlace(), word);
        if (word == "--" || r_.commands_.back().GetCommand().Subcommand(word) != nullptr ||
            NamesOptions(word))
            return false;
        if (open_ != nullptr) return TakesTruth(word);
        return !BeginsWithDash(word);
    }

    // "--name=value": the option and its value, as written, when the text before '=' names an
    // option here.
    bool TrySplit(const std::string& word) {
        const auto at = word.find('=');
        if (at == std::string::npos || at == 0) return false;
        const OptionBase* option = FindOption(std::string_view(word).substr(0, at));
        if (option == nullptr) return false;
        Open(*option, word.substr(0, at));
        const std::string value = word.substr(at + 1);
        const bool staysJoined = !ReadsApart(value);
        if (open_ == nullptr) {
            Positional(value, /*asWritten=*/true, staysJoined);  // after an option of no value
        } else {
            TakeValue(value, staysJoined);
        }
        return true;
    }

    struct Letter {
        const OptionBase* option;
        std::string typed;
    };

    // The single-letter options of "-qy", when every letter is one and none is the help; a letter
    // whose option takes a value ends them, and the rest of the word is that value. Empty for any
    // other word: the help runs only for a word that is the help option, never for a word of
    // letters such as "-hotfix"; and a word that names an option ("-limit", "-dry-run") is that
    // option's slip, never its first letter's option with the rest as a value.
    std::vector<Letter> Bundled(std::string_view word) const {
        if (word.size() < 3 || word[0] != '-' || word[1] == '-') return {};
        std::vector<Letter> letters;
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char letter = word[at];
            if (static_cast<unsigned char>(letter) >= 0x80) return {};
            std::string typed{'-', letter};
            const OptionBase* option = FindOption(typed);
            if (option == nullptr || IsHelpOption(*option)) return {};
            letters.push_back({option, std::move(typed)});
            if (option->Arity().Max > 0 && !option->IsTruthValue()) break;
        }
        // Asked last: few words are made of the command's letters, and the name is looked up in the
        // whole tree.
        if (NamesAnOption(word)) return {};
        return letters;
    }

    // "-qy" is "-q -y" when every letter is a known single-letter option; a letter whose option
    // takes a value takes the rest of the word as that value, as written.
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
    // as it may while leaving enough for the least the later ones need; the rest are unmatched. A
    // word its argument's place does not take is refused there, and fills it all the same.
    void AssignArguments() {
        r_.positional_.assign(r_.tokens_.size(), false);
        for (std::size_t index = 0; index < r_.commands_.size(); ++index) {
            CommandResult& command = r_.commands_[index];
            const auto& arguments = command.GetCommand().Arguments();
            const auto& words = positional_[index];
            for (const auto& word : words) r_.positional_[word.token] = true;
            const auto shares = Parser::Shares(arguments, words.size());
            std::size_t next = 0;
            for (std::size_t a = 0; a < arguments.size(); ++a) {
                const auto& argument = *arguments[a];
                const Place place = argument.GetPlace();
                auto& result = r_.arguments_.emplace_back(argument, &command);
                for (std::size_t k = 0; k < shares[a]; ++k) {
                    const Word& word = words[next++];
                    if (word.asWritten || TakesHere(place, word.text)) {
                        result.AddToken(word.text);
                    } else {
                        unmatched_.push_back({word.text, word.token, nullptr, &argument,
                                              Parser::TakesAsWritten(place, word.text)});
                        refusedIn_.push_back(&result);
                    }
                }
                command.AddChild(&result);
            }
            for (; next < words.size(); ++next)
                unmatched_.push_back({words[next].text, words[next].token, nullptr, nullptr});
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

    // A place given a word it refused: that word is the error, not a value missing.
    bool Refused(const SymbolResult& result) const {
        return std::find(refusedIn_.begin(), refusedIn_.end(), &result) != refusedIn_.end();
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
        if (Refused(result)) {
            Collect(result);
            return;
        }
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
        if (Refused(result)) {
            Collect(result);
            return;
        }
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
        bool asWritten;
    };

    ParseResult& r_;
    std::vector<std::vector<Word>> positional_;   // per command result
    std::vector<UnmatchedWord> unmatched_;        // the words nothing takes, as they are found
    std::vector<const SymbolResult*> refusedIn_;  // the places that refused a word
    mutable std::optional<OptionNames> names_;    // gathered once words have asked often
    // The words asked of before the names are gathered, each with whether it names an option.
    mutable std::vector<std::pair<std::string, bool>> asked_;
    OptionResult* open_ = nullptr;  // the option occurrence still taking values
    int taken_ = 0;                 // values it took in this occurrence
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
