// The hub's release number, read from the version it reports, so that commands can use what only
// later hubs offer.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct HubRelease {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Patch = 0;

    friend auto operator<=>(const HubRelease&, const HubRelease&) = default;
};

struct HubReleases {
    // "major.minor.patch" at the start of the text, each whole 32-bit digits only, ending the text or
    // followed by a pre-release ("-") or build ("+") part, which is ignored; none otherwise.
    static std::optional<HubRelease> ReleaseOf(std::optional<std::string_view> versionText);
    // "major.minor.patch", as messages name a release.
    static std::string Text(const HubRelease& release);
};

}  // namespace duvran::cli
