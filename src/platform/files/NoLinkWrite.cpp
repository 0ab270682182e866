/*
 * Opens without following a link, checks the open descriptor rather than the path, and only then
 * empties and rewrites the file in place, so a write that fails part way leaves it cut short.
 */
#include "platform/files/NoLinkWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/Files.h"

namespace duvran::files {

void WriteFileNoLink(const std::string& path, std::string_view bytes, unsigned mode) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                         static_cast<mode_t>(mode)));
    if (fd.Get() < 0) ThrowFileError(path, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) ThrowFileError(path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError{path, FileFailure::Described("not a regular file")};
    // Emptied here rather than with O_TRUNC in the open, so that nothing is cut before the type
    // check passes.
    if (::ftruncate(fd.Get(), 0) != 0) ThrowFileError(path, errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(path, errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // Released first, or the destructor would close the same number again after a failed close.
    const int fdNumber = fd.Release();
    if (::close(fdNumber) != 0 && errno != EINTR) ThrowFileError(path, errno);
}

}  // namespace duvran::files
