#include "support/BashWords.h"

#include <cstdio>
#include <string_view>

namespace duvran::testing {

std::vector<std::string> BashWords(const std::string& line) {
    const std::string script = "printf '%s\\n' " + line.substr(std::string_view("duvran ").size());
    std::string command = "bash -c '";
    for (char c : script) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        words.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace duvran::testing
