#include "support/BashWords.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace duvran::testing {

namespace {

// What bash prints for the script, which it reads from a file so that no script is too long for
// one command line.
std::string BashOutput(const std::string& script) {
    std::string path = (std::filesystem::temp_directory_path() / "duvran-bash-words-XXXXXX").string();
    FILE* file = nullptr;
    if (const int descriptor = ::mkstemp(path.data()); descriptor >= 0) file = ::fdopen(descriptor, "w");
    if (file == nullptr) throw std::runtime_error("no file for the bash script");
    std::fwrite(script.data(), 1, script.size(), file);
    std::fclose(file);
    FILE* pipe = ::popen(("bash " + std::string(path)).c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    std::remove(path.c_str());
    return out;
}

std::string_view Words(const std::string& line) {
    return std::string_view(line).substr(std::string_view("duvran ").size());
}

}  // namespace

std::vector<std::string> BashWords(const std::string& line) {
    const std::string script = "printf '%s\\n' " + std::string(Words(line));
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

std::vector<std::vector<std::string>> BashWordsOfEach(const std::vector<std::string>& lines) {
    // Each word ends with a NUL, each line with a lone SOH: no suggested word holds either.
    std::string script;
    for (const std::string& line : lines)
        script += "printf '%s\\0' " + std::string(Words(line)) + "\nprintf '\\001\\0'\n";
    const std::string out = BashOutput(script);
    std::vector<std::vector<std::string>> each(1);
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\0', at);
        const std::string word = out.substr(at, end - at);
        if (word == "\001") {
            each.emplace_back();
        } else {
            each.back().push_back(word);
        }
        at = end == std::string::npos ? out.size() : end + 1;
    }
    each.pop_back();
    return each;
}

}  // namespace duvran::testing
