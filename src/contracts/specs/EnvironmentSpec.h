// An environment as the hub stores it: its place in the promotion order, whether it is production,
// its protection, the size budgets of its streams and stores, the certificates its deployments trust
// and its launch defaults; and the status that counts its agents.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/LaunchDefaults.h"

namespace duvran::contracts {

struct Protection {
    // When false the hub refuses a reveal ("reveal_not_allowed").
    bool allowSecretReveal = false;
    // Only a production environment is held to it.
    bool allowLatestVersion = false;
    // How long a site runs or starts its deployments while the platform is unreachable.
    std::optional<Ticks> offlineStartMaxAge;
    // True when missing: deployments may start while the platform is unreachable unless told not to.
    bool startOffline = true;
    ExtensionData extra;

    friend bool operator==(const Protection&, const Protection&) = default;
};
BOOST_DESCRIBE_STRUCT(Protection, (),
                      (allowSecretReveal, allowLatestVersion, offlineStartMaxAge, startOffline, extra))
DUVRAN_JSON_BOUND_ONCE(Protection)

// An environment's size budgets in bytes. A stream budget of 0 or less (and an absent runsBytes)
// stands for the stream's default (BudgetDefaults); the entity store and idempotency have none.
struct Budgets {
    // The stream "events": channel events, webhook receipts and transfer records.
    std::int64_t eventsBytes = 0;
    // The stream "entities": entity puts and changes.
    std::int64_t entityEventsBytes = 0;
    std::int64_t entityStoreBytes = 0;
    // The stream "dead-letters".
    std::int64_t deadLetterBytes = 0;
    // Handled events.
    std::int64_t idempotencyBytes = 0;
    // The stream "runs": the record of each run of a schedule.
    std::optional<std::int64_t> runsBytes;
    ExtensionData extra;

    friend bool operator==(const Budgets&, const Budgets&) = default;
};
BOOST_DESCRIBE_STRUCT(Budgets, (),
                      (eventsBytes, entityEventsBytes, entityStoreBytes, deadLetterBytes, idempotencyBytes,
                       runsBytes, extra))
DUVRAN_JSON_BOUND_ONCE(Budgets)

struct EnvironmentSpec {
    std::optional<std::string> displayName;
    // Place in the promotion order; a reply without it reads 0.
    std::int32_t order = 0;
    // Writes to a production environment need it named on the command line.
    bool isProduction = false;
    // Always sent by the commands; a reply without them reads absent.
    std::optional<Protection> protection;
    std::optional<Budgets> budgets;
    // Each the whole text of one PEM file.
    std::optional<std::vector<std::optional<std::string>>> trustedCertificates;
    // Absent: the environment's deployments take the installation's.
    std::optional<LaunchDefaults> launchDefaults;
    ExtensionData extra;

    friend bool operator==(const EnvironmentSpec&, const EnvironmentSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(EnvironmentSpec, (),
                      (displayName, order, isProduction, protection, budgets, trustedCertificates,
                       launchDefaults, extra))
DUVRAN_JSON_BOUND_ONCE(EnvironmentSpec)

// The typed "status" of an environment document. Members it does not know are dropped.
struct EnvironmentStatus {
    std::int32_t agentsOnline = 0;
    std::int32_t agentsTotal = 0;

    friend bool operator==(const EnvironmentStatus&, const EnvironmentStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(EnvironmentStatus, (), (agentsOnline, agentsTotal))
DUVRAN_JSON_BOUND_ONCE(EnvironmentStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<EnvironmentSpec> {
    using type = EnvironmentStatus;
};

}  // namespace duvran::contracts
