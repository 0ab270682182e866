/*
 * Compares and normalises paths as text.
 */
#include "cli/documents/LocalPaths.h"

#include <filesystem>

#include "platform/files/Files.h"

namespace duvran::cli {

std::string LocalPaths::Full(std::string_view currentDirectory, std::string_view path) {
    // Normalising "/a/b/.." gives "/a/" with its slash kept, so the loop cuts that to "/a" but
    // leaves a lone "/".
    std::string full =
        std::filesystem::path(files::JoinPath(currentDirectory, path)).lexically_normal().string();
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}

bool LocalPaths::Within(std::string_view folder, std::string_view path) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (path == folder) return true;
    if (folder == "/") return path.starts_with('/');
    // The "/" after the prefix is required so that "/a/bc" isn't taken to lie in "/a/b".
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string LocalPaths::Shown(std::string_view currentDirectory, std::string_view path) {
    return files::RelativeTo(currentDirectory, path).value_or(std::string(path));
}

}  // namespace duvran::cli
