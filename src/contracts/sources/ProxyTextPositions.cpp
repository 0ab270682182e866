/*
 * Decides whether a scalar in a proxy document stays text, by matching its member path against
 * fixed dotted patterns. HoldsText checks the first three path entries itself and picks the route
 * or cluster table from the second; Matches then compares the rest with each pattern, part by
 * part. The tables are cut at their dots once, on first use, and shared by later calls.
 */
#include "contracts/sources/ProxyTextPositions.h"

#include <algorithm>
#include <initializer_list>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

// The parts are views into the patterns, not copies, so the patterns must outlive the result; the
// string literals passed below do. "Match.Hosts.-" becomes "Match", "Hosts" and "-".
std::vector<std::vector<std::string_view>> Split(std::initializer_list<std::string_view> patterns) {
    std::vector<std::vector<std::string_view>> split;
    split.reserve(patterns.size());
    for (std::string_view pattern : patterns) {
        std::vector<std::string_view> parts;
        for (std::size_t at = 0;;) {
            std::size_t dot = pattern.find('.', at);
            parts.push_back(pattern.substr(at, dot == std::string_view::npos ? dot : dot - at));
            if (dot == std::string_view::npos) break;
            at = dot + 1;
        }
        split.push_back(std::move(parts));
    }
    return split;
}

}  // namespace

const std::vector<std::vector<std::string_view>>& ProxyTextPositions::RoutePatterns() {
    // A function-local static is initialised once even when several threads make the first call,
    // and is only read afterwards.
    static const auto patterns = Split({"RouteId", "Match.Methods.-", "Match.Hosts.-", "Match.Path",
                                        "Match.QueryParameters.-.Name", "Match.QueryParameters.-.Values.-",
                                        "Match.Headers.-.Name", "Match.Headers.-.Values.-", "ClusterId",
                                        "AuthorizationPolicy", "RateLimiterPolicy", "OutputCachePolicy",
                                        "TimeoutPolicy", "Timeout", "CorsPolicy", "Metadata.*", "Transforms.-.*"});
    return patterns;
}

const std::vector<std::vector<std::string_view>>& ProxyTextPositions::ClusterPatterns() {
    static const auto patterns = Split(
        {"ClusterId", "LoadBalancingPolicy", "SessionAffinity.Policy", "SessionAffinity.FailurePolicy",
         "SessionAffinity.AffinityKeyName", "SessionAffinity.Cookie.Path", "SessionAffinity.Cookie.Domain",
         "SessionAffinity.Cookie.Expiration", "SessionAffinity.Cookie.MaxAge", "HealthCheck.Passive.Policy",
         "HealthCheck.Passive.ReactivationPeriod", "HealthCheck.Active.Interval", "HealthCheck.Active.Timeout",
         "HealthCheck.Active.Policy", "HealthCheck.Active.Path", "HealthCheck.Active.Query",
         "HealthCheck.AvailableDestinationsPolicy", "HttpClient.RequestHeaderEncoding",
         "HttpClient.ResponseHeaderEncoding", "HttpRequest.ActivityTimeout", "Destinations.*.Address",
         "Destinations.*.Health", "Destinations.*.Host", "Destinations.*.Metadata.*", "Metadata.*"});
    return patterns;
}

bool ProxyTextPositions::HoldsText(std::string_view kind, MemberPath path) {
    // The length test also protects the reads of path[0] to path[2] below; a path of exactly three
    // entries ends at the item itself and names no member of it.
    if (kind != "api-version" || path.size() <= 3) return false;
    // An entry without a name is a list item, so path[2] must be empty. "spec", "routes" and
    // "clusters" are matched in exact case, unlike the pattern names.
    if (path[0] != std::optional<std::string_view>("spec") || path[2]) return false;
    const std::vector<std::vector<std::string_view>>* patterns = nullptr;
    if (path[1] == std::optional<std::string_view>("routes")) patterns = &RoutePatterns();
    else if (path[1] == std::optional<std::string_view>("clusters")) patterns = &ClusterPatterns();
    else return false;
    return std::any_of(patterns->begin(), patterns->end(),
                       [&](const std::vector<std::string_view>& parts) { return Matches(parts, path); });
}

bool ProxyTextPositions::Matches(std::span<const std::string_view> parts, MemberPath path) {
    // Lengths must agree exactly, so a pattern never matches just the start of a path.
    // "Match.Headers.-.Name" has 4 parts and needs 7 entries: spec, routes, item, Match, Headers,
    // item, Name.
    if (path.size() != parts.size() + 3) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& entry = path[i + 3];
        if (parts[i] == "-") {
            // "-" accepts only a list item, and the branch below refuses a list item for every
            // other part, "*" included.
            if (entry) return false;
        } else if (!entry) {
            return false;
        } else if (parts[i] != "*" && !text::EqualsIgnoreCase(*entry, parts[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace duvran::contracts
