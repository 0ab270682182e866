// The standard help of a command: its description, usage line, arguments, options (its own and
// the recursive ones of the commands above it, help last) and subcommands.
#pragma once

#include <string>
#include <vector>

#include "platform/cmdline/ParseResult.h"

namespace duvran::cmdline {

class HelpAction final : public Action {
  public:
    bool ClearsParseErrors() const override { return true; }
    // Writes the help of the innermost command reached to the settings' output; 0.
    int Invoke(const ParseResult& parse, const InvocationSettings& settings) const override;

    // The help of the last command of the path, which runs from the root down.
    static std::string Text(const std::vector<const Command*>& path, int width);
    // The commands from the root down to the innermost one the parse reached.
    static std::vector<const Command*> PathOf(const ParseResult& parse);
};

}  // namespace duvran::cmdline
