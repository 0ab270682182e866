// One file of an integration's upload: the path it goes under, the digest and size of the bytes
// sent, where it lies on the disk, and the bytes sent when they differ from the file (a copy with
// LF line ends). Which files go and how their bytes are made is the upload walk's (IntegrationWalk).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/http/Message.h"

namespace duvran::cli {

struct SourceFile {
    // Relative to the integration directory, "/" between the parts.
    std::string Path;
    std::string Sha256;  // "sha256:" and 64 lower-case hex digits of the bytes sent
    std::int64_t Size = 0;
    std::string LocalPath;
    // Held from the walk until the upload; none when the file goes as it is. Compared by identity.
    std::shared_ptr<const std::string> Sent;

    // `length` bytes of what is sent, from `offset`, read as the request goes out: the copy, or the
    // file opened anew. Opening the file, and finding it shorter than that, throw files::FileError.
    http::Body OpenSent(std::uint64_t offset, std::uint64_t length) const;

    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

}  // namespace duvran::cli
