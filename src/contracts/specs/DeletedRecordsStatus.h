// The status of a stored record that names other records: those of them deleted since, by kind.
// Agents, gateways, members and their grants, keys and mappings carry it.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// Ids by kind word; the words are kept as the hub wrote them, in its order.
using IdsByKind = json::OrderedMap<std::optional<std::vector<std::optional<std::string>>>>;

struct DeletedRecordsStatus {
    // The uids the naming record holds whose records are gone.
    std::optional<IdsByKind> deleted;

    friend bool operator==(const DeletedRecordsStatus&, const DeletedRecordsStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(DeletedRecordsStatus, (), (deleted))
DUVRAN_JSON_BOUND_ONCE(DeletedRecordsStatus)

}  // namespace duvran::contracts
