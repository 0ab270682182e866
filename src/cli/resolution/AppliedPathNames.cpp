/*
 * Finds the name a file goes by: PathOf asks RootOf for the checkout around the path, falls back
 * to the base folder, and makes the path relative to whichever it got.
 */
#include "cli/resolution/AppliedPathNames.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

// A ".git" folder or file (a worktree's or a submodule's) marks a checkout's root.
bool HoldsGit(const std::filesystem::path& folder) {
    struct stat st;
    // lstat looks at the entry itself, so a ".git" link whose target is gone still counts.
    return ::lstat((folder / ".git").c_str(), &st) == 0;
}

}  // namespace

std::string AppliedPathNames::PathOf(const std::string& path, const std::string& baseDirectory) {
    const std::string base = RootOf(path).value_or(baseDirectory);
    std::string named = files::RelativeTo(base, path).value_or(path);
    while (!named.empty() && named.back() == '/') named.pop_back();
    return named.empty() ? "." : named;
}

std::optional<std::string> AppliedPathNames::RootOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // a trailing '/'
    struct stat st;
    // A path that can't be read is treated like a file, so the search starts at its parent.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = folder.parent_path();
    while (!folder.empty()) {
        if (HoldsGit(folder)) return folder.string();
        std::filesystem::path parent = folder.parent_path();
        // The parent of "/" is "/" itself; without this stop the climb would never end.
        if (parent == folder) break;
        folder = std::move(parent);
    }
    return std::nullopt;
}

}  // namespace duvran::cli
