// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/DnsConnection.h"
#include "contracts/api/EntityStore.h"
#include "contracts/api/EventPurge.h"
#include "contracts/api/FileRef.h"
#include "contracts/api/FleetDeployment.h"
#include "contracts/api/GatewayRules.h"
#include "contracts/api/Gateways.h"
#include "contracts/api/HubAddresses.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

DUVRAN_JSON_BINDING(AzureSignIn)
DUVRAN_JSON_BINDING(AzureDnsSettings)
DUVRAN_JSON_BINDING(AzureDnsSettingsWrite)
DUVRAN_JSON_BINDING(Rfc2136Settings)
DUVRAN_JSON_BINDING(DnsConnection)
DUVRAN_JSON_BINDING(DnsConnectionRequest)
DUVRAN_JSON_BINDING(DnsConnectionWrite)
DUVRAN_JSON_BINDING(DnsConnectionResult)
DUVRAN_JSON_BINDING(DnsLedgerEntry)
DUVRAN_JSON_BINDING(EsEntry)
DUVRAN_JSON_BINDING(EsRevision)
DUVRAN_JSON_BINDING(EntityStorePolicyUsage)
DUVRAN_JSON_BINDING(StoreErasure)
DUVRAN_JSON_BINDING(EventPurge)
DUVRAN_JSON_BINDING(EventsPurged)
DUVRAN_JSON_BINDING(FileRef)
DUVRAN_JSON_BINDING(FleetRuntime)
DUVRAN_JSON_BINDING(FleetDeployment)
DUVRAN_JSON_BINDING(RuleClientCertificate)
DUVRAN_JSON_BINDING(GatewayRules)
DUVRAN_JSON_BINDING(GatewayClientCertificate)
DUVRAN_JSON_BINDING(GatewayUpstreams)
DUVRAN_JSON_BINDING(GatewaySpec)
DUVRAN_JSON_BINDING(GatewayStatus)
DUVRAN_JSON_BINDING(GatewayDifference)
DUVRAN_JSON_BINDING(GatewayWrite)
DUVRAN_JSON_BINDING(HubAddressNode)
DUVRAN_JSON_BINDING(HubAddressStatus)
DUVRAN_JSON_BINDING(HubNameCertificate)
DUVRAN_JSON_BINDING(HubCertificateSpec)

}  // namespace duvran::contracts
