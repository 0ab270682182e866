/*
 * Recognises a version ending in ".x", words the launcher's refusal of it, and picks from a list
 * of offered versions the one it stands for.
 */
#include "contracts/sources/CamelVersionRange.h"

#include <algorithm>

#include "contracts/grammars/SemVer.h"

namespace duvran::contracts {

bool CamelVersionRange::IsRange(std::string_view version) {
    return version.size() > 1 && version.ends_with(".x");
}

std::string CamelVersionRange::Refusal(std::string_view version) {
    std::string v(version);
    return "camel.jbang.camel-version=" + v +
           " is a range, and camel run fails at start with 'Could not read artifact descriptor for "
           "org.apache.camel:camel-jbang-core:jar:" +
           v + "'. Write an exact version, or remove the key and write camelVersion: \"" + v +
           "\" in integration.yaml.";
}

std::optional<std::string> CamelVersionRange::Resolve(const std::vector<std::string>& offered,
                                                      std::string_view wanted) {
    // An exact match wins before any parsing, so a wanted version is found here even if it isn't a
    // semantic version.
    if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return std::string(wanted);
    // Only a major.minor line: 4.x and 4.22.1.x stand for nothing.
    if (!IsRange(wanted) || std::count(wanted.begin(), wanted.end(), '.') != 2) return std::nullopt;
    // The prefix keeps its trailing dot, so 4.220.0 is not taken for 4.22.x.
    std::string_view prefix = wanted.substr(0, wanted.size() - 1);
    std::optional<SemVer> best;
    for (const auto& version : offered) {
        if (!version.starts_with(prefix)) continue;
        auto parsed = SemVer::TryParse(version);
        // Parsed versions are compared, not their text, so for 4.22.x the offered 4.22.10 beats
        // 4.22.9. Entries that don't parse are passed over, and on equal precedence the earlier
        // one stays.
        if (parsed && (!best || parsed->CompareTo(*best) > 0)) best = std::move(parsed);
    }
    if (!best) return std::nullopt;
    return best->Text();
}

}  // namespace duvran::contracts
