// The byte cells of the stream and entity-store tables: what a stream or bucket holds, and the limit
// it is held to. The event commands take them as their own; the project and environment details
// print them too.
#pragma once

#include <cstdint>
#include <string>

namespace duvran::cli {

struct EventSizes {
    // "0 B" for nothing held (0 or less), else the byte size ("1.5 KiB").
    static std::string Size(std::int64_t bytes);
    // "-" for no limit (0 or less), else the byte size.
    static std::string Limit(std::int64_t bytes);
};

}  // namespace duvran::cli
