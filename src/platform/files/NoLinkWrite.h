// Writing a file in place without following a link at its name: a planted link (or a FIFO, a
// device) at the path makes the write fail instead of sending the bytes somewhere else.
#pragma once

#include <string>
#include <string_view>

namespace duvran::files {

// Creates the file, or replaces the contents of the regular file already there, with the bytes.
// A link at the path is refused (ELOOP), as is anything that is not a regular file; opening never
// waits. A new file gets `mode` (less the process's umask). Throws FileError.
void WriteFileNoLink(const std::string& path, std::string_view bytes, unsigned mode = 0644);

}  // namespace duvran::files
