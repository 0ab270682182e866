// Who else uses a name: the references a rename reports, and the deployments that name an
// integration about to be deleted.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct NameReference {
    // What holds the reference; neither is printed.
    std::optional<std::string> kind;
    std::optional<std::string> name;
    // A sentence for the user.
    std::optional<std::string> detail;
    // Command lines that deal with the reference; may be empty.
    std::optional<std::vector<std::optional<std::string>>> details;

    friend bool operator==(const NameReference&, const NameReference&) = default;
};
BOOST_DESCRIBE_STRUCT(NameReference, (), (kind, name, detail, details))
DUVRAN_JSON_BOUND_ONCE(NameReference)

struct NamingDeployment {
    std::optional<std::string> project;
    std::optional<std::string> deployment;
    std::optional<std::string> environment;

    friend bool operator==(const NamingDeployment&, const NamingDeployment&) = default;
};
BOOST_DESCRIBE_STRUCT(NamingDeployment, (), (project, deployment, environment))
DUVRAN_JSON_BOUND_ONCE(NamingDeployment)

}  // namespace duvran::contracts
