// The "project/api@version" argument of every command that works on one API version, and its one
// reader. The project part may be left out; it then comes from the command's other project sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

class Session;

struct ApiVersionName {
    std::string Project;
    std::string Api;
    // As typed: the hub decides whether it exists.
    std::string Version;
    // Where the project came from: "argument" when the text named it, else its own source.
    std::string ProjectSource;

    // "<project>/<api>@<version>": how questions, notes and result lines name the version.
    std::string Qualified() const { return Project + "/" + Api + "@" + Version; }

    // Splits at the first '@'; the part before it is read as a "[project/]api" target, so its names
    // are checked and its project resolved. A text without a version is refused (exit 2); a target
    // refusal comes back unchanged. On a refusal `name` is left empty.
    static bool TryRead(const Session& call, std::string_view written, ApiVersionName& name,
                        std::optional<CliError>& refusal);

    friend bool operator==(const ApiVersionName&, const ApiVersionName&) = default;
};

}  // namespace duvran::cli
