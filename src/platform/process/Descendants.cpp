#include "platform/process/Descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace duvran::process {
namespace {

// A process's parent from its "stat" line: the field after the state, behind the last ')', since
// the command name in parentheses may hold anything.
std::optional<pid_t> ParentOf(const char* pidText) {
    std::string path = std::string("/proc/") + pidText + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    std::string_view line(buffer, static_cast<std::size_t>(n));
    const auto close = line.rfind(')');
    if (close == std::string_view::npos || close + 4 >= line.size()) return std::nullopt;
    line.remove_prefix(close + 4);  // ") S "
    pid_t parent = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), parent);
    if (error != std::errc()) return std::nullopt;
    return parent;
}

}  // namespace

std::vector<pid_t> DescendantsOf(pid_t root) {
    std::unordered_multimap<pid_t, pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return {};
    while (dirent* entry = ::readdir(proc)) {
        pid_t pid = 0;
        const std::string_view name(entry->d_name);
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size()) continue;
        if (auto parent = ParentOf(entry->d_name)) children.emplace(*parent, pid);
    }
    ::closedir(proc);
    std::vector<pid_t> found;
    std::vector<pid_t> next{root};
    // Bounded by the number of processes read: each is added once, under its one parent.
    while (!next.empty() && found.size() < children.size()) {
        const pid_t at = next.back();
        next.pop_back();
        auto [first, last] = children.equal_range(at);
        for (auto it = first; it != last; ++it) {
            if (it->second == root) continue;
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

void KillOwnDescendants() {
    constexpr int kRounds = 4;
    const pid_t self = ::getpid();
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<pid_t> found = DescendantsOf(self);
        if (found.empty()) return;
        for (pid_t pid : found) ::kill(pid, SIGKILL);
        // Parents come before their children in the list: once a parent is reaped here, its
        // children are this program's to reap (as their subreaper). Others are no child of this
        // program, and waitpid answers at once.
        for (pid_t pid : found) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

bool MarkSubreaper(bool on) {
    return ::prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0, 0, 0, 0) == 0;
}

}  // namespace duvran::process
