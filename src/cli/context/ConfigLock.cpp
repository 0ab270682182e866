#include "cli/context/ConfigLock.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

struct Held {
    std::string directory;
    files::RegularFile file;
    int depth = 1;
};

// The locks this thread holds. A second flock on a new descriptor of the same file would wait for
// the first, so a nested hold only counts.
thread_local std::vector<Held> t_held;

std::vector<Held>::iterator Holding(const std::string& directory) {
    return std::find_if(t_held.begin(), t_held.end(),
                        [&](const Held& held) { return held.directory == directory; });
}

}  // namespace

ConfigLock::ConfigLock(const std::string& configurationDirectory) : directory_(configurationDirectory) {
    if (auto held = Holding(directory_); held != t_held.end()) {
        ++held->depth;
        return;
    }
    files::CreateDirectories(directory_, 0700);
    const std::string path = files::JoinPath(directory_, kFileName);
    files::RegularFile file(path, files::RegularFile::Access::ReadWriteCreate, 0600);
    if (!file.Lock(std::chrono::steady_clock::now() + files::kLockWait)) {
        throw files::FileError{path, files::FileFailure::Described("another run of duvran is holding it")};
    }
    t_held.push_back(Held{directory_, std::move(file)});
}

ConfigLock::~ConfigLock() {
    auto held = Holding(directory_);
    if (held != t_held.end() && --held->depth == 0) t_held.erase(held);
}

}  // namespace duvran::cli
