/*
 * Splits what the user typed into names and turns them into query pairs. OfApi builds on Split,
 * and Route makes the final text from pairs of either kind.
 */
#include "cli/views/TelemetryFilter.h"

#include "cli/client/Routes.h"

namespace duvran::cli {

TelemetryFilter::Pairs TelemetryFilter::OfApi(std::string_view text) {
    Named named = Split(text, true);
    if (!named.Name) return {};
    // Missing parts become empty values rather than missing pairs, so there are always three, in
    // this order.
    return {{"project", named.Project.value_or("")},
            {"api", std::move(*named.Name)},
            {"version", named.Version.value_or("")}};
}

TelemetryFilter::Named TelemetryFilter::Split(std::string_view text, bool withVersion) {
    Named named;
    if (text.empty()) return named;
    std::string_view head = text;
    if (withVersion) {
        // The version is cut off before the "/" is looked for, so "orders@v1/beta" gives name
        // "orders", version "v1/beta" and no project.
        if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
            head = text.substr(0, at);
            named.Version = std::string(text.substr(at + 1));
        }
    }
    if (const std::size_t slash = head.find('/'); slash != std::string_view::npos) {
        named.Project = std::string(head.substr(0, slash));
        named.Name = std::string(head.substr(slash + 1));
    } else {
        named.Name = std::string(head);
    }
    return named;
}

std::string TelemetryFilter::Route(std::string_view route, const Pairs& pairs) {
    std::vector<QueryPair> query;
    query.reserve(pairs.size());
    for (const auto& [name, value] : pairs) query.emplace_back(name, value);
    return Routes::WithQuery(route, query);
}

}  // namespace duvran::cli
