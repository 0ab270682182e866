#include "support/Corpus.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace duvran::testing {

std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::filesystem::path> files;
    std::filesystem::path root = CorpusDir() / folder;
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        if (!extension.empty() && entry.path().extension() != extension) continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace duvran::testing
