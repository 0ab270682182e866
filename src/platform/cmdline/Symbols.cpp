/*
 * Builds the tree of commands, options and arguments and answers lookups on it. A command shares
 * ownership of what is added to it and refuses null, so the lookups dereference its children
 * unchecked. Typed text is compared exactly, case included, with a name and then its aliases. The
 * detail functions turn a result's tokens into a value for symbols without a parser of their own.
 */
#include "platform/cmdline/Symbols.h"

#include "platform/text/Utf8.h"

namespace duvran::cmdline {

Symbol::Symbol(SymbolText name, SymbolText description)
    : name_(std::move(name)), description_(std::move(description)) {
    // Checks the member, because the parameter has already been moved from.
    if (name_.Empty()) throw std::invalid_argument("a command-line symbol needs a name");
}

bool Aliased::Names(std::string_view name, std::string_view text) const {
    if (name == text) return true;
    for (const auto& alias : aliases_) {
        if (alias.View() == text) return true;
    }
    return false;
}

namespace detail {

std::any ReadTruth(SymbolResult& result, std::string_view shownName) {
    const auto& tokens = result.Tokens();
    if (tokens.empty()) return std::any(true);
    if (text::EqualsIgnoreCase(tokens.front(), "true")) return std::any(true);
    if (text::EqualsIgnoreCase(tokens.front(), "false")) return std::any(false);
    result.AddError("Cannot parse argument '" + tokens.front() + "' for option '" + std::string(shownName) +
                    "' as true or false.");
    // The error marks the failure; the false beside it keeps the value a bool for whoever casts
    // it.
    return std::any(false);
}

std::string FirstToken(const SymbolResult& result) {
    return result.Tokens().empty() ? std::string() : result.Tokens().front();
}

std::vector<std::string> AllTokens(const SymbolResult& result) {
    return result.Tokens();
}

}  // namespace detail

OptionBase::OptionBase(SymbolText name, SymbolText description, ArgumentArity arity, bool truthValue)
    : Symbol(std::move(name), std::move(description)), arity_(arity), truthValue_(truthValue) {}

std::optional<std::string> OptionBase::DefaultText() const {
    // No factory gives nullopt, which stays distinct from a factory that returns an empty text.
    if (!default_) return std::nullopt;
    return default_();
}

ArgumentBase::ArgumentBase(SymbolText name, SymbolText description, ArgumentArity arity)
    : Symbol(std::move(name), std::move(description)), arity_(arity) {}

void Command::Add(std::shared_ptr<ArgumentBase> argument) {
    if (!argument) throw std::invalid_argument("argument");
    arguments_.push_back(std::move(argument));
}

void Command::Add(std::shared_ptr<OptionBase> option) {
    if (!option) throw std::invalid_argument("option");
    options_.push_back(std::move(option));
}

void Command::Add(std::shared_ptr<Command> subcommand) {
    if (!subcommand) throw std::invalid_argument("subcommand");
    subcommands_.push_back(std::move(subcommand));
}

const Command* Command::Subcommand(std::string_view text) const {
    for (const auto& subcommand : subcommands_) {
        // Hidden subcommands match too, and the first one added wins when two share a name or
        // alias.
        if (subcommand->HasName(text)) return subcommand.get();
    }
    return nullptr;
}

bool Command::HasOption(const OptionBase& option) const {
    for (const auto& own : options_) {
        // Compared by address, so another option with the same name does not count.
        if (own.get() == &option) return true;
    }
    return false;
}

bool Command::HasVisibleSubcommands() const {
    for (const auto& subcommand : subcommands_) {
        if (!subcommand->Hidden()) return true;
    }
    return false;
}

bool IsHelpOption(const OptionBase& option) {
    // An action alone is not enough: it must also clear parse errors.
    return option.GetAction() != nullptr && option.GetAction()->ClearsParseErrors();
}

}  // namespace duvran::cmdline
