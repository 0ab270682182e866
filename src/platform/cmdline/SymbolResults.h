// What a parse made of each symbol it met: the command, option and argument results, with the
// words each received and the errors found on them.
#pragma once

#include <any>
#include <string>
#include <vector>

namespace duvran::cmdline {

class Command;
class OptionBase;
class ArgumentBase;
class CommandResult;

class SymbolResult {
  public:
    enum class Kind { Command, Option, Argument };

    SymbolResult(Kind kind, CommandResult* parent) : kind_(kind), parent_(parent) {}
    SymbolResult(const SymbolResult&) = delete;
    SymbolResult& operator=(const SymbolResult&) = delete;

    Kind ResultKind() const { return kind_; }
    // The command result this one belongs to; null for the root command's result.
    CommandResult* Parent() const { return parent_; }
    // The words given to the symbol as values, as typed (for a command: none).
    const std::vector<std::string>& Tokens() const { return tokens_; }
    void AddToken(std::string token) { tokens_.push_back(std::move(token)); }
    // Validators and custom parsers refuse a value with an error here; the parse collects it.
    void AddError(std::string message) { errors_.push_back(std::move(message)); }
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    Kind kind_;
    CommandResult* parent_;
    std::vector<std::string> tokens_;
    std::vector<std::string> errors_;
};

class CommandResult final : public SymbolResult {
  public:
    CommandResult(const Command& command, std::string identifier, CommandResult* parent)
        : SymbolResult(Kind::Command, parent), command_(&command), identifier_(std::move(identifier)) {}

    const Command& GetCommand() const { return *command_; }
    // The word that chose the command, as typed (the program's name for the root).
    const std::string& IdentifierToken() const { return identifier_; }
    // Option, argument and subcommand results in the order the parse made them.
    const std::vector<SymbolResult*>& Children() const { return children_; }
    void AddChild(SymbolResult* child) { children_.push_back(child); }

  private:
    const Command* command_;
    std::string identifier_;
    std::vector<SymbolResult*> children_;
};

class OptionResult final : public SymbolResult {
  public:
    OptionResult(const OptionBase& option, std::string identifier, CommandResult* parent)
        : SymbolResult(Kind::Option, parent), option_(&option), identifier_(std::move(identifier)) {}

    const OptionBase& GetOption() const { return *option_; }
    // The name the option was first given by on the line, as typed ("-o", "--environment").
    const std::string& IdentifierToken() const { return identifier_; }
    const std::any& Value() const { return value_; }
    void SetValue(std::any value) { value_ = std::move(value); }

  private:
    const OptionBase* option_;
    std::string identifier_;
    std::any value_;
};

class ArgumentResult final : public SymbolResult {
  public:
    ArgumentResult(const ArgumentBase& argument, CommandResult* parent)
        : SymbolResult(Kind::Argument, parent), argument_(&argument) {}

    const ArgumentBase& GetArgument() const { return *argument_; }
    const std::any& Value() const { return value_; }
    void SetValue(std::any value) { value_ = std::move(value); }

  private:
    const ArgumentBase* argument_;
    std::any value_;
};

}  // namespace duvran::cmdline
