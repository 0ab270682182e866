// A user's membership of a project (the spec of documents of kind "member"): the role given with the
// environments, integrations and APIs it covers, and what the hub adds (the grants held through
// claim mappings, the uids it bound the names to); and the member body, whose members are the
// `spec` of a "member" resource document.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct MemberSpec {
    std::optional<std::string> role;
    // Empty covers every environment.
    std::optional<std::vector<std::optional<std::string>>> environments;
    // Both empty cover the whole project.
    std::optional<std::vector<std::optional<std::string>>> integrations;
    std::optional<std::vector<std::optional<std::string>>> apis;
    // "local" for members added by `member add`; the hub has other sources.
    std::optional<std::string> source;
    std::optional<std::vector<std::optional<BoundGrant>>> mapped;
    std::optional<std::string> roleUid;
    std::optional<std::vector<std::optional<std::string>>> environmentUids;
    std::optional<std::vector<std::optional<std::string>>> integrationUids;
    std::optional<std::vector<std::optional<std::string>>> apiUids;
    ExtensionData extra;

    friend bool operator==(const MemberSpec&, const MemberSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(MemberSpec, (),
                      (role, environments, integrations, apis, source, mapped, roleUid, environmentUids,
                       integrationUids, apiUids, extra))
DUVRAN_JSON_BOUND_ONCE(MemberSpec)

struct MemberWrite {
    std::optional<std::string> role;
    std::optional<std::vector<std::optional<std::string>>> environments;
    std::optional<std::vector<std::optional<std::string>>> integrations;
    std::optional<std::vector<std::optional<std::string>>> apis;

    friend bool operator==(const MemberWrite&, const MemberWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(MemberWrite, (), (role, environments, integrations, apis))
DUVRAN_JSON_BOUND_ONCE(MemberWrite)

}  // namespace duvran::contracts
