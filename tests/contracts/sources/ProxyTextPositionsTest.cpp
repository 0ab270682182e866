/*
 * Checks which places in a resource document hold text, given the resource kind and the path to a
 * value. Paths are matched against patterns for routes and for clusters, and only the api-version
 * kind has such places. The cases change one step of a path at a time, and the pattern counts are
 * checked at the end.
 */
#include "contracts/sources/ProxyTextPositions.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

using Path = std::vector<std::optional<std::string_view>>;
// Stands for a list element in a path, since an element has no member name; a Path step without a
// value is an element, one with a value is a member.
constexpr std::nullopt_t item = std::nullopt;

TEST(ProxyTextPositions, RoutesAndClustersOfApiVersionsOnly) {
    struct Case {
        std::string_view name;
        std::string_view kind;
        Path path;
        bool text;
    };
    // Names below spec match in any case, but "spec" itself must match exactly. A name never
    // stands in for an element or the reverse: Hosts followed by "x" is refused, as is Metadata
    // followed by an element.
    const Case cases[] = {
        {"header value", "api-version", {"spec", "routes", item, "Match", "Headers", item, "Values", item}, true},
        {"member names ignore case", "api-version", {"spec", "routes", item, "match", "headers", item, "values", item}, true},
        {"timeout", "api-version", {"spec", "routes", item, "Timeout"}, true},
        {"any metadata name", "api-version", {"spec", "routes", item, "Metadata", "owner"}, true},
        {"transform member", "api-version", {"spec", "routes", item, "Transforms", item, "RequestHeader"}, true},
        {"destination metadata", "api-version", {"spec", "clusters", item, "Destinations", "d1", "Metadata", "zone"}, true},
        {"no list item in third place", "api-version", {"spec", "routes", "Match", "Path"}, false},
        {"too short", "api-version", {"spec", "routes", item}, false},
        {"unnamed member", "api-version", {"spec", "routes", item, "Order"}, false},
        {"an item where a name belongs", "api-version", {"spec", "routes", item, "Metadata", item}, false},
        {"a name where an item belongs", "api-version", {"spec", "routes", item, "Match", "Hosts", "x"}, false},
        {"other list", "api-version", {"spec", "gateways", item, "Timeout"}, false},
        {"other kind", "api", {"spec", "routes", item, "Timeout"}, false},
        {"spec compared exactly", "api-version", {"Spec", "routes", item, "Timeout"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProxyTextPositions::HoldsText(c.kind, c.path), c.text);
    }
    // These counts hold the two pattern tables to their size, so adding or removing a pattern must
    // change the number here too.
    EXPECT_EQ(ProxyTextPositions::RoutePatterns().size(), 17u);
    EXPECT_EQ(ProxyTextPositions::ClusterPatterns().size(), 25u);
}

}  // namespace
}  // namespace duvran::contracts
