// Who a stored event record belongs to, and who published an event: the resource by kind, uid and
// name, and whether it still exists.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RecordOwner {
    std::optional<std::string> kind;
    std::optional<std::string> uid;
    std::optional<std::string> project;
    std::optional<std::string> name;
    bool exists = false;
    ExtensionData extra;

    friend bool operator==(const RecordOwner&, const RecordOwner&) = default;
};
BOOST_DESCRIBE_STRUCT(RecordOwner, (), (kind, uid, project, name, exists, extra))

struct EventPublisher {
    std::optional<std::string> kind;
    std::optional<std::string> uid;
    std::optional<std::string> project;
    std::optional<std::string> name;
    bool exists = false;
    // The API version that published it, for the kind "api".
    std::optional<std::string> version;
    ExtensionData extra;

    friend bool operator==(const EventPublisher&, const EventPublisher&) = default;
};
BOOST_DESCRIBE_STRUCT(EventPublisher, (), (kind, uid, project, name, exists, version, extra))

}  // namespace duvran::contracts
