// The configuration export: the hub's resource documents as one YAML stream, printed as it came or
// split into one file per kind.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/DuvranClient.h"
#include "cli/resolution/Sourced.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct DocumentCommands {
    static std::shared_ptr<cmdline::Command> Export(TreeOptions& options, Shell& shell);
    static int Export(Session& session, const std::optional<std::string>& directory);

    // The run's project when one resolves; none is no refusal here.
    static std::optional<Sourced> Project(const Session& session);
    // The texts of the export's "# " lines, without the mark.
    static std::vector<std::string> Notes(std::string_view text);
    // Writes one file per kind into the folder (made with its parents) and names each on standard
    // output. A kind that can't name a file refuses the whole export before anything is written.
    static int WriteFiles(Session& session, const std::string& directory, std::string_view text);
    // The document as it goes into a file: no blank first line, exactly one final line feed.
    static std::string Written(std::string_view document);
    // "integration" -> "integrations.yaml", "policy" -> "policies.yaml", "settings" -> "settings.yaml".
    static std::string FileName(std::string_view kind);
    // Whether a kind the hub sent may name a file: ASCII lower-case letters, digits and "-" only.
    static bool IsFileKind(std::string_view kind);
};

}  // namespace duvran::cli
