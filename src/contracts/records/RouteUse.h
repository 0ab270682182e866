// What an integration's routes touch: the channels they publish into, the streams they read and
// the entity types they store. Read from replies; nothing here sends them.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct RoutePublish {
    // Absent for a channel of the integration's own project.
    std::optional<std::string> project;
    std::optional<std::string> channel;
    ExtensionData extra;

    friend bool operator==(const RoutePublish&, const RoutePublish&) = default;
};
BOOST_DESCRIBE_STRUCT(RoutePublish, (), (project, channel, extra))
DUVRAN_JSON_BOUND_ONCE(RoutePublish)

struct RouteRead {
    // "ev", "hook", "mft", "schedule" or "es".
    std::optional<std::string> family;
    std::optional<std::string> project;
    // What is read, for every family but "es": a channel's, a transfer's or a schedule's name.
    std::optional<std::string> channel;
    // For "es": the entity store's environment when it is not the reading deployment's own.
    std::optional<std::string> environment;
    // For "es": the entity type read.
    std::optional<std::string> entityType;
    ExtensionData extra;

    friend bool operator==(const RouteRead&, const RouteRead&) = default;
};
BOOST_DESCRIBE_STRUCT(RouteRead, (), (family, project, channel, environment, entityType, extra))
DUVRAN_JSON_BOUND_ONCE(RouteRead)

struct RouteStore {
    // Absent for the integration's own project.
    std::optional<std::string> project;
    std::optional<std::string> entityType;
    ExtensionData extra;

    friend bool operator==(const RouteStore&, const RouteStore&) = default;
};
BOOST_DESCRIBE_STRUCT(RouteStore, (), (project, entityType, extra))
DUVRAN_JSON_BOUND_ONCE(RouteStore)

struct RouteUse {
    std::optional<std::vector<std::optional<RoutePublish>>> publishes;
    std::optional<std::vector<std::optional<RouteRead>>> reads;
    std::optional<std::vector<std::optional<RouteStore>>> stores;
    ExtensionData extra;

    friend bool operator==(const RouteUse&, const RouteUse&) = default;
};
BOOST_DESCRIBE_STRUCT(RouteUse, (), (publishes, reads, stores, extra))
DUVRAN_JSON_BOUND_ONCE(RouteUse)

}  // namespace duvran::contracts
