/*
 * Reads the state of threads and processes out of /proc, as text that is parsed afresh on each
 * call. SleepingIn is the base: PolledBy takes the poll's arguments from it and reads the
 * descriptor array out of the process's memory, and PollsOn matches those descriptors to a file by
 * device and inode. A file that can't be read gives an empty text, and so "none", 0 or false
 * instead of an error. Each answer is a snapshot that may be outdated at once, which is why tests
 * repeat the question through Eventually.
 */
#include "support/SystemWaits.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace duvran::testing {

namespace {

std::string TaskPath(pid_t process, pid_t thread) {
    // A process's first thread has the process's own id.
    const pid_t task = thread == 0 ? process : thread;
    return "/proc/" + std::to_string(process) + "/task/" + std::to_string(task);
}

std::string Whole(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mask of a line of a /proc status file ("SigCgt:\t0000000000004a02"): bit n - 1 is signal n.
unsigned long long Mask(const std::string& status, std::string_view line) {
    // The line break before the name and the colon after it make the match a whole field name at
    // the start of a line.
    const std::string lead = "\n" + std::string(line) + ":";
    const std::size_t at = status.find(lead);
    if (at == std::string::npos) return 0;
    return std::strtoull(status.c_str() + at + lead.size(), nullptr, 16);
}

// The mask 4a02 has bits 1, 9, 11 and 14 set, so it holds the signals 2, 10, 12 and 15. The range
// check keeps the shift within the 64 bits.
bool Has(unsigned long long mask, int signal) {
    return signal > 0 && signal <= 64 && (mask >> (signal - 1)) & 1ULL;
}

bool IsPoll(long number) {
#ifdef SYS_poll
    // Some architectures have no poll call of their own, only ppoll. Both take the descriptor
    // array first and its length second, which PolledBy relies on.
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

}  // namespace

pid_t ThisThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

std::optional<SystemCall> SleepingIn(pid_t process, pid_t thread) {
    // "running", or the call's number and arguments, then its stack and instruction pointers; -1
    // for a thread that sleeps outside any call.
    std::istringstream text(Whole(TaskPath(process, thread) + "/syscall"));
    SystemCall call;
    // The word "running" fails to read as a number, and so does the empty text of a thread that is
    // gone.
    if (!(text >> call.number) || call.number < 0) return std::nullopt;
    for (unsigned long& argument : call.arguments) {
        std::string word;
        if (!(text >> word)) return std::nullopt;
        argument = std::strtoul(word.c_str(), nullptr, 16);
    }
    return call;
}

std::vector<int> PolledBy(pid_t process, pid_t thread) {
    const auto call = SleepingIn(process, thread);
    if (!call || !IsPoll(call->number)) return {};
    // The descriptors stand in the thread's own memory, where the call's first argument points.
    constexpr unsigned long kMostRead = 64;
    // The count comes from another thread's registers, so it is capped before it sizes a buffer.
    // Descriptors beyond the first 64 are not reported.
    const unsigned long count = std::min(call->arguments[1], kMostRead);
    std::vector<pollfd> waits(count);
    const int memory = ::open(("/proc/" + std::to_string(process) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return {};
    const auto bytes = static_cast<ssize_t>(count * sizeof(pollfd));
    const bool read = ::pread(memory, waits.data(), static_cast<std::size_t>(bytes),
                              static_cast<off_t>(call->arguments[0])) == bytes;
    ::close(memory);
    if (!read) return {};
    std::vector<int> descriptors;
    for (const pollfd& wait : waits) {
        // poll ignores entries with a negative descriptor, so they are not being waited on.
        if (wait.fd >= 0) descriptors.push_back(wait.fd);
    }
    // The call may have ended meanwhile, and its memory been used for something else.
    const auto still = SleepingIn(process, thread);
    // The call number and the array's address must both be unchanged; otherwise the bytes read may
    // not have been a descriptor array.
    if (!still || still->number != call->number || still->arguments[0] != call->arguments[0]) return {};
    return descriptors;
}

bool WaitsOnALock(pid_t process, pid_t thread) {
    const auto call = SleepingIn(process, thread);
    return call && call->number == SYS_futex;
}

bool Holds(pid_t process, int descriptor, const struct stat& file) {
    struct stat held {};
    const std::string path = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(descriptor);
    // stat follows the /proc link to the open file itself, which works for pipes and sockets that
    // have no path.
    return ::stat(path.c_str(), &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino;
}

bool HoldsOpen(pid_t process, const struct stat& file) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(process) + "/fd", error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename();
        if (Holds(process, std::atoi(name.c_str()), file)) return true;
    }
    return false;
}

bool PollsOn(pid_t process, pid_t thread, const struct stat& file) {
    const std::vector<int> polled = PolledBy(process, thread);
    return std::any_of(polled.begin(), polled.end(),
                       [&](int descriptor) { return Holds(process, descriptor, file); });
}

std::uint64_t BytesRead(pid_t process) {
    // The line break put in front lets a field on the first line match like one on a later line.
    // The 7 skips "\nrchar:" to reach the number.
    const std::string io = "\n" + Whole("/proc/" + std::to_string(process) + "/io");
    const std::size_t at = io.find("\nrchar:");
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 7, nullptr, 10);
}

bool Catches(pid_t process, int signal) {
    return Has(Mask(Whole("/proc/" + std::to_string(process) + "/status"), "SigCgt"), signal);
}

bool Pending(pid_t process, int signal) {
    const std::string root = "/proc/" + std::to_string(process);
    // Signals sent to the process as a whole wait in ShdPnd; those aimed at one thread wait in
    // that thread's SigPnd, so each task is looked at as well.
    if (Has(Mask(Whole(root + "/status"), "ShdPnd"), signal)) return true;
    std::error_code error;
    for (std::filesystem::directory_iterator task(root + "/task", error), end; !error && task != end;
         task.increment(error)) {
        if (Has(Mask(Whole(task->path() / "status"), "SigPnd"), signal)) return true;
    }
    return false;
}

std::jthread OnceItPolls(std::function<void()> then, std::function<bool(const std::vector<int>& polled)> ready) {
    // Taken here, on the caller's thread; inside the lambda it would name the new thread. The
    // caller must keep the returned jthread while it goes on to poll, since destroying it joins,
    // and would wait for a poll that can't begin.
    const pid_t waiting = ThisThread();
    return std::jthread([waiting, then = std::move(then), ready = std::move(ready)] {
        Eventually([&] {
            const std::vector<int> polled = PolledBy(::getpid(), waiting);
            return !polled.empty() && (!ready || ready(polled));
        });
        then();
    });
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Checked before the clock, so the condition is tried at least once, even with a bound of
        // zero.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace duvran::testing
