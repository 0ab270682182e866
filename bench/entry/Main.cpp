// The whole-command entries bench/run times against a peer on the same files: the split and load of
// a YAML stream as the apply-set read does it, the unified diff of two texts, and the upload walk's
// digest of one file. Each prints a short result so bench/run can check it against the peer's.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/documents/IntegrationWalk.h"
#include "cli/documents/YamlDocument.h"
#include "cli/output/LineDiff.h"
#include "platform/files/Files.h"

namespace {

using namespace duvran;

int Usage() {
    std::cerr << "usage: bench_entry yaml <file> | diff <old> <new> | hash <file> [upload path]\n";
    return 2;
}

// The documents that have a mapping at their root, as python3's safe_load_all counts them.
int LoadYaml(const std::string& file) {
    std::string text = files::ReadAllBytes(file);
    auto documents = cli::YamlDocument::Split(file, text);
    std::size_t mappings = 0;
    for (const auto& document : documents) mappings += document.Node != nullptr;
    std::cout << documents.size() << " documents, " << mappings << " mappings\n";
    return 0;
}

// diff -u's exit codes: 0 equal, 1 different.
int Diff(const std::string& oldFile, const std::string& newFile) {
    std::string oldText = files::ReadAllBytes(oldFile);
    std::string newText = files::ReadAllBytes(newFile);
    auto hunks = cli::UnifiedDiff::Hunks(oldText, newText);
    std::string out = "--- " + oldFile + "\n+++ " + newFile + "\n";
    for (const auto& line : hunks) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return hunks.empty() ? 0 : 1;
}

int Hash(const std::string& file, std::string path) {
    auto source = cli::IntegrationWalk::Source(std::move(path), file);
    std::cout << source.Sha256 << "  " << source.Size << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string_view what = argv[1];
    try {
        if (what == "yaml" && argc == 3) return LoadYaml(argv[2]);
        if (what == "diff" && argc == 4) return Diff(argv[2], argv[3]);
        if (what == "hash" && (argc == 3 || argc == 4))
            return Hash(argv[2], argc == 4 ? argv[3] : "file.bin");
    } catch (const std::exception& error) {
        std::cerr << "bench_entry: " << error.what() << "\n";
        return 3;
    }
    return Usage();
}
