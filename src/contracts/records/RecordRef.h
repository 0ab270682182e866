// A pointer from one hub record to another: the identifying members of a stored resource's
// envelope. Audit records, activity items and metric rows carry them.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RecordRef {
    // The kind word of the record pointed at ("deployment", "integration-version", "event").
    std::optional<std::string> kind;
    // The dotted address the hub knows it by ("production.finance.erp-invoice-export").
    std::optional<std::string> id;
    std::optional<std::string> name;
    // Keeps naming the record after it is deleted.
    std::optional<std::string> uid;
    std::optional<std::string> environment;
    std::optional<std::string> integration;
    std::optional<std::string> api;
    std::optional<std::string> version;

    friend bool operator==(const RecordRef&, const RecordRef&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordRef, (), (kind, id, name, uid, environment, integration, api, version))
DUVRAN_JSON_BOUND_ONCE(RecordRef)

}  // namespace duvran::contracts
