// A prune: the request that names what the applied paths hold now, so the hub can delete what
// earlier applies under the same prune name created and the paths no longer contain; and its reply.
#pragma once

#include "contracts/api/ApplyResult.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// One integration directory under an applied path.
struct PrunedIntegration {
    std::optional<std::string> project;
    std::optional<std::string> name;
    // Whether this apply published the directory without a refusal (one that only says the version
    // can't be deployed does not count); always written, false included.
    bool written = false;

    friend bool operator==(const PrunedIntegration&, const PrunedIntegration&) = default;
};
BOOST_DESCRIBE_STRUCT(PrunedIntegration, (), (project, name, written))
DUVRAN_JSON_BOUND_ONCE(PrunedIntegration)

// One applied path with what it contributed.
struct PrunedPath {
    // Relative to its repository's root (else the current directory), "/" between the parts, "."
    // for the folder itself.
    std::optional<std::string> path;
    // The path's documents as one YAML stream in the form of the configuration body; empty text
    // when it contributed none.
    std::optional<std::string> documents;
    // The 0-based places, within `documents`, of the documents the hub refused in this apply.
    std::optional<std::vector<std::int32_t>> refused;
    std::optional<std::vector<std::optional<PrunedIntegration>>> integrations;

    friend bool operator==(const PrunedPath&, const PrunedPath&) = default;
};
BOOST_DESCRIBE_STRUCT(PrunedPath, (), (path, documents, refused, integrations))
DUVRAN_JSON_BOUND_ONCE(PrunedPath)

struct ConfigurationPrune {
    std::optional<std::string> name;
    std::optional<std::vector<std::optional<PrunedPath>>> paths;

    friend bool operator==(const ConfigurationPrune&, const ConfigurationPrune&) = default;
};
BOOST_DESCRIBE_STRUCT(ConfigurationPrune, (), (name, paths))
DUVRAN_JSON_BOUND_ONCE(ConfigurationPrune)

// Readers take an absent list as an empty one.
struct ConfigurationPruned {
    // One per resource the prune deleted, or in a dry run would delete.
    std::optional<std::vector<std::optional<ApplyResult>>> rows;
    // The request's paths that no earlier apply with this prune name covered in the environment;
    // nothing was deleted for them.
    std::optional<std::vector<std::optional<std::string>>> notAppliedBefore;

    friend bool operator==(const ConfigurationPruned&, const ConfigurationPruned&) = default;
};
BOOST_DESCRIBE_STRUCT(ConfigurationPruned, (), (rows, notAppliedBefore))
DUVRAN_JSON_BOUND_ONCE(ConfigurationPruned)

}  // namespace duvran::contracts
