// The hub's verdict on publishing an integration's source, asked for with a dry run of its manifest:
// the version it would create or why it would refuse, each file's change, and warnings.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct FileChange {
    std::optional<std::string> path;
    // "unchanged" (compared exactly) for a file that publishing would not change.
    std::optional<std::string> change;

    friend bool operator==(const FileChange&, const FileChange&) = default;
};
BOOST_DESCRIBE_STRUCT(FileChange, (), (path, change))
DUVRAN_JSON_BOUND_ONCE(FileChange)

struct SourceDryRun {
    // "would-create" or "would-refuse", compared exactly; any other word is shown as it comes.
    std::optional<std::string> outcome;
    std::optional<std::string> version;
    // The refusal's code; "version_exists" when `version` is already published.
    std::optional<std::string> error;
    std::optional<std::vector<std::optional<FileChange>>> files;
    // Each a sentence for the user.
    std::optional<std::vector<std::optional<std::string>>> warnings;

    friend bool operator==(const SourceDryRun&, const SourceDryRun&) = default;
};
BOOST_DESCRIBE_STRUCT(SourceDryRun, (), (outcome, version, error, files, warnings))
DUVRAN_JSON_BOUND_ONCE(SourceDryRun)

}  // namespace duvran::contracts
