#include "cli/client/HubReleases.h"

#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// The leading run of ASCII digits as a number, moving past it; none when there is no digit or the
// number does not fit.
std::optional<std::int32_t> NumberAt(std::string_view text, std::size_t& at) {
    std::size_t start = at;
    while (at < text.size() && text::IsAsciiDigit(text[at])) ++at;
    if (at == start) return std::nullopt;
    return text::ParseInt32(text.substr(start, at - start), false);
}

}  // namespace

std::optional<HubRelease> HubReleases::ReleaseOf(std::optional<std::string_view> versionText) {
    std::string_view text = versionText.value_or("");
    std::size_t at = 0;
    HubRelease release;
    std::int32_t* parts[] = {&release.Major, &release.Minor, &release.Patch};
    for (std::size_t index = 0; index < 3; ++index) {
        if (index > 0) {
            if (at == text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        auto number = NumberAt(text, at);
        if (!number) return std::nullopt;
        *parts[index] = *number;
    }
    if (at < text.size() && text[at] != '-' && text[at] != '+') return std::nullopt;
    return release;
}

std::string HubReleases::Text(const HubRelease& release) {
    return std::to_string(release.Major) + "." + std::to_string(release.Minor) + "." +
           std::to_string(release.Patch);
}

}  // namespace duvran::cli
