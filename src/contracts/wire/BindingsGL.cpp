// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/json/JsonBinding.h"
#include "contracts/wire/GatewayCertificates.h"
#include "contracts/wire/GatewayLimits.h"
#include "contracts/wire/GatewayRouteApis.h"
#include "contracts/wire/GatewayRouteTable.h"
#include "contracts/wire/GatewaySync.h"
#include "contracts/wire/Leadership.h"

namespace duvran::contracts::wire {

// Binds the gateway's certificate, limit, route table and sync records together with the
// leadership records, following the order of the includes. A record belongs in just one of the
// binding lists: none of these names recurs in BindingsAG.cpp or BindingsPS.cpp, and a second
// entry would compile the same binding twice. Leadership is needed beyond the gateway, since the
// RuntimeStatus in an agent's status report holds one, so removing or renaming its entry here also
// touches the records bound in BindingsAG.cpp.
DUVRAN_JSON_BINDING(GatewayCertificateOrderRequest)
DUVRAN_JSON_BINDING(SiteAuthority)
DUVRAN_JSON_BINDING(GatewayCertificateOrderReply)
DUVRAN_JSON_BINDING(GatewayClientCertificateOrderRequest)
DUVRAN_JSON_BINDING(GatewayCertificateGetRequest)
DUVRAN_JSON_BINDING(ServedCertificate)
DUVRAN_JSON_BINDING(HostnameCertificate)
DUVRAN_JSON_BINDING(GatewayLimitCount)
DUVRAN_JSON_BINDING(GatewayLimitShared)
DUVRAN_JSON_BINDING(GatewayLimitsRequest)
DUVRAN_JSON_BINDING(GatewayLimitsReply)
DUVRAN_JSON_BINDING(ChannelAddress)
DUVRAN_JSON_BINDING(RelayTarget)
DUVRAN_JSON_BINDING(ApiVersionEntry)
DUVRAN_JSON_BINDING(ApiEntry)
DUVRAN_JSON_BINDING(SubscriptionEntry)
DUVRAN_JSON_BINDING(GatewayTableGetRequest)
DUVRAN_JSON_BINDING(RelayAdmission)
DUVRAN_JSON_BINDING(RouteTable)
DUVRAN_JSON_BINDING(ApimInstanceEntrance)
DUVRAN_JSON_BINDING(ApimInstanceTable)
DUVRAN_JSON_BINDING(ApimInstanceCertificate)
DUVRAN_JSON_BINDING(ApimInstanceStatus)
DUVRAN_JSON_BINDING(GatewaySyncRequest)
DUVRAN_JSON_BINDING(GatewayRevision)
DUVRAN_JSON_BINDING(GatewaySyncReply)
DUVRAN_JSON_BINDING(ApimInstancePresence)
DUVRAN_JSON_BINDING(LeadershipLock)
DUVRAN_JSON_BINDING(LeadershipChange)
DUVRAN_JSON_BINDING(Leadership)

}  // namespace duvran::contracts::wire
