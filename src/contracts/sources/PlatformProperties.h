// The run properties the platform fills in itself, which an integration is never asked to give.
#pragma once

#include <array>
#include <string_view>

namespace duvran::contracts {

struct PlatformProperties {
    static constexpr std::array<std::string_view, 23> Keys = {
        "duvran.agent.id",         "duvran.nats.url",
        "duvran.nats.user",        "duvran.nats.password",
        "duvran.environment",      "duvran.environment.uid",
        "duvran.project",          "duvran.project.uid",
        "duvran.integration",      "duvran.integration.uid",
        "duvran.deployment.uid",   "duvran.rundir",
        "duvran.channels.passthrough", "duvran.events.publishPrefix",
        "duvran.cluster.scope",    "duvran.cluster.bucket",
        "duvran.cluster.domain",   "duvran.cluster.inbox",
        "duvran.cluster.state",    "duvran.cluster.member-name",
        "duvran.cluster.predecessor", "duvran.cluster.singleton",
        "duvran.cluster.on-hub-loss"};
    static constexpr std::array<std::string_view, 3> Prefixes = {"duvran.read.", "duvran.delivery.",
                                                                 "duvran.address."};

    // One of Keys, or starting with one of Prefixes (exact case).
    static bool Fills(std::string_view name);
};

}  // namespace duvran::contracts
