// Who a stored event or a dead letter belongs to, and who published an event: the record by kind,
// uid and name, and whether it still exists. Only ever read from replies (and printed back).
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RecordOwner {
    std::optional<std::string> kind;
    std::optional<std::string> uid;
    std::optional<std::string> project;
    std::optional<std::string> name;
    // False once the owner has been deleted.
    bool exists = false;

    friend bool operator==(const RecordOwner&, const RecordOwner&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordOwner, (), (kind, uid, project, name, exists))
DUVRAN_JSON_BOUND_ONCE(RecordOwner)

struct EventPublisher {
    // "api" for an API's webhook.
    std::optional<std::string> kind;
    std::optional<std::string> uid;
    std::optional<std::string> project;
    std::optional<std::string> name;
    // False once the publisher has been deleted.
    bool exists = false;
    // The API version that published it, for the kind "api".
    std::optional<std::string> version;

    friend bool operator==(const EventPublisher&, const EventPublisher&) = default;
};
BOOST_DESCRIBE_STRUCT(EventPublisher, (), (kind, uid, project, name, exists, version))
DUVRAN_JSON_BOUND_ONCE(EventPublisher)

}  // namespace duvran::contracts
