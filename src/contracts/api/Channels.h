// The event channels of a project as the hub lists them, and the channels one integration
// publishes into, reads and stores into, for its latest version and per environment. Only ever
// read from replies.
#pragma once

#include "contracts/api/Document.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/RouteUse.h"
#include "contracts/specs/IntegrationSpec.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct ChannelRow {
    std::optional<std::string> project;
    std::optional<std::string> name;
    // The channel's stored resource: its description and CloudEvents mode are in the spec.
    std::optional<Document<IntegrationSpec>> document;
    // The sink kamelet the channel delivers to, without its "-sink" suffix; absent or empty when
    // the channel has no sink.
    std::optional<std::string> type;
    // True when the channel stores no events.
    bool passThrough = false;
    // Each an integration's name in the channel's project, else "project/name".
    std::optional<std::vector<std::optional<std::string>>> publishers;
    // Integrations of the channel's project.
    std::optional<std::vector<std::optional<std::string>>> readers;
    // As the hub words them; only shown.
    std::optional<std::vector<std::optional<std::string>>> webhooks;

    friend bool operator==(const ChannelRow&, const ChannelRow&) = default;
};
BOOST_DESCRIBE_STRUCT(ChannelRow, (),
                      (project, name, document, type, passThrough, publishers, readers, webhooks))
DUVRAN_JSON_BOUND_ONCE(ChannelRow)

// What the version deployed in one environment publishes into, reads and stores.
struct ChannelUse {
    std::optional<std::string> version;
    std::optional<std::vector<std::optional<RoutePublish>>> publishes;
    std::optional<std::vector<std::optional<RouteRead>>> reads;
    std::optional<std::vector<std::optional<RouteStore>>> stores;

    friend bool operator==(const ChannelUse&, const ChannelUse&) = default;
};
BOOST_DESCRIBE_STRUCT(ChannelUse, (), (version, publishes, reads, stores))
DUVRAN_JSON_BOUND_ONCE(ChannelUse)

struct IntegrationChannels {
    std::optional<std::string> name;
    std::optional<std::string> type;
    // The latest version; absent when there is none.
    std::optional<std::string> version;
    std::optional<RouteUse> latest;
    // By environment name.
    std::optional<json::OrderedMap<std::optional<ChannelUse>>> environments;
    bool usesChannels = false;

    friend bool operator==(const IntegrationChannels&, const IntegrationChannels&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationChannels, (), (name, type, version, latest, environments, usesChannels))
DUVRAN_JSON_BOUND_ONCE(IntegrationChannels)

}  // namespace duvran::contracts
