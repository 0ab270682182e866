// The query pairs that narrow a telemetry read to one integration or one API, and the route they
// make.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/session/Target.h"

namespace duvran::cli {

struct TelemetryFilter {
    // In the order of the URL; a pair with an empty value is left out of the route.
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // "project/name@version", each part absent when the text doesn't have it.
    struct Named {
        std::optional<std::string> Project;
        std::optional<std::string> Name;
        std::optional<std::string> Version;

        bool operator==(const Named&) const = default;
    };

    // ("project", project), ("integration", name).
    static Pairs Of(const Target& target) {
        return {{"project", target.Project.Value}, {"integration", target.Name}};
    }
    // ("project", project), ("api", name), ("version", version) of "project/name@version"; no pairs
    // for an empty text.
    static Pairs OfApi(std::string_view text);
    // The project before the first "/" (absent without one) and the name after it; with versions,
    // the version after the first "@" (empty when the text ends in "@").
    static Named Split(std::string_view text, bool withVersion);

    // The route with the pairs as its query, empty values left out.
    static std::string Route(std::string_view route, const Pairs& pairs);
};

}  // namespace duvran::cli
