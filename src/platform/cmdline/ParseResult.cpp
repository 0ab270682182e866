/*
 * Finds a symbol's result by the address of the symbol, not its name, so callers must pass the
 * very object the result refers to. The search is linear, and null means there is no result.
 */
#include "platform/cmdline/ParseResult.h"

namespace duvran::cmdline {

const OptionResult* ParseResult::Find(const OptionBase& option) const {
    for (const auto& result : options_) {
        if (&result.GetOption() == &option) return &result;
    }
    return nullptr;
}

const ArgumentResult* ParseResult::Find(const ArgumentBase& argument) const {
    for (const auto& result : arguments_) {
        if (&result.GetArgument() == &argument) return &result;
    }
    return nullptr;
}

const CommandResult* ParseResult::Find(const Command& command) const {
    for (const auto& result : commands_) {
        if (&result.GetCommand() == &command) return &result;
    }
    return nullptr;
}

}  // namespace duvran::cmdline
