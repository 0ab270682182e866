// Grants of access: a role in a project, narrowed to environments, integrations and APIs, as
// clients write them (Grant) and as the hub stores them bound to unique IDs (BoundGrant).
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct Grant {
    std::optional<std::string> project;
    std::optional<std::string> role;
    // Empty covers every environment of the project.
    std::optional<std::vector<std::optional<std::string>>> environments;
    // Both empty cover every integration and API; one listing names and the other empty covers
    // only the listed items of the one kind.
    std::optional<std::vector<std::optional<std::string>>> integrations;
    std::optional<std::vector<std::optional<std::string>>> apis;

    friend bool operator==(const Grant&, const Grant&) = default;
};
BOOST_DESCRIBE_STRUCT(Grant, (), (project, role, environments, integrations, apis))
DUVRAN_JSON_BOUND_ONCE(Grant)

struct BoundGrant {
    std::optional<std::string> project;
    std::optional<std::string> role;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::vector<std::optional<std::string>>> integrations;
    std::optional<std::vector<std::optional<std::string>>> apis;
    // What the names were bound to; an ID may name a record deleted since.
    std::optional<std::string> projectUid;
    std::optional<std::string> roleUid;
    std::optional<std::vector<std::optional<std::string>>> environmentUids;
    std::optional<std::vector<std::optional<std::string>>> integrationUids;
    std::optional<std::vector<std::optional<std::string>>> apiUids;
    ExtensionData extra;

    // A requested grant shown beside stored ones: the names, no IDs.
    static BoundGrant From(const Grant& grant) {
        return {.project = grant.project,
                .role = grant.role,
                .environments = grant.environments,
                .integrations = grant.integrations,
                .apis = grant.apis};
    }

    friend bool operator==(const BoundGrant&, const BoundGrant&) = default;
};
BOOST_DESCRIBE_STRUCT(BoundGrant, (),
                      (project, role, environments, integrations, apis, projectUid, roleUid, environmentUids,
                       integrationUids, apiUids, extra))
DUVRAN_JSON_BOUND_ONCE(BoundGrant)

}  // namespace duvran::contracts
