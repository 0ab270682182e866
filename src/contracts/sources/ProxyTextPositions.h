// The members of an api-version document's proxy routes and clusters whose plain YAML scalars stay
// text when the document is turned into JSON (a route's Timeout of 30 stays "30").
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace duvran::contracts {

struct ProxyTextPositions {
    // Member names from the document's root down to a scalar; none for each list item on the way.
    using MemberPath = std::span<const std::optional<std::string_view>>;

    // Dotted patterns: "-" is a list item, "*" any member name; other names match ignoring case.
    static const std::vector<std::vector<std::string_view>>& RoutePatterns();
    static const std::vector<std::vector<std::string_view>>& ClusterPatterns();

    static bool HoldsText(std::string_view kind, MemberPath path);
    // The pattern against the path from its fourth entry on (after spec, routes or clusters, item).
    static bool Matches(std::span<const std::string_view> parts, MemberPath path);
};

}  // namespace duvran::contracts
