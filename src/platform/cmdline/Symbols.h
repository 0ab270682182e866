// The symbols of a command line: commands, options and positional arguments, and the actions a
// parse result runs. Building them is cheap (no lookup tables, no patterns): the tree is built
// anew on every run.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/cmdline/SymbolResults.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/console/TerminalWidth.h"

namespace duvran::cmdline {

class ParseResult;

// How many values a symbol takes: at least Min, at most Max.
struct ArgumentArity {
    int Min = 0;
    int Max = 0;
    friend bool operator==(const ArgumentArity&, const ArgumentArity&) = default;
};

// The most values a list takes; more is a parse error.
inline constexpr int kMaxValues = 100'000;
inline constexpr ArgumentArity kZero{0, 0};
inline constexpr ArgumentArity kZeroOrOne{0, 1};
inline constexpr ArgumentArity kExactlyOne{1, 1};
inline constexpr ArgumentArity kZeroOrMore{0, kMaxValues};
inline constexpr ArgumentArity kOneOrMore{1, kMaxValues};

// What an action is given besides the parse: where to write and how wide the output is.
struct InvocationSettings {
    console::TextWriter* Out = nullptr;
    console::TextWriter* Error = nullptr;
    int Width = console::kUnlimitedWidth;
};

class Action {
  public:
    virtual ~Action() = default;
    // An action that still runs when the line did not parse (the help): the parse then has no errors.
    virtual bool ClearsParseErrors() const { return false; }
    virtual int Invoke(const ParseResult& parse, const InvocationSettings& settings) const = 0;
};

class FunctionAction final : public Action {
  public:
    using Function = std::function<int(const ParseResult&, const InvocationSettings&)>;
    explicit FunctionAction(Function function) : function_(std::move(function)) {}
    int Invoke(const ParseResult& parse, const InvocationSettings& settings) const override {
        return function_(parse, settings);
    }

  private:
    Function function_;
};

// The text of a symbol (a name, an alias, a description). A string literal lives as long as the
// program and is kept by reference; any other text is owned. The tree is built on every run, and
// nearly all of its texts are literals, so this keeps building it from allocating for them.
class SymbolText {
  public:
    SymbolText() = default;
    template <std::size_t N>
    SymbolText(const char (&literal)[N]) : view_(literal, N - 1) {}  // NOLINT: literals convert implicitly
    SymbolText(std::string text) : owned_(std::move(text)), isOwned_(true) {}  // NOLINT

    std::string_view View() const { return isOwned_ ? std::string_view(owned_) : view_; }
    operator std::string_view() const { return View(); }  // NOLINT
    bool Empty() const { return View().empty(); }

  private:
    std::string_view view_;
    std::string owned_;
    bool isOwned_ = false;
};

class Symbol {
  public:
    // An empty name is a programming error (std::invalid_argument).
    Symbol(SymbolText name, SymbolText description);
    virtual ~Symbol() = default;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    std::string_view Name() const { return name_; }
    std::string_view Description() const { return description_; }
    void SetDescription(SymbolText description) { description_ = std::move(description); }
    bool Hidden() const { return hidden_; }
    void SetHidden(bool hidden) { hidden_ = hidden; }

  private:
    SymbolText name_;
    SymbolText description_;
    bool hidden_ = false;
};

// What a place of the line takes: a value of one option, each value of a list, an argument. The
// parser reads a word that stands in it by it, so the kind is given where the place is made. No kind
// takes a word typed on its own that names an option of the program, by any dash, or that is shaped
// like a long option ("--" or a typographic dash, then a letter, no blank): that is a slip.
enum class Place : std::uint8_t {
    // Made without its kind: read as a name, the strictest reading (the tree's tests refuse it).
    Undeclared,
    // Free text (a variable's value, a reason, another program's option): any other word.
    Value,
    // A record's name, an id, a host: never a word that begins with a dash (a hyphen or a
    // typographic one) typed on its own; given after "--" or joined by "=", any word of one piece
    // but a lone "-", for its grammar to read.
    Name,
    // A file or a folder: never a word that begins with a dash typed on its own, since a mistyped
    // option is no file; given as written ("-- -x.yaml", "--file=-x.yaml") it is one.
    Path,
    // A file to read, or a lone "-" for standard input; otherwise as `Path`.
    Input,
    // A whole number, read as `Value` is, so that a negative number is one and any other text is
    // refused in the command's own words; but no form gives a number shaped like a long option.
    Number,
};

// A symbol that takes words: its place's kind.
class Placed {
  public:
    Place GetPlace() const { return place_; }
    void SetPlace(Place place) { place_ = place; }

  private:
    Place place_ = Place::Undeclared;
};

// A name and its aliases, any of which may be typed.
class Aliased {
  public:
    const std::vector<SymbolText>& Aliases() const { return aliases_; }
    void AddAlias(SymbolText alias) { aliases_.push_back(std::move(alias)); }

  protected:
    bool Names(std::string_view name, std::string_view text) const;

  private:
    std::vector<SymbolText> aliases_;
};

namespace detail {
std::any ReadTruth(SymbolResult& result, std::string_view shownName);
std::string FirstToken(const SymbolResult& result);
std::vector<std::string> AllTokens(const SymbolResult& result);

// The value of a symbol of one of the common types, read without a parser of its own.
template <class T>
std::any DefaultValue(SymbolResult& result, std::string_view shownName) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadTruth(result, shownName);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::any(FirstToken(result));
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return std::any(AllTokens(result));
    } else {
        throw std::logic_error(std::string(shownName) + " has no parser for its value");
    }
}
}  // namespace detail

class OptionBase : public Symbol, public Aliased, public Placed {
  public:
    using Validator = std::function<void(OptionResult&)>;

    OptionBase(SymbolText name, SymbolText description, ArgumentArity arity, bool truthValue);

    bool HasName(std::string_view text) const { return Names(Name(), text); }
    ArgumentArity Arity() const { return arity_; }
    void SetArity(ArgumentArity arity) { arity_ = arity; }
    // The value is true or false: given alone it is true, and a following true or false is its value.
    bool IsTruthValue() const { return truthValue_; }
    // Valid on the command that carries it and on every command below.
    bool Recursive() const { return recursive_; }
    void SetRecursive(bool recursive) { recursive_ = recursive; }
    // Several values may follow one flag ("-f a b").
    bool ManyPerToken() const { return manyPerToken_; }
    void SetManyPerToken(bool many) { manyPerToken_ = many; }
    // The name shown between angle brackets in help; empty shows the name without its dashes.
    std::string_view HelpName() const { return helpName_; }
    void SetHelpName(SymbolText helpName) { helpName_ = std::move(helpName); }
    // The default value as help shows it; only asked for when help is printed.
    void SetDefault(std::function<std::string()> factory) { default_ = std::move(factory); }
    std::optional<std::string> DefaultText() const;
    // An option with an action runs it in place of the command's action (the help, the version).
    const std::shared_ptr<const Action>& GetAction() const { return action_; }
    void SetAction(std::shared_ptr<const Action> action) { action_ = std::move(action); }
    void AddValidator(Validator validator) { validators_.push_back(std::move(validator)); }
    const std::vector<Validator>& Validators() const { return validators_; }

    // Turns the result's tokens into the option's value; may add errors to the result.
    virtual std::any Convert(OptionResult& result) const = 0;

  private:
    ArgumentArity arity_;
    bool truthValue_;
    bool recursive_ = false;
    bool manyPerToken_ = false;
    SymbolText helpName_;
    std::function<std::string()> default_;
    std::shared_ptr<const Action> action_;
    std::vector<Validator> validators_;
};

// An option whose value is a T: bool (a switch), text, a list of texts, or any type read by a
// custom parser.
template <class T>
class Option final : public OptionBase {
  public:
    using Parser = std::function<T(OptionResult&)>;

    Option(SymbolText name, SymbolText description)
        : OptionBase(std::move(name), std::move(description), DefaultArity(), std::is_same_v<T, bool>) {
        if constexpr (std::is_same_v<T, std::vector<std::string>>) SetManyPerToken(true);
    }

    void SetParser(Parser parser) { parser_ = std::move(parser); }

    std::any Convert(OptionResult& result) const override {
        if (parser_) return std::any(parser_(result));
        return detail::DefaultValue<T>(result, result.IdentifierToken());
    }

  private:
    static constexpr ArgumentArity DefaultArity() {
        if constexpr (std::is_same_v<T, bool>) return kZeroOrOne;
        if constexpr (std::is_same_v<T, std::vector<std::string>>) return kOneOrMore;
        return kExactlyOne;
    }

    Parser parser_;
};

class ArgumentBase : public Symbol, public Placed {
  public:
    using Validator = std::function<void(ArgumentResult&)>;

    ArgumentBase(SymbolText name, SymbolText description, ArgumentArity arity);

    ArgumentArity Arity() const { return arity_; }
    void SetArity(ArgumentArity arity) { arity_ = arity; }
    // The name shown between angle brackets in help; empty shows the name.
    std::string_view HelpName() const { return helpName_; }
    void SetHelpName(SymbolText helpName) { helpName_ = std::move(helpName); }
    void AddValidator(Validator validator) { validators_.push_back(std::move(validator)); }
    const std::vector<Validator>& Validators() const { return validators_; }

    virtual std::any Convert(ArgumentResult& result) const = 0;

  private:
    ArgumentArity arity_;
    SymbolText helpName_;
    std::vector<Validator> validators_;
};

// A positional argument whose value is text, a list of texts, or any type read by a custom parser.
template <class T>
class Argument final : public ArgumentBase {
  public:
    using Parser = std::function<T(ArgumentResult&)>;

    Argument(SymbolText name, SymbolText description, ArgumentArity arity)
        : ArgumentBase(std::move(name), std::move(description), arity) {}

    void SetParser(Parser parser) { parser_ = std::move(parser); }

    std::any Convert(ArgumentResult& result) const override {
        if (parser_) return std::any(parser_(result));
        return detail::DefaultValue<T>(result, Name());
    }

  private:
    Parser parser_;
};

class Command final : public Symbol, public Aliased {
  public:
    Command(SymbolText name, SymbolText description) : Symbol(std::move(name), std::move(description)) {}

    bool HasName(std::string_view text) const { return Names(Name(), text); }

    void Add(std::shared_ptr<ArgumentBase> argument);
    void Add(std::shared_ptr<OptionBase> option);
    void Add(std::shared_ptr<Command> subcommand);

    const std::vector<std::shared_ptr<ArgumentBase>>& Arguments() const { return arguments_; }
    const std::vector<std::shared_ptr<OptionBase>>& Options() const { return options_; }
    const std::vector<std::shared_ptr<Command>>& Subcommands() const { return subcommands_; }
    // The subcommand typed as this text (by name or alias), or null.
    const Command* Subcommand(std::string_view text) const;
    bool HasOption(const OptionBase& option) const;
    bool HasVisibleSubcommands() const;

    const std::shared_ptr<const Action>& GetAction() const { return action_; }
    void SetAction(std::shared_ptr<const Action> action) { action_ = std::move(action); }

  private:
    std::vector<std::shared_ptr<ArgumentBase>> arguments_;
    std::vector<std::shared_ptr<OptionBase>> options_;
    std::vector<std::shared_ptr<Command>> subcommands_;
    std::shared_ptr<const Action> action_;
};

// Whether the option is a help option: its action runs even when the line does not parse.
bool IsHelpOption(const OptionBase& option);

}  // namespace duvran::cmdline
