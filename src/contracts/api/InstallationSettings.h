// The installation settings (the hub's one stored document of kind "settings") with their status,
// the form a user writes them in, and the allowed-networks check (kind "hub-networks") with the
// addresses each site was seen at.
#pragma once

#include "contracts/api/ApimInstances.h"
#include "contracts/api/CertificateSettings.h"
#include "contracts/api/HubAddresses.h"
#include "contracts/api/TelemetryRetention.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/LaunchDefaults.h"

namespace duvran::contracts {

// Read from the settings route and sent back whole on a change, as a copy with some members
// replaced. The members the hub fills (installationId, signingKid, leafUrls,
// telemetryErasureConfirmed) go back as they were read. A hub of an earlier release lacks the last
// four members it gained (buildHeap, telemetryBatchMaxBytes, allowBuildsWithoutNetworkLimit,
// telemetryRetention); a copy with one cleared leaves it out of the body.
struct SettingsSpec {
    std::optional<std::string> publicBaseUrl;
    // "enabled" or "breakGlassOnly".
    std::optional<std::string> localAccounts;
    std::optional<std::string> installationId;
    std::optional<std::string> signingKid;
    std::optional<BundleRetention> bundleRetention;
    std::optional<std::string> defaultCamelVersion;
    std::optional<std::vector<std::optional<std::string>>> leafUrls;
    std::optional<LaunchDefaults> launchDefaults;
    // Absent: every 24 hours on one server, every 6 on several.
    std::optional<Ticks> backupEvery;
    // Absent: 7.
    std::optional<std::int32_t> backupKeep;
    // Absent: archives stay on the server that took them.
    std::optional<std::string> backupCopyTo;
    bool twoFactorRequired = true;
    std::optional<std::vector<std::optional<ApimEntrance>>> apimEntrances;
    std::optional<CertificateSettings> certificates;
    // Absent or empty: every address.
    std::optional<std::vector<std::optional<std::string>>> allowedNetworks;
    // Absent: 8 MiB.
    std::optional<std::int64_t> telemetryBatchMaxBytes;
    // JVM size text; absent: "256m".
    std::optional<std::string> buildHeap;
    // Absent counts as false, but stays apart from it.
    std::optional<bool> allowBuildsWithoutNetworkLimit;
    std::optional<TelemetryRetention> telemetryRetention;
    // The retention for which erasing older telemetry was confirmed.
    std::optional<TelemetryRetention> telemetryErasureConfirmed;
    ExtensionData extra;

    friend bool operator==(const SettingsSpec&, const SettingsSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(SettingsSpec, (),
                      (publicBaseUrl, localAccounts, installationId, signingKid, bundleRetention,
                       defaultCamelVersion, leafUrls, launchDefaults, backupEvery, backupKeep, backupCopyTo,
                       twoFactorRequired, apimEntrances, certificates, allowedNetworks,
                       telemetryBatchMaxBytes, buildHeap, allowBuildsWithoutNetworkLimit, telemetryRetention,
                       telemetryErasureConfirmed, extra))
DUVRAN_JSON_BOUND_ONCE(SettingsSpec)

// The status of the settings document.
struct SettingsStatus {
    std::optional<std::vector<std::optional<HubAddressStatus>>> hubAddresses;
    // The public authority automatic certificates come from, and the hub's account there.
    std::optional<std::string> publicAuthority;
    std::optional<std::string> accountUri;
    std::optional<std::string> caaIdentity;
    // The DNS record that lets only this account obtain certificates for the hub addresses.
    std::optional<std::string> caaRecord;
    std::optional<std::vector<std::optional<std::string>>> warnings;
    // The caller's address as the hub saw it, and a sentence about it printed as it stands.
    std::optional<std::string> callerAddress;
    std::optional<std::string> callerLine;

    friend bool operator==(const SettingsStatus&, const SettingsStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(SettingsStatus, (),
                      (hubAddresses, publicAuthority, accountUri, caaIdentity, caaRecord, warnings,
                       callerAddress, callerLine))
DUVRAN_JSON_BOUND_ONCE(SettingsStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<SettingsSpec> {
    using type = SettingsStatus;
};

// The spec of a "settings" resource document as a user writes it: the stored settings without the
// members the hub fills and with the certificates in their write shape. Bound, never built here.
struct SettingsWrite {
    std::optional<std::string> publicBaseUrl;
    std::optional<std::string> localAccounts;
    std::optional<BundleRetention> bundleRetention;
    std::optional<std::string> defaultCamelVersion;
    std::optional<LaunchDefaults> launchDefaults;
    std::optional<Ticks> backupEvery;
    std::optional<std::int32_t> backupKeep;
    std::optional<std::string> backupCopyTo;
    bool twoFactorRequired = true;
    std::optional<std::vector<std::optional<ApimEntrance>>> apimEntrances;
    std::optional<CertificateSettingsWrite> certificates;
    std::optional<std::vector<std::optional<std::string>>> allowedNetworks;
    std::optional<std::int64_t> telemetryBatchMaxBytes;
    std::optional<std::string> buildHeap;
    std::optional<bool> allowBuildsWithoutNetworkLimit;
    std::optional<TelemetryRetention> telemetryRetention;

    friend bool operator==(const SettingsWrite&, const SettingsWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(SettingsWrite, (),
                      (publicBaseUrl, localAccounts, bundleRetention, defaultCamelVersion, launchDefaults,
                       backupEvery, backupKeep, backupCopyTo, twoFactorRequired, apimEntrances, certificates,
                       allowedNetworks, telemetryBatchMaxBytes, buildHeap, allowBuildsWithoutNetworkLimit,
                       telemetryRetention))
DUVRAN_JSON_BOUND_ONCE(SettingsWrite)

// Where one site's agent was seen.
struct SiteAddress {
    std::optional<std::string> agent;
    std::optional<std::vector<std::optional<std::string>>> addresses;
    DateTimeOffset seenAt;
    ExtensionData extra;

    friend bool operator==(const SiteAddress&, const SiteAddress&) = default;
};
BOOST_DESCRIBE_STRUCT(SiteAddress, (), (agent, addresses, seenAt, extra))
DUVRAN_JSON_BOUND_ONCE(SiteAddress)

// The allowed-networks check. Bound, read by no command.
struct HubNetworksSpec {
    // Whether the check found the allowed networks current, and since when they are not.
    bool current = false;
    std::optional<DateTimeOffset> notCurrentSince;
    DateTimeOffset checkedAt;
    std::optional<std::vector<std::optional<SiteAddress>>> sites;
    ExtensionData extra;

    friend bool operator==(const HubNetworksSpec&, const HubNetworksSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(HubNetworksSpec, (), (current, notCurrentSince, checkedAt, sites, extra))
DUVRAN_JSON_BOUND_ONCE(HubNetworksSpec)

}  // namespace duvran::contracts
