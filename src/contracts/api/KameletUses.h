// The items of a project's two kamelet listings: the kamelets it may use, with their origin and the
// integrations that use them; and the kamelets with their YAML text, for running outside the platform.
#pragma once

#include "contracts/api/Document.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/specs/IntegrationSpec.h"

namespace duvran::contracts {

struct KameletUser {
    std::optional<std::string> integration;
    // Readers take absent versions as none.
    std::optional<std::vector<std::optional<std::string>>> versions;

    friend bool operator==(const KameletUser&, const KameletUser&) = default;
};
BOOST_DESCRIBE_STRUCT(KameletUser, (), (integration, versions))
DUVRAN_JSON_BOUND_ONCE(KameletUser)

struct KameletUse {
    std::optional<std::string> name;
    // "embedded" (compared exactly) for a kamelet that comes with the platform.
    std::optional<std::string> source;
    std::optional<Document<KameletSpec>> document;
    // Whether it takes the place of the catalog's kamelet of the same name.
    bool shadowsCatalog = false;
    std::optional<std::vector<std::optional<KameletUser>>> usedBy;

    friend bool operator==(const KameletUse&, const KameletUse&) = default;
};
BOOST_DESCRIBE_STRUCT(KameletUse, (), (name, source, document, shadowsCatalog, usedBy))
DUVRAN_JSON_BOUND_ONCE(KameletUse)

struct LocalKamelet {
    // The base of its file name. Not checked here: it comes from the hub, so whoever writes the
    // file checks it first (ContractPatterns::IsKameletName).
    std::optional<std::string> name;
    std::optional<std::string> source;
    // Written to the file unchanged.
    std::optional<std::string> yaml;

    friend bool operator==(const LocalKamelet&, const LocalKamelet&) = default;
};
BOOST_DESCRIBE_STRUCT(LocalKamelet, (), (name, source, yaml))
DUVRAN_JSON_BOUND_ONCE(LocalKamelet)

}  // namespace duvran::contracts
