// An integration directory written to a temporary folder and read as the apply set reads one.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/documents/Finding.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/IntegrationSource.h"
#include "support/TempDir.h"

namespace duvran::cli::testing_support {

// A directory "app" of the given files (upload path, content) read as an integration.
struct Directory {
    testing::TempDir dir;
    std::shared_ptr<IntegrationSource> source;

    explicit Directory(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [path, content] : files) dir.Write("app/" + path, content);
        source = IntegrationSource::Read(dir / "app");
    }
    IntegrationFiles Files() const { return IntegrationFiles::Read(source); }
    // A file's full path on the disk.
    std::string Local(std::string_view path) const { return dir / "app/" + std::string(path); }
    // The findings of the directory's file checks.
    std::vector<Finding> Findings() const {
        std::vector<Finding> findings;
        Files().Check(findings);
        return findings;
    }
};

}  // namespace duvran::cli::testing_support
