// Bytes put aside on disk instead of in memory until a read is complete: an unnamed file (O_TMPFILE)
// in a temporary folder, which no other process can open by name and which is gone when it is
// closed or the process ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/Files.h"

namespace duvran::files {

// The user's temporary folder: TMPDIR when set and not empty (without trailing slashes), else /tmp.
std::string TemporaryFolder(const std::optional<std::string>& tmpdir);

class ScratchFile {
  public:
    // Throws FileError when the folder can't hold one (missing, read-only, or a file system without
    // unnamed files).
    explicit ScratchFile(const std::string& directory);

    // Buffered; throws FileError when the disk refuses the bytes.
    void Append(std::string_view bytes);
    // Back to the first byte, for reading what was appended.
    void Rewind();
    // Exactly `size` bytes into `into`, fewer only at the end of the file. Throws FileError.
    std::size_t Read(char* into, std::size_t size);

  private:
    void Flush();

    std::string directory_;
    Descriptor fd_;
    std::string buffer_;
    std::size_t next_ = 0;  // the first unread byte of buffer_ while reading
    bool reading_ = false;
};

}  // namespace duvran::files
