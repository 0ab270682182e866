// Which published integration versions can be deployed, and the latest of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace duvran::contracts {

// The two members of a published integration version that these rules read: its version text and
// the digest of its built bundle (set once the version has been built).
struct PublishedVersion {
    std::optional<std::string> Version;
    std::optional<std::string> BundleDigest;
};

struct IntegrationVersions {
    static bool IsDeployable(const PublishedVersion& version);
    // The text of the latest deployable version whose text is a semantic version; none when none is.
    static std::optional<std::string> Latest(const std::vector<PublishedVersion>& versions);
};

}  // namespace duvran::contracts
