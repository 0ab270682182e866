// The names under which applied files are recorded for pruning: relative to the repository
// checkout that holds them (the nearest folder above with a ".git"), else to the base folder.
#pragma once

#include <optional>
#include <string>

namespace duvran::cli {

struct AppliedPathNames {
    // The path relative to its checkout's root, or to the base folder when it lies in no checkout;
    // the path as given when it lies outside that folder. "." for the folder itself.
    static std::string PathOf(const std::string& path, const std::string& baseDirectory);
    // The nearest folder from the path (a folder) or its parent (anything else) up to the root that
    // holds an entry named ".git"; none when there is none.
    static std::optional<std::string> RootOf(const std::string& path);
};

}  // namespace duvran::cli
