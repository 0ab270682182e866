/*
 * Picks the newest deployable version: Latest drops versions without a bundle digest or whose text
 * does not parse, then lets SemVer choose among the rest.
 */
#include "contracts/sources/IntegrationVersions.h"

#include "contracts/grammars/SemVer.h"

namespace duvran::contracts {

bool IntegrationVersions::IsDeployable(const IntegrationVersionSpec& version) {
    return version.bundleDigest && !version.bundleDigest->empty();
}

std::optional<std::string> IntegrationVersions::Latest(const std::vector<IntegrationVersionSpec>& versions) {
    std::vector<SemVer> deployable;
    for (const auto& version : versions) {
        // Tests the optional text before the next line dereferences it.
        if (!IsDeployable(version) || !version.version) continue;
        if (auto parsed = SemVer::TryParse(*version.version)) deployable.push_back(std::move(*parsed));
    }
    auto latest = SemVer::Latest(deployable);
    if (!latest) return std::nullopt;
    return latest->Text();
}

}  // namespace duvran::contracts
