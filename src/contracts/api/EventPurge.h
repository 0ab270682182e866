// What a purge of stored events names, and how many events the hub removed (per stream, and the
// total the purge command prints).
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// Each member given is one condition, in the event filter's own forms; none given purges all.
struct EventPurge {
    std::optional<std::string> family;
    // "project/name".
    std::optional<std::string> channel;
    std::optional<std::string> project;
    std::optional<std::string> api;
    // A transfer or schedule.
    std::optional<std::string> integration;
    // An entity type, "project/type".
    std::optional<std::string> type;
    // An integration or API, deleted or not, with the events it published.
    std::optional<std::string> recordUid;

    friend bool operator==(const EventPurge&, const EventPurge&) = default;
};
BOOST_DESCRIBE_STRUCT(EventPurge, (), (family, channel, project, api, integration, type, recordUid))
DUVRAN_JSON_BOUND_ONCE(EventPurge)

struct EventsPurged {
    std::int64_t purged = 0;

    friend bool operator==(const EventsPurged&, const EventsPurged&) = default;
};
BOOST_DESCRIBE_STRUCT(EventsPurged, (), (purged))
DUVRAN_JSON_BOUND_ONCE(EventsPurged)

}  // namespace duvran::contracts
