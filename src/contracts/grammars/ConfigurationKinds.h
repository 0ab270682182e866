// The document kinds the hub's configuration route accepts, named and one-per-installation.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct ConfigurationKinds {
    // Documents that carry a metadata.name, in the hub's order.
    static constexpr std::array<std::string_view, 21> Named{
        "project",        "environment",     "gateway",          "role",
        "variable",       "secret",          "kamelet",          "integration",
        "mft",            "schedule",        "event-channel",    "event-source",
        "event-subscription", "change-tracking", "api",          "api-version",
        "api-deployment", "api-subscription", "member",          "entity-store-policy",
        "deployment"};
    // One per installation, without a name.
    static constexpr std::array<std::string_view, 2> Unnamed{"settings", "telemetry-forwarding"};
    // The kinds the hub keeps as integrations, under one route: an integration's own kind word is
    // its type.
    static constexpr std::array<std::string_view, 7> Integrations{
        "integration", "mft", "schedule", "event-channel", "event-source", "event-subscription",
        "change-tracking"};
    // The version of the documents of these kinds.
    static constexpr std::string_view ApiVersion = "duvran/v1";

    static bool IsNamed(std::string_view kind);
    static bool IsUnnamed(std::string_view kind);
    static bool IsKnown(std::string_view kind) { return IsNamed(kind) || IsUnnamed(kind); }
    // The refusal of a kind in neither list.
    static std::string Unknown(std::string_view kind);
};

}  // namespace duvran::contracts
