/*
 * Lets tests that run as root hand files to an unprivileged user, become that user, and find a
 * program that user can execute. For a process that isn't root the calls change nothing and the
 * program's own path is returned. Program copies are cached for the life of the process, and each
 * is tried in a child process under the other identity before it is handed out.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "support/TempDir.h"

namespace duvran::testing {

// Each path must be a folder when run as root, since walking a plain file reports an error and
// throws. lchown changes a symbolic link itself, not its target.
void GiveToNobody(const std::vector<std::string>& paths) {
    if (::geteuid() != 0) return;
    for (const auto& path : paths) {
        if (::lchown(path.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("lchown " + path);
        std::error_code failed;
        for (auto it = std::filesystem::recursive_directory_iterator(path, failed);
             !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed)) {
            if (::lchown(it->path().c_str(), kNobody, kNobody) != 0)
                throw std::runtime_error("lchown " + it->path().string());
        }
        if (failed) throw std::runtime_error("walk " + path + ": " + failed.message());
    }
}

// The order matters: once setuid has given up root, the process may no longer change its groups.
// There is no way back afterwards.
bool BecomeNobody() noexcept {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}

namespace {

// Why `kNobody` can't run `path`, or 0 when it can: asked of the system as that user.
int WhyNobodyCantRun(const std::string& path) {
    // The identity change can't be undone, so a child makes it. The child leaves through _exit,
    // which skips the parent's exit handlers and buffered output, and passes errno back as its
    // exit status.
    const pid_t child = ::fork();
    if (child < 0) return errno;
    if (child == 0) {
        if (!BecomeNobody()) ::_exit(EPERM);
        ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : errno);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
}

// The folder under the temporary folder that holds a program's copy, and the copy's path.
struct Copy {
    std::unique_ptr<TempDir> folder;
    std::string program;
};

}  // namespace

std::string ProgramForNobody(const std::string& program) {
    if (::geteuid() != 0) return program;
    static std::mutex lock;
    static std::map<std::string, Copy> copies;
    // Held through the whole preparation, so two threads asking for one program don't both make a
    // copy.
    const std::lock_guard held(lock);
    if (const auto at = copies.find(program); at != copies.end()) return at->second.program;

    Copy copy{std::make_unique<TempDir>(), ""};
    copy.program = *copy.folder / std::filesystem::path(program).filename().string();
    if (::chmod(copy.folder->Path().c_str(), 0755) != 0)
        throw std::runtime_error("chmod " + copy.folder->Path());
    // A link costs no room, but it shares the program's mode, which it can't change; a copy is
    // made to be run by anyone.
    struct stat built {};
    if (::stat(program.c_str(), &built) != 0) throw std::runtime_error("stat " + program);
    // Mode 0750 lacks execute permission for others and so needs a copy. Linking also fails across
    // file systems, which leads to the same fallback.
    if ((built.st_mode & S_IXOTH) == 0 || ::link(program.c_str(), copy.program.c_str()) != 0) {
        std::filesystem::copy_file(program, copy.program);
        if (::chmod(copy.program.c_str(), 0755) != 0) throw std::runtime_error("chmod " + copy.program);
    }
    if (const int why = WhyNobodyCantRun(copy.program); why != 0) {
        throw std::runtime_error("the unprivileged user can't run " + copy.program + ": " +
                                 std::strerror(why) +
                                 " (the temporary folder must be one every user may enter)");
    }
    // Stored only after the trial run of the check, so a failure is never cached and the next call
    // tries again.
    return copies.emplace(program, std::move(copy)).first->second.program;
}

}  // namespace duvran::testing
