// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/json/JsonBinding.h"
#include "contracts/records/Actor.h"
#include "contracts/records/AuditRecord.h"
#include "contracts/records/Capability.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/Credential.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/Grant.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/records/LimitPartition.h"
#include "contracts/records/OriginRef.h"
#include "contracts/records/RateLimit.h"
#include "contracts/records/ReadStart.h"
#include "contracts/records/RecordRef.h"
#include "contracts/records/RouteUse.h"
#include "contracts/records/UpstreamAuth.h"

namespace duvran::contracts {

DUVRAN_JSON_BINDING(Actor)
DUVRAN_JSON_BINDING(AuditRecord)
DUVRAN_JSON_BINDING(Capability)
DUVRAN_JSON_BINDING(ConnectionOptions)
DUVRAN_JSON_BINDING(OidcCredential)
DUVRAN_JSON_BINDING(CertificateCredential)
DUVRAN_JSON_BINDING(Credential)
DUVRAN_JSON_BINDING(DeliverySettings)
DUVRAN_JSON_BINDING(Grant)
DUVRAN_JSON_BINDING(BoundGrant)
DUVRAN_JSON_BINDING(JvmSettings)
DUVRAN_JSON_BINDING(LimitPartition)
DUVRAN_JSON_BINDING(OriginRef)
DUVRAN_JSON_BINDING(RateLimit)
DUVRAN_JSON_BINDING(ReadStart)
DUVRAN_JSON_BINDING(RecordRef)
DUVRAN_JSON_BINDING(RoutePublish)
DUVRAN_JSON_BINDING(RouteRead)
DUVRAN_JSON_BINDING(RouteStore)
DUVRAN_JSON_BINDING(RouteUse)
DUVRAN_JSON_BINDING(UpstreamAuth)

}  // namespace duvran::contracts
