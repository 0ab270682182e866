#include "contracts/sources/IntegrationVersions.h"

#include "contracts/grammars/SemVer.h"

namespace duvran::contracts {

bool IntegrationVersions::IsDeployable(const PublishedVersion& version) {
    return version.BundleDigest && !version.BundleDigest->empty();
}

std::optional<std::string> IntegrationVersions::Latest(const std::vector<PublishedVersion>& versions) {
    std::vector<SemVer> deployable;
    for (const auto& version : versions) {
        if (!IsDeployable(version) || !version.Version) continue;
        if (auto parsed = SemVer::TryParse(*version.Version)) deployable.push_back(std::move(*parsed));
    }
    auto latest = SemVer::Latest(deployable);
    if (!latest) return std::nullopt;
    return latest->Text();
}

}  // namespace duvran::contracts
