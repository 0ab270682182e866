// Where a thread waits in the system, as /proc tells it: a thread of this process, or of a program
// the test started. The call a thread sleeps in and the descriptors its poll waits on; the signals a
// process catches and those still waiting to be taken. A test waits for the moment it asserts with
// these (Eventually), never for a while of time: the other side may be slow to get there on a loaded
// machine, and once it is there nothing is gained by waiting on.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace duvran::testing {

// The calling thread's id, as /proc names it: what a thread hands to the one that waits for it.
pid_t ThisThread();

// The system call a thread sleeps in, with its arguments; none while it runs or when it is gone.
// `thread` 0 is the process's first thread.
struct SystemCall {
    long number = -1;
    unsigned long arguments[6]{};
};
std::optional<SystemCall> SleepingIn(pid_t process, pid_t thread = 0);

// The descriptors a thread's poll (or ppoll) waits on now: none unless it sleeps in one.
std::vector<int> PolledBy(pid_t process, pid_t thread = 0);

// Whether the thread sleeps on a lock or a condition (a futex): a thread of this process that waits
// for another.
bool WaitsOnALock(pid_t process, pid_t thread);

// Whether a descriptor of the process is the file, pipe or socket `file` describes (by its device
// and inode, as stat gives them).
bool Holds(pid_t process, int descriptor, const struct stat& file);

// Whether any descriptor of the process is that file.
bool HoldsOpen(pid_t process, const struct stat& file);

// Whether the thread sleeps in a poll that waits on a descriptor of the file `file` describes.
bool PollsOn(pid_t process, pid_t thread, const struct stat& file);

// How many bytes the process has read so far, from files, pipes and sockets alike.
std::uint64_t BytesRead(pid_t process);

// Whether the process has a handler of its own for the signal.
bool Catches(pid_t process, int signal);

// Whether the signal was sent to the process and no thread has taken it yet. A signal sent again
// while it waits is one signal: a test that sends two waits until the first is taken.
bool Pending(pid_t process, int signal);

// A thread that does `then` once the thread that made it sleeps in a poll, the wait a test cuts
// short or feeds (a stop, the rest of a request) once the code under test waits in it: on a poll
// whose descriptors `ready` takes, when it is given. After a minute it does `then` all the same,
// so that a wait that never comes fails the test rather than holds it.
std::jthread OnceItPolls(std::function<void()> then,
                         std::function<bool(const std::vector<int>& polled)> ready = {});

// Whether `condition` holds by the bound, looked at again every millisecond. The bound only keeps a
// broken program from holding the test.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds within = std::chrono::seconds(60));

}  // namespace duvran::testing
