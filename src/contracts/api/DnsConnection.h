// DNS connections, through which the hub writes records into a customer's zones to prove control of
// names when it orders certificates: the stored connection, the bodies that add or change one, the
// result of a write or test, the provider settings, and the ledger of records written for a
// certificate. `credential` names a platform secret on the hub; the provider's key never travels.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The certificate with which the hub signs in as an Azure app registration, and its roll.
struct AzureSignIn {
    std::optional<std::string> certificate;
    DateTimeOffset notBefore;
    DateTimeOffset notAfter;
    // The id of the certificate's key credential on the app registration.
    std::optional<std::string> keyId;
    // The certificate that is to follow `certificate` in a roll.
    std::optional<std::string> successor;
    std::optional<std::string> rollError;
    std::optional<DateTimeOffset> rollTriedAt;
    ExtensionData extra;

    friend bool operator==(const AzureSignIn&, const AzureSignIn&) = default;
};
BOOST_DESCRIBE_STRUCT(AzureSignIn, (),
                      (certificate, notBefore, notAfter, keyId, successor, rollError, rollTriedAt, extra))
DUVRAN_JSON_BOUND_ONCE(AzureSignIn)

// Azure DNS as stored: the app registration and where the zone lives.
struct AzureDnsSettings {
    std::optional<std::string> tenant;
    std::optional<std::string> client;
    std::optional<std::string> objectId;
    std::optional<std::string> subscription;
    std::optional<std::string> resourceGroup;
    std::optional<AzureSignIn> signIn;
    ExtensionData extra;

    friend bool operator==(const AzureDnsSettings&, const AzureDnsSettings&) = default;
};
BOOST_DESCRIBE_STRUCT(AzureDnsSettings, (),
                      (tenant, client, objectId, subscription, resourceGroup, signIn, extra))
DUVRAN_JSON_BOUND_ONCE(AzureDnsSettings)

// Azure DNS as a write sends it: the sign-in state is the hub's own.
struct AzureDnsSettingsWrite {
    std::optional<std::string> tenant;
    std::optional<std::string> client;
    std::optional<std::string> objectId;
    std::optional<std::string> subscription;
    std::optional<std::string> resourceGroup;

    friend bool operator==(const AzureDnsSettingsWrite&, const AzureDnsSettingsWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(AzureDnsSettingsWrite, (), (tenant, client, objectId, subscription, resourceGroup))
DUVRAN_JSON_BOUND_ONCE(AzureDnsSettingsWrite)

// A zone updated by RFC 2136 dynamic updates signed with TSIG; the key itself is in the
// connection's platform secret.
struct Rfc2136Settings {
    // The name server that takes the zone's updates, with an optional port.
    std::optional<std::string> server;
    std::optional<std::string> keyName;
    ExtensionData extra;

    friend bool operator==(const Rfc2136Settings&, const Rfc2136Settings&) = default;
};
BOOST_DESCRIBE_STRUCT(Rfc2136Settings, (), (server, keyName, extra))
DUVRAN_JSON_BOUND_ONCE(Rfc2136Settings)

struct DnsConnection {
    std::optional<std::string> name;
    // "cloudflare", "hetzner", "azure" or "rfc2136".
    std::optional<std::string> provider;
    std::optional<std::vector<std::optional<std::string>>> zones;
    // The name of the platform secret with the provider's token or key.
    std::optional<std::string> credential;
    // How the last test saw the zones from public DNS; absent after a failed test.
    std::optional<std::string> publicView;
    std::optional<DateTimeOffset> testedAt;
    std::optional<std::string> testResult;
    std::optional<AzureDnsSettings> azure;
    std::optional<Rfc2136Settings> rfc2136;
    ExtensionData extra;

    friend bool operator==(const DnsConnection&, const DnsConnection&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsConnection, (),
                      (name, provider, zones, credential, publicView, testedAt, testResult, azure, rfc2136,
                       extra))
DUVRAN_JSON_BOUND_ONCE(DnsConnection)

// The body that adds or changes one connection; its name travels in the route.
struct DnsConnectionRequest {
    std::optional<std::string> provider;
    std::optional<std::vector<std::optional<std::string>>> zones;
    std::optional<std::string> credential;
    std::optional<AzureDnsSettingsWrite> azure;
    std::optional<Rfc2136Settings> rfc2136;

    friend bool operator==(const DnsConnectionRequest&, const DnsConnectionRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsConnectionRequest, (), (provider, zones, credential, azure, rfc2136))
DUVRAN_JSON_BOUND_ONCE(DnsConnectionRequest)

// A connection as the installation settings write carries it.
struct DnsConnectionWrite {
    std::optional<std::string> name;
    std::optional<std::string> provider;
    std::optional<std::vector<std::optional<std::string>>> zones;
    std::optional<std::string> credential;
    std::optional<AzureDnsSettingsWrite> azure;
    std::optional<Rfc2136Settings> rfc2136;

    friend bool operator==(const DnsConnectionWrite&, const DnsConnectionWrite&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsConnectionWrite, (), (name, provider, zones, credential, azure, rfc2136))
DUVRAN_JSON_BOUND_ONCE(DnsConnectionWrite)

// The reply to a write or test of a connection.
struct DnsConnectionResult {
    std::optional<DnsConnection> connection;
    // The outcome in one sentence, for the user.
    std::optional<std::string> sentence;

    friend bool operator==(const DnsConnectionResult&, const DnsConnectionResult&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsConnectionResult, (), (connection, sentence))
DUVRAN_JSON_BOUND_ONCE(DnsConnectionResult)

// One DNS record written through a connection for a certificate.
struct DnsLedgerEntry {
    std::optional<std::string> connection;
    std::optional<std::string> zone;
    std::optional<std::string> name;
    std::optional<std::string> value;
    // The provider's id of the record, where it gives one.
    std::optional<std::string> recordId;
    std::optional<std::string> holder;
    DateTimeOffset claimedAt;
    DateTimeOffset writtenAt;
    ExtensionData extra;

    friend bool operator==(const DnsLedgerEntry&, const DnsLedgerEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(DnsLedgerEntry, (),
                      (connection, zone, name, value, recordId, holder, claimedAt, writtenAt, extra))
DUVRAN_JSON_BOUND_ONCE(DnsLedgerEntry)

}  // namespace duvran::contracts
