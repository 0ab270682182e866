// Whether a standard stream is a terminal or has been redirected to a file or a pipe.
#pragma once

namespace duvran::console {

enum class StandardStream { Input = 0, Output = 1, Error = 2 };

bool IsTerminal(int fd);
inline bool IsTerminal(StandardStream stream) {
    return IsTerminal(static_cast<int>(stream));
}
inline bool IsRedirected(StandardStream stream) {
    return !IsTerminal(stream);
}

}  // namespace duvran::console
