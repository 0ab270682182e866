// The environment a program a test starts is given: the test's own, with the changes the test
// makes.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace duvran::testing {

// The test's own environment with the changes made: "NAME=value" sets a variable, "NAME" alone
// removes it.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view name = nameOf(*entry);
        bool changed = false;
        for (const auto& change : changes) changed = changed || nameOf(change) == name;
        if (!changed) environment.emplace_back(*entry);
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    return environment;
}

}  // namespace duvran::testing
