// One file by path, content digest and size: an entry of an upload's listing, of an integration's
// source and of a built bundle.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct FileRef {
    // Relative to the integration directory, "/" between the parts.
    std::optional<std::string> path;
    // "sha256:" and 64 lower-case hex digits of the bytes as uploaded (text files with LF line ends).
    std::optional<std::string> sha256;
    std::int64_t size = 0;
    ExtensionData extra;

    friend bool operator==(const FileRef&, const FileRef&) = default;
};
BOOST_DESCRIBE_STRUCT(FileRef, (), (path, sha256, size, extra))
DUVRAN_JSON_BOUND_ONCE(FileRef)

}  // namespace duvran::contracts
