// The hub's answer to a search by name across projects, integrations, APIs and other things: the
// hits it returns and, per kind, how many things matched in all, so that the command can tell how
// many more a longer text would narrow down.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct SearchHit {
    // The key of SearchResult::matched.
    std::optional<std::string> kind;
    std::optional<std::string> id;
    // Names the hit for display.
    std::optional<std::string> label;
    std::optional<std::string> sublabel;
    std::optional<std::string> project;
    // The thing's own name.
    std::optional<std::string> name;
    std::optional<std::string> environment;
    std::optional<std::string> integration;
    std::optional<std::string> api;
    std::optional<std::string> version;
    std::optional<std::string> type;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::string> uid;
    std::optional<std::string> projectUid;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};
BOOST_DESCRIBE_STRUCT(SearchHit, (),
                      (kind, id, label, sublabel, project, name, environment, integration, api, version, type,
                       environments, uid, projectUid))
DUVRAN_JSON_BOUND_ONCE(SearchHit)

struct SearchResult {
    // In the hub's order; may hold fewer hits of a kind than `matched` counts.
    std::optional<std::vector<std::optional<SearchHit>>> hits;
    // Kind words, compared exactly, to the count of things of that kind that matched.
    std::optional<json::OrderedMap<std::int32_t>> matched;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};
BOOST_DESCRIBE_STRUCT(SearchResult, (), (hits, matched))
DUVRAN_JSON_BOUND_ONCE(SearchResult)

}  // namespace duvran::contracts
