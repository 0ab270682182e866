/*
 * Gathers bytes in one buffer that serves writing first and reading afterwards. Append fills it
 * and Flush moves it to the unnamed file; Rewind then turns the object to reading, where Read
 * refills the same buffer from disk. The turn is one way: Append throws from then on, while Rewind
 * may be repeated to read from the start again.
 */
#include "platform/files/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace duvran::files {

namespace {

constexpr std::size_t kBuffer = 64 * 1024;

}  // namespace

std::string TemporaryFolder(const std::optional<std::string>& tmpdir) {
    if (!tmpdir || tmpdir->empty()) return "/tmp";
    std::string folder = *tmpdir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

ScratchFile::ScratchFile(const std::string& directory) : directory_(directory) {
    fd_ = Descriptor(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd_.Get() < 0) throw FileError{directory, FileFailure::FromErrno(errno)};
    buffer_.reserve(kBuffer);
}

void ScratchFile::Append(std::string_view bytes) {
    if (reading_) throw FileError{directory_, FileFailure::Described("the scratch file is being read")};
    // Earlier bytes go out first to keep the order: with 60000 held, 10000 more would pass 65536.
    if (buffer_.size() + bytes.size() > kBuffer) Flush();
    // The buffer is empty by now, since a piece this large either forced the flush above or found
    // nothing held, so assign loses nothing.
    if (bytes.size() >= kBuffer) {
        buffer_.assign(bytes);
        Flush();
        return;
    }
    buffer_.append(bytes);
}

void ScratchFile::Flush() {
    std::string_view left = buffer_;
    while (!left.empty()) {
        const ssize_t written = ::write(fd_.Get(), left.data(), left.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError{directory_, FileFailure::FromErrno(errno)};
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void ScratchFile::Rewind() {
    // Once reading, the buffer holds bytes that came from the file, and flushing would write them
    // into it again.
    if (!reading_) Flush();
    if (::lseek(fd_.Get(), 0, SEEK_SET) < 0) throw FileError{directory_, FileFailure::FromErrno(errno)};
    reading_ = true;
    buffer_.clear();
    next_ = 0;
}

std::size_t ScratchFile::Read(char* into, std::size_t size) {
    if (!reading_) Rewind();
    std::size_t given = 0;
    while (given < size) {
        if (next_ == buffer_.size()) {
            buffer_.resize(kBuffer);
            ssize_t read = 0;
            do {
                read = ::read(fd_.Get(), buffer_.data(), kBuffer);
            } while (read < 0 && errno == EINTR);
            if (read < 0) throw FileError{directory_, FileFailure::FromErrno(errno)};
            buffer_.resize(static_cast<std::size_t>(read));
            next_ = 0;
            // The buffer stays empty with next_ at 0, so a further call asks the file again and
            // gives 0.
            if (read == 0) break;
        }
        const std::size_t take = std::min(size - given, buffer_.size() - next_);
        std::memcpy(into + given, buffer_.data() + next_, take);
        next_ += take;
        given += take;
    }
    return given;
}

}  // namespace duvran::files
