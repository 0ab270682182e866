// The integrations and APIs that the traces of a subject show together with it, and one such
// entity, which also names where a trace failed.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RelatedEntity {
    std::optional<std::string> project;
    std::optional<std::string> name;
    // Stays the same when the name changes.
    std::optional<std::string> uid;
    // The version the traces name, when they name one.
    std::optional<std::string> version;
    // False once it has been deleted since the traces were made.
    bool exists = false;

    friend bool operator==(const RelatedEntity&, const RelatedEntity&) = default;
};
BOOST_DESCRIBE_STRUCT(RelatedEntity, (), (project, name, uid, version, exists))
DUVRAN_JSON_BOUND_ONCE(RelatedEntity)

struct RelatedEntities {
    std::optional<std::vector<std::optional<RelatedEntity>>> integrations;
    std::optional<std::vector<std::optional<RelatedEntity>>> apis;

    friend bool operator==(const RelatedEntities&, const RelatedEntities&) = default;
};
BOOST_DESCRIBE_STRUCT(RelatedEntities, (), (integrations, apis))
DUVRAN_JSON_BOUND_ONCE(RelatedEntities)

}  // namespace duvran::contracts
