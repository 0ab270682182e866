/*
 * Tells a body's length and where its bytes are, in memory or in a source, and reads a range of a
 * file piece by piece. FileBody keeps its own position and reads with pread, so going back to the
 * start needs no seek.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/Files.h"
#include "platform/http/Message.h"

namespace duvran::http {

std::uint64_t Body::Length() const {
    if (auto* bytes = InMemory()) return bytes->size();
    if (auto* source = Source()) return source->Length();
    return 0;
}

const std::string* Body::InMemory() const {
    auto* bytes = std::get_if<std::shared_ptr<const std::string>>(&content_);
    return bytes ? bytes->get() : nullptr;
}

BodySource* Body::Source() const {
    auto* source = std::get_if<std::shared_ptr<BodySource>>(&content_);
    return source ? source->get() : nullptr;
}

std::shared_ptr<FileBody> FileBody::Open(const std::string& path, std::uint64_t offset,
                                         std::uint64_t length) {
    // A file too short for the range is not noticed here but by Read, when it runs out of bytes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw files::FileError{path, files::FileFailure::FromErrno(errno)};
    return std::shared_ptr<FileBody>(new FileBody(fd, path, offset, length));
}

FileBody::FileBody(int fd, std::string path, std::uint64_t offset, std::uint64_t length)
    : fd_(fd), path_(std::move(path)), offset_(offset), length_(length) {}

FileBody::~FileBody() {
    ::close(fd_);
}

std::size_t FileBody::Read(char* buffer, std::size_t size) {
    // Can't wrap below zero, because each read is cut to what is left: at position 90 of 100, a
    // request for 64 becomes 10.
    std::uint64_t left = length_ - position_;
    if (left == 0 || size == 0) return 0;
    if (size > left) size = static_cast<std::size_t>(left);
    for (;;) {
        ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset_ + position_));
        if (got > 0) {
            position_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        // Returning 0 would pass for the end of the range, so a file that ends early is an error.
        if (got == 0) throw files::FileError{path_, files::FileFailure::FromErrno(EIO)};  // shorter than told
        if (errno != EINTR) throw files::FileError{path_, files::FileFailure::FromErrno(errno)};
    }
}

bool FileBody::Rewind() {
    position_ = 0;
    return true;
}

}  // namespace duvran::http
