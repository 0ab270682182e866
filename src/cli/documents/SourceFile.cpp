/*
 * Opens a range of an upload's bytes as a streamed request body, from the copy in memory when
 * there is one and else from the file on disk.
 */
#include "cli/documents/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

// A range of bytes held in memory, handed out as the request goes out without another copy.
class SentSlice final : public http::BodySource {
  public:
    // Takes the range unchecked: OpenSent has to make sure it lies within the bytes. The shared
    // pointer keeps them alive while the body is in use.
    SentSlice(std::shared_ptr<const std::string> bytes, std::size_t offset, std::size_t length)
        : bytes_(std::move(bytes)), offset_(offset), length_(length) {}

    std::uint64_t Length() const override { return length_; }
    std::size_t Read(char* buffer, std::size_t size) override {
        // At the end of the range this is 0, and Read returns 0.
        std::size_t count = std::min(size, length_ - position_);
        std::memcpy(buffer, bytes_->data() + offset_ + position_, count);
        position_ += count;
        return count;
    }
    bool Rewind() override {
        position_ = 0;
        return true;
    }

  private:
    std::shared_ptr<const std::string> bytes_;
    std::size_t offset_;
    std::size_t length_;
    std::size_t position_ = 0;
};

}  // namespace

http::Body SourceFile::OpenSent(std::uint64_t offset, std::uint64_t length) const {
    if (!Sent) return http::Body::Streamed(http::FileBody::Open(LocalPath, offset, length));
    // Subtracting after the first test avoids offset + length, which could wrap around.
    if (offset > Sent->size() || length > Sent->size() - offset) {
        throw files::FileError{LocalPath, files::FileFailure::FromErrno(EIO)};
    }
    return http::Body::Streamed(std::make_shared<SentSlice>(Sent, offset, length));
}

}  // namespace duvran::cli
