// What a run says of a key that may remain in the keyring under a context's name: the warning of a
// take-back the keyring didn't answer in time, and the command it names to remove the key.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::testing {

// The words after "duvran" of the command that the warning "Keyring didn't respond: a key for
// context '<name>' may remain in it." names on standard error (`error`), its fix being the line
// after the warning's and the command the one after that; none without such a warning and command.
inline std::optional<std::vector<std::string>> RemovalNamedFor(std::string_view error,
                                                               std::string_view name) {
    const std::string warning =
        "warning: Keyring didn't respond: a key for context '" + std::string(name) + "' may remain in it.\n";
    const std::size_t at = error.find(warning);
    if (at == std::string_view::npos) return std::nullopt;
    std::istringstream lines(std::string(error.substr(at + warning.size())));
    std::string lead;
    std::string command;
    if (!std::getline(lines, lead) || !std::getline(lines, command)) return std::nullopt;
    std::istringstream words(command);
    std::vector<std::string> said;
    for (std::string word; words >> word;) said.push_back(word);
    if (said.empty() || said.front() != "duvran") return std::nullopt;
    said.erase(said.begin());
    return said;
}

}  // namespace duvran::testing
