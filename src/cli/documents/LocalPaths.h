// The one rule for paths on this machine: a path the user gave made full against the current
// directory, whether a path lies in a folder, and the form notes show it in. Paths use "/" and
// letter case counts; a "\" is part of a name, never a separator.
#pragma once

#include <string>
#include <string_view>

namespace duvran::cli {

struct LocalPaths {
    // Absolute against the folder and lexically normal: "." and ".." applied, no trailing "/" but
    // for the root itself. No link is followed.
    static std::string Full(std::string_view currentDirectory, std::string_view path);
    // Whether the path is the folder or lies below it: equal, or the folder and a "/" begin it.
    // Both should be full paths of one kind (both real, or both as given).
    static bool Within(std::string_view folder, std::string_view path);
    // As notes show it: relative to the current directory when it lies there, else as it is.
    static std::string Shown(std::string_view currentDirectory, std::string_view path);
};

}  // namespace duvran::cli
