#include "support/Corpus.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace duvran::testing {

namespace {

constexpr const char* kWhere =
    "set DUVRAN_CORPUS_DIR to the corpus folder, or put it at ../shared/corpus beside the source tree";

}  // namespace

std::filesystem::path CorpusDir() {
    if (const char* set = std::getenv("DUVRAN_CORPUS_DIR"); set != nullptr && *set != '\0') return set;
    return (std::filesystem::path(duvran::testing::SourceDirectory()) / ".." / "shared" / "corpus")
        .lexically_normal();
}

std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = CorpusDir() / folder;
    std::error_code failed;
    if (std::filesystem::is_directory(root, failed)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            if (!extension.empty() && entry.path().extension() != extension) continue;
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        ADD_FAILURE() << "The corpus has no " << (extension.empty() ? "" : extension + " ") << "files in "
                      << root << ": " << kWhere << ".";
    }
    return files;
}

std::optional<std::filesystem::path> CorpusFile(const std::string& relative) {
    std::filesystem::path path = CorpusDir() / relative;
    std::error_code failed;
    if (std::filesystem::is_regular_file(path, failed)) return path;
    ADD_FAILURE() << "The corpus has no file " << path << ": " << kWhere << ".";
    return std::nullopt;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace duvran::testing
