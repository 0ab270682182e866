// What the paths given to -f hold: the resource documents found in them and the integration
// directories, read in a fixed order, with notes on what was left out and the refusals of sets
// that can't be published. The documents go to the hub as one YAML stream.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/documents/IntegrationSource.h"
#include "cli/documents/YamlDocument.h"

namespace duvran::cli {

class Shell;

struct ApplySet {
    std::vector<YamlDocument> Documents;
    // Directories and single route files, in reading order; no two share a Path.
    std::vector<std::shared_ptr<IntegrationSource>> Integrations;

    bool IsEmpty() const { return Documents.empty() && Integrations.empty(); }

    // Reads "-" (standard input), files and folders in the order given. A refused set comes back
    // empty with the refusal in `error`. Notes ("note: " and the text) go to `notes` when given,
    // else straight to standard error. Unreadable files and YAML throw their refusal (exit 8).
    static ApplySet Read(Shell& shell, const std::vector<std::string>& paths, std::optional<CliError>& error,
                         std::vector<std::string>* notes = nullptr);

    // The documents as one YAML stream: "---" between them, "..." before one that opens with
    // directives; "" for none.
    std::string AsFile() const;
    // The projects the set names, first occurrence kept: the documents' metadata projects, then each
    // integration's own or, when it names none, the default.
    std::vector<std::string> Projects(std::optional<std::string_view> defaultProject) const;
};

}  // namespace duvran::cli
