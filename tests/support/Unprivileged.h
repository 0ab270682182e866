// What a test needs to run code as an unprivileged user when it runs as the superuser, whom
// permissions don't bind: the user, a way to hand it files, to become it, and a path by which it may
// run a program built in a checkout that only the superuser may enter (one in the superuser's home
// folder, or in a folder made by mktemp -d). As any other user, each of these leaves things as they
// are: that user is bound by permissions already.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace duvran::testing {

constexpr uid_t kNobody = 65534;

// Hands the files and folders under the paths to `kNobody`, so that code run as that user may use
// them. Throws std::runtime_error naming the path that could not be handed over.
void GiveToNobody(const std::vector<std::string>& paths);

// Makes the calling process `kNobody`, groups and all; whether it now runs as a user that
// permissions bind. Calls only what is safe between fork and exec.
bool BecomeNobody() noexcept;

// A path by which `kNobody` may run `program`; call it before the fork. It is a link to the program,
// or a copy where a link can't serve, in a folder of its own under the temporary folder that every
// user may enter, made once per program and removed when the test process ends. The program needs
// nothing from beside it. Throws std::runtime_error, naming the path, when that user still can't
// run it (a temporary folder that only the superuser may enter, say).
std::string ProgramForNobody(const std::string& program);

}  // namespace duvran::testing
