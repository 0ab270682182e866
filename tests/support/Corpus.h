// The shared corpus of real public inputs: where it is, its files, and one way for a test that
// needs it to fail, naming where it looked, when it isn't there (a test never goes quiet for want
// of its inputs).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace duvran::testing {

// DUVRAN_CORPUS_DIR when set and not empty, else ../shared/corpus beside the source tree.
std::filesystem::path CorpusDir();

// Every file under the corpus folder (with the extension, when given), in path order. None there
// fails the calling test, naming the folder.
std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension = {});
// One file of the corpus by its path in it; when it isn't there, the calling test fails naming the
// path and none is given.
std::optional<std::filesystem::path> CorpusFile(const std::string& relative);

std::string ReadFile(const std::filesystem::path& path);

}  // namespace duvran::testing
