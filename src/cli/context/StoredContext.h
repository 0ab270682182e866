// One stored context: a named hub server with the project, environment and pinned platform
// authority that commands run in it use unless told otherwise.
#pragma once

#include <optional>
#include <string>

namespace duvran::cli {

struct StoredContext {
    std::string Name;
    // As the user gave it, normally an http or https address.
    std::string Server;
    std::optional<std::string> Project;
    std::optional<std::string> Environment;
    // 64 lower-case hexadecimal digits of the pinned authority's SHA-256 digest.
    std::optional<std::string> AuthorityFingerprint;

    friend bool operator==(const StoredContext&, const StoredContext&) = default;
};

}  // namespace duvran::cli
