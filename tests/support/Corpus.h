// Where the shared corpus of real public inputs lives, and a way to list its files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace duvran::testing {

inline std::filesystem::path CorpusDir() { return DUVRAN_CORPUS_DIR; }

std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension = {});
std::string ReadFile(const std::filesystem::path& path);

}  // namespace duvran::testing
